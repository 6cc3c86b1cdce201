/*
 * Writes keywords as UTF-8 lines and reads them back, with NextLine cutting one line after another
 * off the front of the data.
 */
#include "KeywordLines.h"

#include <QString>

QByteArrayView NextLine(QByteArrayView& text)
{
    const qsizetype lf = text.indexOf('\n');
    QByteArrayView line = lf < 0 ? text : text.first(lf);
    text = lf < 0 ? QByteArrayView() : text.sliced(lf + 1);
    // Without an LF the CR stays: "a\r\n" gives "a", but a final "a\r" is returned whole.
    if (lf >= 0 && line.endsWith('\r'))
        line.chop(1);
    return line;
}

QStringList ReadKeywordLines(QByteArrayView data)
{
    if (const qsizetype nul = data.indexOf('\0'); nul >= 0)
        data = data.first(nul);
    QStringList lines;
    while (!data.isEmpty()) {
        const QByteArrayView line = NextLine(data);
        if (line.isEmpty())
            break;
        lines << QString::fromUtf8(line);
    }
    return lines;
}

QByteArray KeywordLinesData(const QStringList& keywords)
{
    QByteArray data;
    for (const QString& keyword : keywords)
        data += keyword.toUtf8() + '\n';
    return data;
}
