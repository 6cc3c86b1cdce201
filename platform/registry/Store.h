#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace platform::registry {

// A key's place under the root: one element per key name, outermost first. An element is one
// name whatever text it holds (slashes, backslashes, newlines); the empty path is the root.
// An empty element is not a valid key name.
using KeyPath = QStringList;

// The type a value was stored with.
enum class ValueType {
    None,    // no such value
    Number,  // 32-bit unsigned number
    Text,
    Binary,
};

// One root of the settings store, backed by one file.
//
// Keys form a tree below the root; each key holds named, typed values. Key and value names
// compare ignoring case and keep the case they were created with; the value name "" is the
// key's default value. Reading a value with the wrong type gives nothing, as if it were absent.
//
// The file on disk is the truth. Before each read and each write the object re-reads the file
// when it changed since it was last read (another Store, in this or another process, wrote it).
// Each change is written at once, atomically (a temporary file renamed over the old one) and
// under a lock file beside it ("<file>.lock"), so that two writers never interleave their
// read-modify-write. A Batch defers the writing to its end.
//
// A read-only store never creates, locks or writes any file. A damaged file loads what can be
// read; before such a file is first rewritten, its old content is copied to "<file>.damaged".
//
// One object is not safe to use from several threads at once; separate objects on the same file
// are.
class Store {
public:
    Store(QString filePath, bool readOnly);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const QString& FilePath() const { return m_strFilePath; }
    bool IsReadOnly() const { return m_bReadOnly; }
    // The file exists. For the machine root its absence means the program is not installed.
    bool IsPresent() const;

    // The root key always exists.
    bool KeyExists(const KeyPath& key) const;
    std::optional<std::uint32_t> GetNumber(const KeyPath& key, const QString& name) const;
    std::optional<QString> GetText(const KeyPath& key, const QString& name) const;
    std::optional<QByteArray> GetBinary(const KeyPath& key, const QString& name) const;
    ValueType TypeOf(const KeyPath& key, const QString& name) const;
    // Names as created, in case-insensitive order; empty for a missing key.
    QStringList SubKeyNames(const KeyPath& key) const;
    QStringList ValueNames(const KeyPath& key) const;

    // Writers return false, with LastError set, on a read-only store, an invalid key name or a
    // failed write; the store then holds what the file holds. Inside a Batch they return true
    // once the change is made in memory, and the Batch reports the write.
    // Creates the key and any missing keys above it; true also when it existed.
    bool CreateKey(const KeyPath& key);
    // The setters create the key as needed and replace a value of any type.
    bool SetNumber(const KeyPath& key, const QString& name, std::uint32_t number);
    bool SetText(const KeyPath& key, const QString& name, const QString& text);
    bool SetBinary(const KeyPath& key, const QString& name, const QByteArray& data);
    // False also when there is no such value.
    bool DeleteValue(const KeyPath& key, const QString& name);
    // Deletes the key with all keys below it. False also for a missing key and for the root.
    bool DeleteKey(const KeyPath& key);

    // Why the last call that failed failed. Not cleared by calls that succeed.
    const QString& LastError() const { return m_strLastError; }

    // Defers writing while it lives: the changes made meanwhile reach the file in one write,
    // at Commit or at the end of the scope. Batches nest; the outermost one writes.
    class Batch {
    public:
        explicit Batch(Store& store);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

        // Ends the batch now. False when the write failed: then none of its changes were kept
        // and the store's LastError says why. Later calls return the same result. Ending an
        // inner batch writes nothing and returns true.
        bool Commit();

    private:
        Store& m_store;
        bool m_bEnded = false;
        bool m_bResult = true;
    };

    struct Key;  // a node of the tree; defined with the implementation

private:
    // What a change did to the tree it was applied to.
    enum class Outcome { Changed, Unchanged, NotFound };
    using Change = std::function<Outcome(Key& root)>;
    using ValueData = std::variant<std::uint32_t, QString, QByteArray>;  // number, text, binary

    // Identity of the file's content as last read: a rename or a rewrite changes at least one.
    struct FileStamp {
        bool bExists = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t mtimeNs = 0;
        bool operator==(const FileStamp&) const = default;
    };

    FileStamp CurrentStamp() const;
    void RefreshIfChanged() const;
    void Reload() const;
    bool SetValue(const KeyPath& key, const QString& name, ValueData data);
    bool Apply(const Change& change, const QString& notFoundError);
    bool Flush();
    bool WriteFile();
    void Discard();
    bool Fail(const QString& error) const;

    QString m_strFilePath;
    bool m_bReadOnly;
    int m_nBatchDepth = 0;
    std::vector<Change> m_pending;  // changes made since the last write, oldest first

    // Reading refreshes the cached copy of the file, so the cache is mutable.
    mutable std::unique_ptr<Key> m_root;        // the file's tree plus the pending changes
    mutable std::optional<FileStamp> m_stamp;   // of the file m_root was read from; none before the first read
    mutable bool m_bDamaged = false;            // the file read had damaged lines
    mutable bool m_bUnreadable = false;         // the file exists but could not be read: never overwrite it
    mutable QString m_strLastError;
};

}  // namespace platform::registry
