/*
 * Writes and reads the collection file, a version number followed by counted texts, two flags and
 * two arrays, and checks texts meant for SQL and connect strings. LoadCollectionFile opens the
 * file and hands its bytes to ReadCollectionFile; SaveCollectionFile writes what
 * WriteCollectionFile builds. Neither of them runs the text checks, which are separate calls for
 * the caller to make. The filter and sort checks share Tokenize, which refuses a text it cannot
 * split completely, and then hold the tokens against rules of their own.
 */
#include "CollectionFile.h"

#include "CountedText.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Writer = CountedTextWriter;

// The collection file's reader: the counted-text reader with its faults told as refusals.
class Reader : public CountedTextReader {
public:
    using CountedTextReader::CountedTextReader;
    CollectionFileError Error() const
    {
        switch (GetFault()) {
        case Fault::None: return CollectionFileError::None;
        case Fault::Truncated: return CollectionFileError::Truncated;
        case Fault::BadText: return CollectionFileError::BadText;
        }
        return CollectionFileError::BadText;
    }
};

// ---- statement and connect-string checks --------------------------------------------------

bool IsNameStart(QChar c)
{
    // ASCII letters only. A name with any other letter, such as an umlaut, passes Tokenize only in
    // double quotes or brackets.
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('_');
}
bool IsNameChar(QChar c)
{
    return IsNameStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}
bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Words that begin or join statements; none has a place in a stored condition or sort.
const QSet<QString>& StatementWords()
{
    // Compared with the whole upper-case word of an unquoted name, so "Updated" is no match for
    // UPDATE. A column that really bears one of these names has to be quoted or written as
    // table.column.
    static const QSet<QString> words = {
        QStringLiteral("SELECT"), QStringLiteral("FROM"), QStringLiteral("WHERE"), QStringLiteral("UNION"),
        QStringLiteral("INTERSECT"), QStringLiteral("EXCEPT"), QStringLiteral("INTO"), QStringLiteral("INSERT"),
        QStringLiteral("UPDATE"), QStringLiteral("DELETE"), QStringLiteral("DROP"), QStringLiteral("CREATE"),
        QStringLiteral("ALTER"), QStringLiteral("ATTACH"), QStringLiteral("DETACH"), QStringLiteral("PRAGMA"),
        QStringLiteral("EXEC"), QStringLiteral("EXECUTE"), QStringLiteral("CALL"), QStringLiteral("VALUES"),
        QStringLiteral("WITH"), QStringLiteral("GRANT"), QStringLiteral("REVOKE"), QStringLiteral("COPY"),
        QStringLiteral("TRUNCATE"), QStringLiteral("REPLACE"), QStringLiteral("VACUUM"), QStringLiteral("ANALYZE"),
        QStringLiteral("BEGIN"), QStringLiteral("COMMIT"), QStringLiteral("ROLLBACK"), QStringLiteral("SET"),
        QStringLiteral("DO"), QStringLiteral("LOAD"), QStringLiteral("TABLE"), QStringLiteral("LIMIT"),
        QStringLiteral("OFFSET"), QStringLiteral("ORDER"), QStringLiteral("GROUP"), QStringLiteral("HAVING"),
        QStringLiteral("JOIN"), QStringLiteral("RETURNING"), QStringLiteral("LISTEN"), QStringLiteral("NOTIFY"),
    };
    return words;
}

// The words after which a parenthesis opens a group, not a call.
bool MayPrecedeParenthesis(const QString& upperWord)
{
    return upperWord == QLatin1String("AND") || upperWord == QLatin1String("OR") || upperWord == QLatin1String("NOT") ||
           upperWord == QLatin1String("IN");
}

enum class Tok { Name, Number, String, Escape, Symbol, Open, Close, Comma };

// The text is filled only for symbols and plain names. Quoted and dotted names leave it empty, so
// that a column called [Order] is not taken for the statement word.
struct Token {
    Tok kind;
    QString text;  // upper-case word for names; the symbol
};

