#pragma once

#include "CollectionSchema.h"
#include "SqlDialect.h"

#include "platform/odbc/Connection.h"

#include <QString>

#include <functional>
#include <memory>

namespace platform::odbc {
class ConnectionPool;
}

// The connection of one open collection: its data source, driver, database file and connect
// items as the collection file keeps them, the engine's dialect, and the statements that make
// and remove the collection's tables.
//
// Invariants: m_strConnect and the four connect members never hold a password: a password comes
// from the data source's own configuration, the engine's credential file, or the user, and
// then lives only in m_strPassword for as long as this object does. m_pDialect always points at
// a dialect; it is the engine's own once connected.
class CCollectionDatabase {
public:
    CCollectionDatabase();
    ~CCollectionDatabase();
    CCollectionDatabase(const CCollectionDatabase&) = delete;
    CCollectionDatabase& operator=(const CCollectionDatabase&) = delete;

    // Opens the connection to an existing collection database from the members below.
    bool Connect();
    // Makes a new collection database on the chosen data source and creates its schema.
    bool CreateAndConnect();
    // Places the database of a new collection (asking for the collection file when none is set).
    bool ChooseNewDatabaseFile();
    // Creates the schema, asking first whether existing collection tables are kept. *tried tells
    // whether table creation had begun.
    bool CreateCollectionTables(bool* tried);
    // Creates the schema with a chosen layout, without asking: removal statements, tables, the
    // key index, the layout's indexes, the fixed indexes. `onIndexFailure` (statement, position)
    // decides whether to go on after a layout index fails (default: go on).
    bool CreateSchema(const FieldLayout& layout,
                      const std::function<bool(const QString&, int)>& onIndexFailure = {});
    // Runs the 14 removal statements, ignoring failures.
    void DropCollectionTables();
    // Runs one statement. On a database error the first 127 characters of the driver's text are
    // the last error; on any other error the last error is empty.
    bool Execute(const QString& sql);
    // Rewrites the type words for the engine, runs the statement and shows a failure.
    bool ExecuteTranslated(const QString& sql);
    static QString GetSystemColumnsSql() { return SystemColumnsSql(); }

    void Close();
    bool IsOpen() const { return m_connection.IsOpen(); }
    // In server mode, where record sets get their connections of their own; null otherwise.
    std::shared_ptr<platform::odbc::ConnectionPool> Pool() const { return m_pool; }
    platform::odbc::Connection& Connection() { return m_connection; }
    const SqlDialect& Dialect() const { return *m_pDialect; }
    // The connect string in use ("ODBC;..."), without any password.
    QString GetConnect() const { return m_strConnect; }
    // What a connection of its own needs (record sets in server mode): the connect string with the
    // password, when one was asked for. Never store or show it.
    QString ConnectStringWithSecret() const;

    // The text of the last failed statement, shared by the whole program.
    static QString LastError();
    static void SetLastError(const QString& text);

    // Asks for a password when the engine wants one: (data source or driver, *password) -> OK.
    // The default asks with a password box over the active window.
    using PasswordPrompt = std::function<bool(const QString& source, QString* password)>;
    static void SetPasswordPrompt(PasswordPrompt prompt);
    // Tells whether a collection file is open in the program (the document layer sets it; it also
    // brings that collection's windows to the top).
    using OpenCollectionCheck = std::function<bool(const QString& collectionPath)>;
    static void SetOpenCollectionCheck(OpenCollectionCheck check);
    // Chooses the user fields of a new collection (the layout dialogs set it). False: cancelled.
    // Unset: the preselected fixed layout.
    using LayoutChooser = std::function<bool(FieldLayout* layout)>;
    static void SetLayoutChooser(LayoutChooser chooser);
    // Tells whether a database file is the one a collection file names (the document layer reads
    // collection files). A new collection made over such a collection replaces its database
    // without asking; any other file of the new database's name is replaced only when the user
    // agrees. Unset: every such file is asked about.
    using DatabaseOwnerCheck = std::function<bool(const QString& collectionPath, const QString& databasePath)>;
    static void SetDatabaseOwnerCheck(DatabaseOwnerCheck check);

