// The settings file
// -----------------
// UTF-8 text, one line per key or value, every line ended by a newline:
//
//   Kestrela settings 1
//   text : "" = "the root key's default value"
//   key "Settings"
//   number "Settings" : "ThumbSize" = 128
//   text "Settings" : "DSConfig" = "DSN=Orn Access"
//   key "Collections" "/home/me/My pics/a.kes"
//   binary "Collections" "/home/me/My pics/a.kes" : "Layout" = 0a0bff
//   binary "Collections" "/home/me/My pics/a.kes" : "Empty" =
//
// The first line names the format and its version. A "key" line names a key by its full path,
// one quoted name per level. A value line starts with the value's type ("number", "text" or
// "binary"), then the path of its key (nothing for the root), " : ", the quoted value name,
// " =" and the data: a number in decimal (0 to 4294967295), a text quoted, binary data as
// hexadecimal digits (nothing for empty data). Each line stands alone: a value line also creates
// its key, so a lost "key" line loses nothing else.
//
// A quoted name or text is written between double quotes; inside, a backslash escapes: \\ and
// \" for themselves, \n, \r and \t, and \uXXXX (four hexadecimal digits) for any other control
// character and for a lone surrogate, so that every QString comes back exactly. All other
// characters appear as themselves.
//
// Output order is stable: the root's values, then each key depth first; keys and values in
// case-insensitive order of their names. Reading is strict about the syntax and skips any
// line it cannot take whole (bad syntax, bad UTF-8, a last line without its newline, a missing
// or unknown first line); such a file counts as damaged and is copied to "<file>.damaged" before
// it is first rewritten.

#include "Store.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <map>
#include <variant>

#include <sys/stat.h>

namespace platform::registry {

// A key of the tree. Maps are keyed by the case-folded name, so lookups ignore case while each
// entry keeps the name as created; their order is the file's output order.
struct Store::Key {
    struct Value {
        QString name;    // as created
        ValueData data;
    };

    QString name;                                     // as created; empty for the root
    std::map<QString, Value> values;                  // by folded name
    std::map<QString, std::unique_ptr<Key>> subkeys;  // by folded name
};

namespace {

using Key = Store::Key;
using Value = Store::Key::Value;
using Data = decltype(Value::data);

constexpr QLatin1StringView kHeader("Kestrela settings 1");
constexpr int kMaxDepth = 512;                        // keys below the root, at most
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;     // a larger file is not read at all
constexpr int kLockWaitMs = 5000;

QString Fold(const QString& name)
{
    return name.toCaseFolded();
}

bool IsValidPath(const KeyPath& path)
{
    if (path.size() > kMaxDepth)
        return false;
    for (const QString& name : path) {
        if (name.isEmpty())
            return false;
    }
    return true;
}

const Key* FindKey(const Key& root, const KeyPath& path)
{
    const Key* key = &root;
    for (const QString& name : path) {
        const auto it = key->subkeys.find(Fold(name));
        if (it == key->subkeys.end())
            return nullptr;
        key = it->second.get();
    }
    return key;
}

Key* FindKey(Key& root, const KeyPath& path)
{
    return const_cast<Key*>(FindKey(static_cast<const Key&>(root), path));
}

// Finds or creates the key of the path; *pCreated tells whether any key was created.
Key& MakeKey(Key& root, const KeyPath& path, bool* pCreated)
{
    Key* key = &root;
    for (const QString& name : path) {
        auto& slot = key->subkeys[Fold(name)];
        if (!slot) {
            slot = std::make_unique<Key>();
            slot->name = name;
            *pCreated = true;
        }
        key = slot.get();
    }
    return *key;
}

const Value* FindValue(const Key& root, const KeyPath& path, const QString& name)
{
    const Key* key = FindKey(root, path);
    if (!key)
        return nullptr;
    const auto it = key->values.find(Fold(name));
    return it == key->values.end() ? nullptr : &it->second;
}

template <class T>
std::optional<T> ValueAs(const Value* value)
{
    if (!value)
        return std::nullopt;
    if (const T* p = std::get_if<T>(&value->data))
        return *p;
    return std::nullopt;
}

// ---- Writing -------------------------------------------------------------------------------

void AppendQuoted(QString& out, const QString& text)
{
    static const char kHex[] = "0123456789abcdef";
    out += u'"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'\\': out += u"\\\\"; continue;
        case u'"': out += u"\\\""; continue;
        case u'\n': out += u"\\n"; continue;
        case u'\r': out += u"\\r"; continue;
        case u'\t': out += u"\\t"; continue;
        default: break;
        }
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || c.isSurrogate()) {
            out += u"\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += QLatin1Char(kHex[(u >> shift) & 0xF]);
            continue;
        }
        out += c;
    }
    out += u'"';
}