// Splits a stored text into the tokens a condition may hold; false on anything else.
bool Tokenize(const QString& s, std::vector<Token>* tokens)
{
    // Each round of the main loop consumes one token or one blank and moves i past it. What no
    // branch takes ends in the final return false, so characters such as ; or | or ? are refused
    // outside strings and quoted names without being listed. On failure the vector keeps the
    // tokens found so far, which both callers ignore.
    qsizetype i = 0;
    const qsizetype n = s.size();
    auto readString = [&](qsizetype& at) {
        // at is on the opening quote; '' stands for one quote.
        for (++at; at < n; ++at) {
            if (s[at] != QLatin1Char('\''))
                continue;
            // For 'it''s' the first inner quote is followed by another, both are skipped, and the
            // string ends at the last quote.
            if (at + 1 < n && s[at + 1] == QLatin1Char('\'')) {
                ++at;
                continue;
            }
            ++at;
            return true;
        }
        return false;
    };
    auto readName = [&](qsizetype& at) -> bool {
        const QChar c = s[at];
        if (c == QLatin1Char('"') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('"') ? QLatin1Char('"') : QLatin1Char(']');
            const qsizetype end = s.indexOf(close, at + 1);
            if (end <= at + 1)
                return false;
            for (qsizetype k = at + 1; k < end; ++k)
                if (s[k] == QLatin1Char('[') || s[k] == QLatin1Char(';') || s[k].unicode() < 0x20)
                    return false;
            at = end + 1;
            return true;
        }
        if (!IsNameStart(c))
            return false;
        while (at < n && IsNameChar(s[at]))
            ++at;
        return true;
    };
    while (i < n) {
        const QChar c = s[i];
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            ++i;
            continue;
        }
        if (IsNameStart(c) || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            const qsizetype start = i;
            if (!readName(i))
                return false;
            bool quoted = c != QLatin1Char('"') && c != QLatin1Char('[') ? false : true;
            while (i + 1 < n && s[i] == QLatin1Char('.')) {  // table.column
                ++i;
                if (!readName(i))
                    return false;
                quoted = true;
            }
            if (i < n && s[i] == QLatin1Char('\''))
                return false;  // E'...', X'...', N'...': strings with rules of their own
            tokens->push_back({Tok::Name, quoted ? QString() : s.mid(start, i - start).toUpper()});
            continue;
        }
        if (IsDigit(c)) {
            while (i < n && (IsDigit(s[i]) || s[i] == QLatin1Char('.')))
                ++i;
            // Refuses 1e5, 0x1F and 12abc, which would otherwise fall apart into a number and a
            // name.
            if (i < n && IsNameChar(s[i]))
                return false;
            tokens->push_back({Tok::Number, {}});
            continue;
        }
        if (c == QLatin1Char('\'')) {
            if (!readString(i))
                return false;
            tokens->push_back({Tok::String, {}});
            continue;
        }
        if (c == QLatin1Char('{')) {
            // {d '...'}, {t '...'}, {ts '...'}
            ++i;
            while (i < n && s[i] == QLatin1Char(' '))
                ++i;
            const qsizetype start = i;
            while (i < n && IsNameChar(s[i]))
                ++i;
            const QString word = s.mid(start, i - start).toLower();
            // Only the date, time and timestamp forms pass; {fn ...} would bring in a function
            // call and is refused. The word is lowered first, so {TS '...'} passes too.
            if (word != QLatin1String("d") && word != QLatin1String("t") && word != QLatin1String("ts"))
                return false;
            while (i < n && s[i] == QLatin1Char(' '))
                ++i;
            if (i >= n || s[i] != QLatin1Char('\'') || !readString(i))
                return false;
            while (i < n && s[i] == QLatin1Char(' '))
                ++i;
            if (i >= n || s[i] != QLatin1Char('}'))
                return false;
            ++i;
            tokens->push_back({Tok::Escape, {}});
            continue;
        }
        if (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char(',')) {
            tokens->push_back({c == QLatin1Char('(') ? Tok::Open : c == QLatin1Char(')') ? Tok::Close : Tok::Comma, {}});
            ++i;
            continue;
        }
        // Operators; "--" and "/*" would open comments.
        static const QString kTwo[] = {QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("<>"), QStringLiteral("!=")};
        // Tried before the single characters, so that <= becomes one token. An exclamation mark is
        // accepted only as part of !=, since the list of single characters lacks it.
        bool two = false;
        for (const QString& op : kTwo)
            if (s.mid(i, 2) == op)
                two = true;
        if (two) {
            tokens->push_back({Tok::Symbol, s.mid(i, 2)});
            i += 2;
            continue;
        }
        if (QStringLiteral("=<>+-*/%").contains(c)) {
            // The test looks at neighbouring characters only: a--1 is refused, while a - -1 gives
            // two separate minus tokens.
            if (i + 1 < n && ((c == QLatin1Char('-') && s[i + 1] == QLatin1Char('-')) ||
                              (c == QLatin1Char('/') && s[i + 1] == QLatin1Char('*'))))
                return false;
            tokens->push_back({Tok::Symbol, QString(c)});
            ++i;
            continue;
        }
        return false;
    }
    return true;
}