    bool m_bThumbTable = true;        // the collection has KesThum
    bool m_bLongTextTable = true;     // the collection has KesText
    bool m_bServerMode = false;       // every record set opens a connection of its own
    QString m_strDriver;              // the ODBC driver of the data source, as the driver manager names it
    QString m_strDataSource;          // the ODBC data source
    QString m_strDatabasePath;        // the database file; empty for server databases
    QString m_strConnectAttributes;   // the other connect items, "key=value;" each
    QString m_strCollectionPath;      // the collection file the database belongs to

private:
    QString DatabaseKey() const;      // the connect item that names the database file
    // True when the new database may go to `file`: nothing of that name is there, or it is the
    // database of the collection being made again, or the user agreed to replace it.
    bool MayReplaceDatabaseFile(const QString& file) const;
    // Label rows that keep the user columns' spelling on an engine that folds names.
    void WriteSpellingLabels(const QStringList& names);
    bool OpenConnection(const QString& connect);
    // Session settings of a new connection for this engine (the lock-wait step).
    static bool PrepareSession(platform::odbc::Connection& connection, const SqlDialect& dialect);
    void TakeCompletedConnect(const QString& completed);

    platform::odbc::Connection m_connection;
    std::shared_ptr<platform::odbc::ConnectionPool> m_pool;  // server mode only
    const SqlDialect* m_pDialect;
    QString m_strConnect;             // "ODBC;" and the items in use, no password
    QString m_strPassword;            // asked of the user for this connection; memory only
};

// Shows a failed statement and the last error in a box over the main window.
void ShowSqlError(const QString& sql, const QString& caption);
// Writes the empty seed database of a new collection to the path (replacing a file there).
bool CreateEmptyAccessFile(const QString& path);

// The strings of this piece.
inline constexpr unsigned IDS_UNKNOWN_DRIVER = 30217;
inline constexpr unsigned IDS_DATABASE_NOT_MADE = 30218;
inline constexpr unsigned IDS_CONNECT_FAILED = 30219;
inline constexpr unsigned IDS_CREATE_TABLES_FAILED = 30220;
inline constexpr unsigned IDS_LIST_DATA_SOURCES_FAILED = 30221;
inline constexpr unsigned IDS_NO_ODBC_ADMINISTRATOR = 30222;
inline constexpr unsigned IDS_PASSWORD_PROMPT = 30226;
inline constexpr unsigned IDS_SQL_ERROR_STATEMENT = 30287;
inline constexpr unsigned IDS_SQL_ERROR_TEXT = 30288;
inline constexpr unsigned IDS_SQL_ERROR_CAPTION = 30289;
inline constexpr unsigned IDS_NEW_COLLECTION_TITLE = 30290;
inline constexpr unsigned IDS_NEW_COLLECTION_FILTER = 30291;
inline constexpr unsigned IDS_NEW_COLLECTION_NAME = 30292;
inline constexpr unsigned IDS_KEEP_EXISTING_TABLES = 30436;
inline constexpr unsigned IDS_LAYOUT_INDEX_FAILED = 30307;         // joined with the next one
inline constexpr unsigned IDS_LAYOUT_INDEX_FAILED_CHOICE = 30346;
inline constexpr unsigned IDS_COLLECTION_ALREADY_OPEN = 30437;
inline constexpr unsigned IDS_REPLACE_FOREIGN_DATABASE = 30540;  // formatted with the database's path
inline constexpr unsigned IDS_COLLECTION_NAMED_LIKE_DATABASE = 30541;  // formatted with the collection's path
inline constexpr unsigned IDS_COLLECTION_LOCKED = 30960;         // Retry or Cancel, with the engine's text

// How long a statement waits for another client's lock, pumping messages, before the user is
// asked whether to go on waiting.
inline constexpr int kLockPatienceMs = 5000;

// The seed database among the program's resources.
inline constexpr const char* kSeedDatabaseResource = "data/empty-collection.db";
// The extension of a collection database kept in a file.
inline constexpr const char* kDatabaseFileExtension = ".db";
// What the engine keeps beside a database file while it is in use: they belong to that file.
inline constexpr const char* kDatabaseCompanionSuffixes[] = {"-journal", "-wal", "-shm"};
