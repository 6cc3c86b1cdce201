// The command line: which collections to open at start-up.

#include "KesApp.h"

namespace {

bool IsBlank(QChar c)
{
    return c == ' ' || c == '\t';
}

// The next argument of a raw command line from `pos`, which it moves past the argument. A
// leading '-' drops the switch ("-p file" gives "file"); a quoted argument runs to the next
// single double quote, and two double quotes inside it stand for one. Never reads past the
// end: an open quote runs to the end, a switch at the end gives an empty argument.
QString NextArgument(const QString& text, qsizetype& pos)
{
    const qsizetype n = text.size();
    if (pos < n && text[pos] == '-') {
        pos = qMin(pos + 3, n);
        while (pos < n && IsBlank(text[pos]))
            ++pos;
    }
    QString arg;
    if (pos < n && text[pos] == '"') {
        ++pos;
        while (pos < n) {
            if (text[pos] == '"') {
                if (pos + 1 < n && text[pos + 1] == '"') {
                    arg += '"';
                    pos += 2;
                    continue;
                }
                ++pos;  // the closing quote
                break;
            }
            arg += text[pos++];
        }
        return arg;
    }
    const qsizetype start = pos;
    while (pos < n && !IsBlank(text[pos]))
        ++pos;
    return text.mid(start, pos - start);
}

}  // namespace

QStringList CKesApp::ParseCommandLine(bool& noReopen) const
{
    return ParseCommandLine(m_strCmdLine, noReopen);
}

QStringList CKesApp::ParseCommandLine(const QString& cmdLine, bool& noReopen)
{
    noReopen = false;
    QStringList paths;
    qsizetype pos = 0;
    for (;;) {
        while (pos < cmdLine.size() && IsBlank(cmdLine[pos]))
            ++pos;
        if (pos >= cmdLine.size())
            break;
        const QString arg = NextArgument(cmdLine, pos);
        if (arg.isEmpty())
            continue;  // an empty argument ("" or a bare switch) names nothing
        if (arg.compare(QLatin1String("/o"), Qt::CaseInsensitive) == 0) {
            noReopen = true;
            continue;
        }
        const qsizetype dot = arg.lastIndexOf('.');
        if (dot >= 0 && arg.mid(dot + 1).compare(QLatin1String("exe"), Qt::CaseInsensitive) == 0)
            continue;
        if (paths.contains(arg))
            continue;
        AddUniquePath(paths, arg);
    }
    return paths;
}

void CKesApp::AddUniquePath(QStringList& list, const QString& path)
{
    const QString full = MakeLongPath(path);
    if (!full.isEmpty() && !list.contains(full))
        list.append(full);
}