void AppendPath(QString& out, const KeyPath& path)
{
    for (const QString& name : path) {
        out += u' ';
        AppendQuoted(out, name);
    }
}

void AppendValueLine(QString& out, const KeyPath& path, const Value& value)
{
    static constexpr const char16_t* kTypeWords[] = {u"number", u"text", u"binary"};
    out += kTypeWords[value.data.index()];
    AppendPath(out, path);
    out += u" : ";
    AppendQuoted(out, value.name);
    out += u" =";
    if (const auto* number = std::get_if<std::uint32_t>(&value.data)) {
        out += u' ';
        out += QString::number(*number);
    } else if (const auto* text = std::get_if<QString>(&value.data)) {
        out += u' ';
        AppendQuoted(out, *text);
    } else if (const auto* data = std::get_if<QByteArray>(&value.data); !data->isEmpty()) {
        out += u' ';
        out += QLatin1StringView(data->toHex());
    }
    out += u'\n';
}

// The key's own values, then each subkey with its "key" line.
void AppendKey(QString& out, const Key& key, KeyPath& path)
{
    for (const auto& [folded, value] : key.values)
        AppendValueLine(out, path, value);
    for (const auto& [folded, sub] : key.subkeys) {
        path.append(sub->name);
        out += u"key";
        AppendPath(out, path);
        out += u'\n';
        AppendKey(out, *sub, path);
        path.removeLast();
    }
}

QByteArray Serialize(const Key& root)
{
    QString out = kHeader;
    out += u'\n';
    KeyPath path;
    AppendKey(out, root, path);
    return out.toUtf8();
}

// ---- Reading -------------------------------------------------------------------------------

// Reads one line of the file from left to right; every step fails on anything unexpected.
class LineParser {
public:
    explicit LineParser(QStringView line) : m_line(line) {}

    bool AtEnd() const { return m_pos == m_line.size(); }

    bool Skip(QStringView literal)
    {
        if (!m_line.sliced(m_pos).startsWith(literal))
            return false;
        m_pos += literal.size();
        return true;
    }

    QStringView Word()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_line.size() && m_line[m_pos] != u' ')
            ++m_pos;
        return m_line.sliced(start, m_pos - start);
    }

    QStringView Rest()
    {
        const QStringView rest = m_line.sliced(m_pos);
        m_pos = m_line.size();
        return rest;
    }

    std::optional<QString> Quoted()
    {
        if (!Skip(u"\""))
            return std::nullopt;
        QString text;
        while (m_pos < m_line.size()) {
            const QChar c = m_line[m_pos++];
            if (c == u'"')
                return text;
            if (c != u'\\') {
                text += c;
                continue;
            }
            if (m_pos == m_line.size())
                return std::nullopt;
            switch (m_line[m_pos++].unicode()) {
            case u'\\': text += u'\\'; break;
            case u'"': text += u'"'; break;
            case u'n': text += u'\n'; break;
            case u'r': text += u'\r'; break;
            case u't': text += u'\t'; break;
            case u'u': {
                if (m_pos + 4 > m_line.size() || !IsHex(m_line.sliced(m_pos, 4)))
                    return std::nullopt;
                text += QChar(char16_t(m_line.sliced(m_pos, 4).toUInt(nullptr, 16)));
                m_pos += 4;
                break;
            }
            default:
                return std::nullopt;
            }
        }
        return std::nullopt;  // no closing quote
    }

    // Zero or more " <quoted>" elements, each a valid key name.
    std::optional<KeyPath> Path()
    {
        KeyPath path;
        while (Skip(u" \"")) {
            m_pos -= 1;
            std::optional<QString> name = Quoted();
            if (!name || name->isEmpty() || path.size() == kMaxDepth)
                return std::nullopt;
            path.append(*name);
        }
        return path;
    }

    static bool IsHex(QStringView text)
    {
        for (QChar c : text) {
            const char16_t u = c.unicode();
            if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')))
                return false;
        }
        return true;
    }

private:
    QStringView m_line;
    qsizetype m_pos = 0;
};

std::optional<std::uint32_t> ParseNumber(QStringView text)
{
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    std::uint64_t n = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
    }
    if (n > 0xFFFFFFFFu)
        return std::nullopt;
    return static_cast<std::uint32_t>(n);
}