// Connect items a collection file may carry, upper case.
const QSet<QString>& AllowedConnectKeys()
{
    // Looked up with the upper-case key. DRIVER is absent because SafeConnectAttributes checks it
    // against the installed drivers. An item under another key missing here, such as PWD, is
    // dropped when it has a value.
    static const QSet<QString> keys = {
        // both engines and the file drivers of old collections
        QStringLiteral("DSN"), QStringLiteral("DATABASE"), QStringLiteral("DBQ"), QStringLiteral("UID"),
        QStringLiteral("USER"), QStringLiteral("USERNAME"), QStringLiteral("SERVER"), QStringLiteral("SERVERNAME"),
        QStringLiteral("HOST"), QStringLiteral("PORT"), QStringLiteral("TIMEOUT"), QStringLiteral("READONLY"),
        QStringLiteral("SSLMODE"), QStringLiteral("DESCRIPTION"), QStringLiteral("FIL"), QStringLiteral("MAXBUFFERSIZE"),
        QStringLiteral("PAGETIMEOUT"), QStringLiteral("DRIVERID"),
        // the SQLite driver
        QStringLiteral("STEPAPI"), QStringLiteral("SYNCPRAGMA"), QStringLiteral("NOTXN"), QStringLiteral("SHORTNAMES"),
        QStringLiteral("LONGNAMES"), QStringLiteral("NOCREAT"), QStringLiteral("NOWCHAR"), QStringLiteral("FKSUPPORT"),
        QStringLiteral("JOURNALMODE"), QStringLiteral("OEMCP"), QStringLiteral("BIGINT"), QStringLiteral("JDCONV"),
        // the PostgreSQL driver
        QStringLiteral("PROTOCOL"), QStringLiteral("BOOLSASCHAR"), QStringLiteral("USEDECLAREFETCH"), QStringLiteral("FETCH"),
        QStringLiteral("MAXVARCHARSIZE"), QStringLiteral("MAXLONGVARCHARSIZE"), QStringLiteral("TEXTASLONGVARCHAR"),
        QStringLiteral("UNKNOWNSASLONGVARCHAR"), QStringLiteral("UNKNOWNSIZES"), QStringLiteral("UPDATABLECURSORS"),
        QStringLiteral("LFCONVERSION"), QStringLiteral("TRUEISMINUS1"), QStringLiteral("BYTEAASLONGVARBINARY"),
        QStringLiteral("USESERVERSIDEPREPARE"), QStringLiteral("LOWERCASEIDENTIFIER"), QStringLiteral("ROWVERSIONING"),
        QStringLiteral("SHOWSYSTEMTABLES"), QStringLiteral("SHOWOIDCOLUMN"), QStringLiteral("FAKEOIDINDEX"),
        QStringLiteral("KEEPALIVETIME"), QStringLiteral("KEEPALIVEINTERVAL"), QStringLiteral("BI"), QStringLiteral("PARSE"),
        QStringLiteral("CANCELASFREESTMT"),
    };
    return keys;
}

}  // namespace

// ---- the file ----------------------------------------------------------------------------------

QByteArray WriteCollectionFile(const CollectionFileData& data)
{
    // The order of these calls is the file format: ReadCollectionFile has to take the fields in
    // the same order and with the same types. A new or moved field needs a new version number and
    // a branch there.
    Writer w;
    w.U32(kCollectionFileVersion);
    w.Text(data.dataSource);
    w.Text(data.databasePath);
    w.Text(data.connectAttributes);
    w.Text(data.driver);
    w.Text(data.filter);
    w.Text(data.sort);
    w.U32(data.thumbTable ? 1 : 0);
    w.U32(data.longTextTable ? 1 : 0);
    w.Array(data.columnOrder);
    w.Array(data.columnWidths);
    return w.Bytes();
}

