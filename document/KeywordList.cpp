/*
 * Converts keyword lists between bytes, text and single keywords. KeywordListText decodes bytes,
 * KeywordListKeywords splits text and cleans each piece with CleanKeyword, and KeywordListData
 * writes CRLF lines.
 */
#include "document/KeywordList.h"

#include "document/CountedText.h"
#include "database/KeywordOperations.h"

#include <QStringDecoder>

QString CleanKeyword(const QString& text)
{
    qsizetype from = 0;
    while (from < text.size() && (text[from] == QLatin1Char(' ')))
        ++from;
    QString keyword = KeywordText(text.mid(from));
    while (!keyword.isEmpty() && keyword.back().isSpace())
        keyword.chop(1);
    keyword.replace(QLatin1Char('|'), QLatin1Char('!'));
    return keyword;
}

QStringList KeywordListKeywords(const QString& text)
{
    QStringList out;
    qsizetype start = 0;
    // Runs one step past the end so that a last piece without a separator is taken too. "a\t\tb"
    // gives "a" and "b"; the empty piece is dropped.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != QLatin1Char('\t') && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
            continue;
        const QString keyword = CleanKeyword(text.mid(start, i - start));
        if (!keyword.isEmpty())
            out << keyword;
        start = i + 1;
    }
    return out;
}

QString KeywordListText(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    // Bytes that are not valid UTF-8 are read again as code page 1252.
    if (!utf8.hasError())
        return text;
    return DecodeCp1252(bytes);
}

QByteArray KeywordListData(const QStringList& keywords)
{
    QByteArray out;
    for (const QString& keyword : keywords) {
        out += keyword.toUtf8();
        out += "\r\n";
    }
    return out;
}