std::optional<QByteArray> ParseHex(QStringView text)
{
    if (text.size() % 2 != 0 || !LineParser::IsHex(text))
        return std::nullopt;
    return QByteArray::fromHex(text.toLatin1());
}

// Adds what one line says to the tree; false when the line is not well formed.
bool ParseLine(QStringView line, Key& root)
{
    LineParser p(line);
    const QStringView word = p.Word();
    std::optional<KeyPath> path = p.Path();
    if (!path)
        return false;
    bool created = false;
    if (word == u"key") {
        if (path->isEmpty() || !p.AtEnd())
            return false;
        MakeKey(root, *path, &created);
        return true;
    }

    std::optional<QString> name;
    if (!p.Skip(u" : ") || !(name = p.Quoted()) || !p.Skip(u" ="))
        return false;
    Data data;
    if (word == u"number") {
        std::optional<std::uint32_t> n;
        if (!p.Skip(u" ") || !(n = ParseNumber(p.Rest())))
            return false;
        data = *n;
    } else if (word == u"text") {
        std::optional<QString> text;
        if (!p.Skip(u" ") || !(text = p.Quoted()) || !p.AtEnd())
            return false;
        data = std::move(*text);
    } else if (word == u"binary") {
        std::optional<QByteArray> bytes = QByteArray();
        if (!p.AtEnd() && (!p.Skip(u" ") || !(bytes = ParseHex(p.Rest()))))
            return false;
        data = std::move(*bytes);
    } else {
        return false;
    }
    Key& key = MakeKey(root, *path, &created);
    key.values[Fold(*name)] = Value{*name, std::move(data)};
    return true;
}

// Fills the tree from the file's bytes; false when any line had to be skipped.
bool ParseFile(const QByteArray& bytes, Key& root)
{
    bool clean = true;
    bool first = true;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0)
            return false;  // the last line lost its end: the file was cut short
        QByteArrayView line(bytes.constData() + pos, end - pos);
        pos = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (first) {
            first = false;
            if (line == QByteArrayView(kHeader.data(), kHeader.size()))
                continue;
            clean = false;  // missing or unknown first line; still take the lines that parse
        }
        if (line.isEmpty())
            continue;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        const QString text = decoder(line);
        if (decoder.hasError() || !ParseLine(text, root))
            clean = false;
    }
    return clean;
}

// Creates the folder and any missing folders above it, readable by the owner only.
bool MakeFolders(const QString& dir)
{
    const QFileInfo info(dir);
    if (info.isDir())
        return true;
    if (info.exists() || info.isRoot())
        return false;
    if (!MakeFolders(info.absolutePath()))
        return false;
    return ::mkdir(QFile::encodeName(dir).constData(), 0700) == 0 || (errno == EEXIST && QFileInfo(dir).isDir());
}