CollectionFileError ReadCollectionFile(QByteArrayView bytes, CollectionFileData* out, std::uint32_t* version)
{
    if (bytes.size() > kMaxCollectionFileSize)
        return CollectionFileError::TooLarge;
    Reader r(bytes);
    const std::uint32_t v = r.U32();
    if (!r.Ok())
        return r.Error();
    if (v < kOldestCollectionFileVersion || v > kNewestCollectionFileVersion)
        return CollectionFileError::BadVersion;

    // Filled aside and moved to *out only at the end, so a refused file leaves the caller's data
    // and version as they were.
    CollectionFileData d;
    d.dataSource = r.Text();
    d.databasePath = r.Text();
    d.connectAttributes = r.Text();
    d.driver = r.Text();
    // The oldest version carries two more texts here, which have to be read to reach the filter
    // but are not kept. It also ends before the two column arrays, which then stay at their
    // defaults.
    if (v == kOldestCollectionFileVersion) {
        r.Text();
        r.Text();
    }
    d.filter = r.Text();
    d.sort = r.Text();
    d.thumbTable = r.U32() != 0;
    d.longTextTable = r.U32() != 0;
    if (v != kOldestCollectionFileVersion) {
        d.columnOrder = r.Array();
        d.columnWidths = r.Array();
    }
    // One test stands for all the reads since the version, which relies on the reader remembering
    // a fault.
    if (!r.Ok())
        return r.Error();
    *out = std::move(d);
    if (version)
        *version = v;
    return CollectionFileError::None;
}

CollectionFileError LoadCollectionFile(const QString& path, CollectionFileData* out, std::uint32_t* version, QString* detail)
{
    // Only a regular file is read: opening or reading a pipe or a device could wait for ever.
    // It is looked at before it is opened, and opened without waiting and looked at again, in
    // case something else took its name meanwhile.
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return CollectionFileError::NotAFile;
    // O_NONBLOCK keeps open from waiting for a writer if a pipe has taken the name, O_NOCTTY keeps
    // a terminal from becoming the controlling one, and O_CLOEXEC keeps the descriptor from
    // programs started later.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (detail)
            *detail = QString::fromLocal8Bit(std::strerror(errno));
        return CollectionFileError::Unreadable;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return CollectionFileError::NotAFile;
    }
    QFile file;
    // After a successful open the QFile owns the descriptor and closes it on each return; until
    // then it has to be closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (detail)
            *detail = file.errorString();
        return CollectionFileError::Unreadable;
    }
    if (file.size() > kMaxCollectionFileSize)
        return CollectionFileError::TooLarge;
    // One byte more than allowed is asked for, so a file that grew after the size test comes out
    // too large in ReadCollectionFile instead of being cut off unnoticed.
    const QByteArray bytes = file.read(kMaxCollectionFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        if (detail)
            *detail = file.errorString();
        return CollectionFileError::Unreadable;
    }
    return ReadCollectionFile(bytes, out, version);
}

CollectionFileError SaveCollectionFile(const QString& path, const CollectionFileData& data, QString* detail)
{
    // QSaveFile writes to a temporary file that replaces the target only in commit, so a failed
    // open or a short write leaves the former file as it was.
    QSaveFile file(path);
    const QByteArray bytes = WriteCollectionFile(data);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (detail)
            *detail = file.errorString();
        return CollectionFileError::NotWritten;
    }
    return CollectionFileError::None;
}

QString CollectionFileErrorText(CollectionFileError error)
{
    switch (error) {
    case CollectionFileError::None: return QString();
    case CollectionFileError::Unreadable: return QStringLiteral("The file cannot be read.");
    case CollectionFileError::TooLarge: return QStringLiteral("The file is far too large to be a collection file.");
    case CollectionFileError::Truncated: return QStringLiteral("The file ends too early.");
    case CollectionFileError::BadVersion: return QStringLiteral("The file is of a version this program does not read.");
    case CollectionFileError::BadText: return QStringLiteral("A text of the file is damaged.");
    case CollectionFileError::NotWritten: return QStringLiteral("The file cannot be written.");
    case CollectionFileError::NotAFile: return QStringLiteral("It is a pipe, a device or a socket, not a file.");
    }
    return QString();
}

// ---- checks ------------------------------------------------------------------------------------