template <class Stamp>
Stamp StampOf(const struct stat& st)
{
    return Stamp{true, std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::int64_t(st.st_size),
                 std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

}  // namespace

// ---- Store ---------------------------------------------------------------------------------

// The path is made absolute now: the program changes its current folder later.
Store::Store(QString filePath, bool readOnly)
    : m_strFilePath(QFileInfo(filePath).absoluteFilePath())
    , m_bReadOnly(readOnly)
    , m_root(std::make_unique<Key>())
{
}

Store::~Store() = default;

bool Store::IsPresent() const
{
    return QFileInfo(m_strFilePath).isFile();
}

Store::FileStamp Store::CurrentStamp() const
{
    struct stat st {};
    if (::stat(QFile::encodeName(m_strFilePath).constData(), &st) != 0)
        return {};
    return StampOf<FileStamp>(st);
}

void Store::RefreshIfChanged() const
{
    if (!m_stamp || CurrentStamp() != *m_stamp)
        Reload();
}

// Reads the file into a new tree and applies the pending changes on top of it.
void Store::Reload() const
{
    m_root = std::make_unique<Key>();
    m_bDamaged = false;
    m_bUnreadable = false;
    m_stamp = CurrentStamp();

    auto replay = [this] {
        for (const Change& change : m_pending)
            change(*m_root);
    };
    if (!m_stamp->bExists)
        return replay();

    QFile file(m_strFilePath);
    struct stat st {};
    if (!file.open(QIODevice::ReadOnly) && !QFileInfo::exists(m_strFilePath)) {
        m_stamp = FileStamp{};  // deleted since the stat above
        return replay();
    }
    if (!file.isOpen() || ::fstat(file.handle(), &st) != 0 || !S_ISREG(st.st_mode)) {
        m_bUnreadable = true;
        Fail(QStringLiteral("cannot read the settings file %1: %2").arg(m_strFilePath, file.errorString()));
        return replay();
    }
    // The stamp of what is read, even when the file was replaced since the stat above.
    m_stamp = StampOf<FileStamp>(st);
    if (st.st_size > kMaxFileSize) {
        m_bDamaged = true;
        Fail(QStringLiteral("the settings file %1 is too large to be a settings file").arg(m_strFilePath));
        return replay();
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_bUnreadable = true;
        Fail(QStringLiteral("cannot read the settings file %1: %2").arg(m_strFilePath, file.errorString()));
        return replay();
    }
    m_bDamaged = !ParseFile(bytes, *m_root);
    replay();
}

bool Store::Fail(const QString& error) const
{
    m_strLastError = error;
    return false;
}

bool Store::Apply(const Change& change, const QString& notFoundError)
{
    RefreshIfChanged();
    switch (change(*m_root)) {
    case Outcome::NotFound:
        return Fail(notFoundError);
    case Outcome::Unchanged:
        return true;
    case Outcome::Changed:
        break;
    }
    m_pending.push_back(change);
    return m_nBatchDepth > 0 || Flush();
}

// Writes the pending changes: under the lock, on top of the file as it is now.
bool Store::Flush()
{
    if (m_pending.empty())
        return true;
    if (!MakeFolders(QFileInfo(m_strFilePath).absolutePath())) {
        Discard();
        return Fail(QStringLiteral("cannot create the folder of the settings file %1").arg(m_strFilePath));
    }
    QLockFile lock(m_strFilePath + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWaitMs)) {
        const QString reason = lock.error() == QLockFile::LockFailedError
                                   ? QStringLiteral("another process holds its lock")
                                   : QStringLiteral("its lock file cannot be created");
        Discard();
        return Fail(QStringLiteral("cannot write the settings file %1: %2").arg(m_strFilePath, reason));
    }
    RefreshIfChanged();
    if (m_bUnreadable) {
        Discard();
        return Fail(QStringLiteral("the settings file %1 cannot be read, so it is not overwritten").arg(m_strFilePath));
    }
    if (!WriteFile()) {
        const QString error = m_strLastError;
        Discard();
        return Fail(error);
    }
    m_pending.clear();
    m_bDamaged = false;
    m_stamp = CurrentStamp();
    return true;
}

bool Store::WriteFile()
{
    if (m_bDamaged) {
        const QString damaged = m_strFilePath + QStringLiteral(".damaged");
        QFile::remove(damaged);
        if (!QFile::copy(m_strFilePath, damaged))
            return Fail(QStringLiteral("cannot keep the damaged settings file as %1").arg(damaged));
    }
    const QByteArray bytes = Serialize(*m_root);
    QSaveFile file(m_strFilePath);
    if (!file.open(QIODevice::WriteOnly))
        return Fail(QStringLiteral("cannot write the settings file %1: %2").arg(m_strFilePath, file.errorString()));
    // Until the commit renames it, everything goes to a temporary file; a failure removes it
    // and leaves the old file as it was.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        file.commit();
        return Fail(QStringLiteral("cannot write the settings file %1: %2").arg(m_strFilePath, file.errorString()));
    }
    if (!file.commit())
        return Fail(QStringLiteral("cannot write the settings file %1: %2").arg(m_strFilePath, file.errorString()));
    return true;
}

// Forgets the pending changes: the tree is the file's again.
void Store::Discard()
{
    m_pending.clear();
    Reload();
}

bool Store::KeyExists(const KeyPath& key) const
{
    RefreshIfChanged();
    return FindKey(*m_root, key) != nullptr;
}

std::optional<std::uint32_t> Store::GetNumber(const KeyPath& key, const QString& name) const
{
    RefreshIfChanged();
    return ValueAs<std::uint32_t>(FindValue(*m_root, key, name));
}

std::optional<QString> Store::GetText(const KeyPath& key, const QString& name) const
{
    RefreshIfChanged();
    return ValueAs<QString>(FindValue(*m_root, key, name));
}

std::optional<QByteArray> Store::GetBinary(const KeyPath& key, const QString& name) const
{
    RefreshIfChanged();
    return ValueAs<QByteArray>(FindValue(*m_root, key, name));
}