bool IsSafeFilterText(const QString& filter)
{
    // Works on tokens and not on grammar: an empty text passes, and so does a senseless one like a
    // b. For Size > 5 AND (Kind = 'x') the depth goes from 0 to 1 and back to 0, and the text
    // passes.
    std::vector<Token> tokens;
    if (!Tokenize(filter, &tokens))
        return false;
    int depth = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        switch (t.kind) {
        case Tok::Name:
            if (StatementWords().contains(t.text))
                return false;
            // A name before a parenthesis counts as a function call unless it is AND, OR, NOT or
            // IN: Kind IN ('a', 'b') passes, lower(Kind) = 'a' does not.
            if (i + 1 < tokens.size() && tokens[i + 1].kind == Tok::Open && !MayPrecedeParenthesis(t.text))
                return false;
            break;
        case Tok::Open:
            ++depth;
            break;
        case Tok::Close:
            if (--depth < 0)
                return false;
            break;
        default:
            break;
        }
    }
    return depth == 0;
}

bool IsSafeSortText(const QString& sort)
{
    std::vector<Token> tokens;
    if (!Tokenize(sort, &tokens))
        return false;
    // name [ASC|DESC] { , name [ASC|DESC] }
    size_t i = 0;
    while (i < tokens.size()) {
        const Token& name = tokens[i];
        // Numbers are refused too, so a sort by column position such as 1 does not pass. A quoted
        // [ASC] has an empty text and counts as a name.
        if (name.kind != Tok::Name || StatementWords().contains(name.text) || name.text == QLatin1String("ASC") ||
            name.text == QLatin1String("DESC"))
            return false;
        ++i;
        if (i < tokens.size() && tokens[i].kind == Tok::Name &&
            (tokens[i].text == QLatin1String("ASC") || tokens[i].text == QLatin1String("DESC")))
            ++i;
        if (i == tokens.size())
            return true;
        // After a column and its direction only a comma may follow, and not as the last token:
        // "Name DESC, Size" passes, "Name DESC," does not.
        if (tokens[i].kind != Tok::Comma || i + 1 == tokens.size())
            return false;
        ++i;
    }
    // Reached only without tokens, for an empty or blank text; otherwise the loop ends through one
    // of its returns.
    return true;
}

QString SafeConnectAttributes(const QString& attributes, const QStringList& installedDrivers, QStringList* dropped)
{
    // The text is rebuilt from the items that pass, each checked by itself. DSN=Pics;PWD=x;PORT=
    // gives DSN=Pics;PORT=; and puts PWD into dropped.
    QString kept;
    for (const QString& raw : attributes.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString item = raw.trimmed();
        if (item.isEmpty())
            continue;
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const QString key = (eq > 0 ? item.left(eq) : item).trimmed();
        const QString value = eq > 0 ? item.mid(eq + 1) : QString();
        const QString upper = key.toUpper();
        bool ok = false;
        if (eq > 0 && upper == QLatin1String("DRIVER")) {
            QString name = value.trimmed();
            // One pair of braces round the name is allowed and removed for the comparison, which
            // is exact in case. The text was split at semicolons before, so a braced name that
            // contains one arrives in pieces and is dropped.
            if (name.startsWith(QLatin1Char('{')) && name.endsWith(QLatin1Char('}')))
                name = name.mid(1, name.size() - 2);
            ok = !name.contains(QLatin1Char('{')) && !name.contains(QLatin1Char('}')) && installedDrivers.contains(name);
        } else if (eq > 0 && value.trimmed().isEmpty()) {
            ok = true;  // an item without a value asks for nothing (drivers list all their options so)
        } else if (eq > 0 && AllowedConnectKeys().contains(upper)) {
            // A brace could open a quoted value that runs over the next semicolon, joining items
            // that were checked apart here.
            ok = !value.contains(QLatin1Char('{')) && !value.contains(QLatin1Char('}'));
            for (QChar c : value)
                if (c.unicode() < 0x20)
                    ok = false;
        }
        if (ok)
            kept += item + QLatin1Char(';');
        else if (dropped)
            dropped->append(key);
    }
    return kept;
}

bool IsSafeDatabasePath(const QString& path)
{
    // A semicolon or brace in the path could end or bracket an item when the path is put into a
    // connect string. An empty path passes.
    for (QChar c : path)
        if (c == QLatin1Char(';') || c == QLatin1Char('{') || c == QLatin1Char('}') || c.unicode() < 0x20)
            return false;
    return true;
}