ValueType Store::TypeOf(const KeyPath& key, const QString& name) const
{
    RefreshIfChanged();
    const Value* value = FindValue(*m_root, key, name);
    if (!value)
        return ValueType::None;
    static constexpr ValueType kTypes[] = {ValueType::Number, ValueType::Text, ValueType::Binary};
    return kTypes[value->data.index()];
}

QStringList Store::SubKeyNames(const KeyPath& key) const
{
    RefreshIfChanged();
    QStringList names;
    if (const Key* k = FindKey(*m_root, key)) {
        for (const auto& [folded, sub] : k->subkeys)
            names.append(sub->name);
    }
    return names;
}

QStringList Store::ValueNames(const KeyPath& key) const
{
    RefreshIfChanged();
    QStringList names;
    if (const Key* k = FindKey(*m_root, key)) {
        for (const auto& [folded, value] : k->values)
            names.append(value.name);
    }
    return names;
}

namespace {
QString PathText(const KeyPath& key)
{
    return key.isEmpty() ? QStringLiteral("the root key") : QLatin1Char('"') + key.join(u'\\') + QLatin1Char('"');
}
}  // namespace

bool Store::CreateKey(const KeyPath& key)
{
    if (m_bReadOnly)
        return Fail(QStringLiteral("the settings file %1 is read-only").arg(m_strFilePath));
    if (!IsValidPath(key))
        return Fail(QStringLiteral("invalid key name in %1").arg(PathText(key)));
    return Apply([key](Key& root) {
        bool created = false;
        MakeKey(root, key, &created);
        return created ? Outcome::Changed : Outcome::Unchanged;
    }, {});
}

bool Store::SetNumber(const KeyPath& key, const QString& name, std::uint32_t number)
{
    return SetValue(key, name, number);
}

bool Store::SetText(const KeyPath& key, const QString& name, const QString& text)
{
    return SetValue(key, name, text);
}

bool Store::SetBinary(const KeyPath& key, const QString& name, const QByteArray& data)
{
    return SetValue(key, name, data);
}

bool Store::SetValue(const KeyPath& key, const QString& name, ValueData data)
{
    if (m_bReadOnly)
        return Fail(QStringLiteral("the settings file %1 is read-only").arg(m_strFilePath));
    if (!IsValidPath(key))
        return Fail(QStringLiteral("invalid key name in %1").arg(PathText(key)));
    return Apply([key, name, data = std::move(data)](Key& root) {
        bool created = false;
        Key& k = MakeKey(root, key, &created);
        auto [it, inserted] = k.values.try_emplace(Fold(name), Value{name, data});
        if (inserted)
            return Outcome::Changed;
        if (it->second.data == data)
            return Outcome::Unchanged;
        it->second.data = data;  // the name keeps the case it was created with
        return Outcome::Changed;
    }, {});
}

bool Store::DeleteValue(const KeyPath& key, const QString& name)
{
    if (m_bReadOnly)
        return Fail(QStringLiteral("the settings file %1 is read-only").arg(m_strFilePath));
    return Apply([key, name](Key& root) {
        Key* k = FindKey(root, key);
        if (!k || k->values.erase(Fold(name)) == 0)
            return Outcome::NotFound;
        return Outcome::Changed;
    }, QStringLiteral("no value \"%1\" in %2").arg(name, PathText(key)));
}

bool Store::DeleteKey(const KeyPath& key)
{
    if (m_bReadOnly)
        return Fail(QStringLiteral("the settings file %1 is read-only").arg(m_strFilePath));
    if (key.isEmpty())
        return Fail(QStringLiteral("the root key cannot be deleted"));
    return Apply([key](Key& root) {
        Key* parent = FindKey(root, key.first(key.size() - 1));
        if (!parent || parent->subkeys.erase(Fold(key.last())) == 0)
            return Outcome::NotFound;
        return Outcome::Changed;
    }, QStringLiteral("no key %1").arg(PathText(key)));
}

// ---- Batch ---------------------------------------------------------------------------------

Store::Batch::Batch(Store& store) : m_store(store)
{
    ++m_store.m_nBatchDepth;
}

Store::Batch::~Batch()
{
    Commit();
}

bool Store::Batch::Commit()
{
    if (m_bEnded)
        return m_bResult;
    m_bEnded = true;
    if (--m_store.m_nBatchDepth == 0)
        m_bResult = m_store.Flush();
    return m_bResult;
}

}  // namespace platform::registry
