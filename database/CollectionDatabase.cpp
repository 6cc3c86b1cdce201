/*
 * Places, opens and closes the database behind one collection file and creates its tables.
 * CreateAndConnect finds a place with ChooseNewDatabaseFile, opens it with Connect and then lets
 * CreateCollectionTables build the schema; an existing database needs Connect alone. Connect
 * builds the string from the members, OpenConnection adds password and lock timeout for the call
 * itself, and TakeCompletedConnect writes the driver's answer back into the members. Dialect,
 * server mode and pool are settled only after opening, so translated statements must come later.
 * The last error and the callbacks are shared by all objects of the program.
 */
#include "CollectionDatabase.h"

#include "ConnectString.h"
#include "DataSources.h"
#include "Info.h"

#include "app/Log.h"

#include "platform/framework/FormatMessage.h"
#include "platform/framework/LanguageBundle.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/ResourceManager.h"
#include "platform/framework/WaitCursor.h"
#include "platform/odbc/ConnectionPool.h"
#include "platform/odbc/LockWait.h"
#include "platform/odbc/Statement.h"

#include "app/KesAppBase.h"
#include "app/Log.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>

using namespace platform::framework;

namespace {

QString g_strLastError;  // the text of the last failed statement, at most 127 characters
// These four callbacks may stay empty; each use tests for that first and falls back to a dialog, a
// fixed layout or no check.
CCollectionDatabase::PasswordPrompt g_passwordPrompt;
CCollectionDatabase::OpenCollectionCheck g_openCollectionCheck;
CCollectionDatabase::LayoutChooser g_layoutChooser;
CCollectionDatabase::DatabaseOwnerCheck g_databaseOwnerCheck;

// The prefix marks the stored form of a connect string; it is taken off before items are parsed or
// passed to the connection, and put back in m_strConnect.
const QString kOdbcPrefix = QStringLiteral("ODBC;");

QString StripOdbcPrefix(const QString& s)
{
    return s.startsWith(kOdbcPrefix) ? s.mid(kOdbcPrefix.size()) : s;
}

// Removes every item that begins with the key.
void RemoveItems(QString& items, const QString& key)
{
    // The call takes out one item and tells whether it found one, so repeating it also clears
    // duplicates.
    while (ExtractConnectItem(items, key))
        ;
}

// The position of the last '.' of the file name part, or -1.
qsizetype ExtensionDot(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A dot in a folder name does not count: "/a.b/coins" has its dot before the last slash and
    // gives -1, "/a.b/coins.kes" gives the dot of ".kes".
    return dot > slash ? dot : -1;
}

QString WithoutExtension(const QString& path)
{
    const qsizetype dot = ExtensionDot(path);
    return dot < 0 ? path : path.left(dot);
}

QString ExtensionOf(const QString& path)
{
    const qsizetype dot = ExtensionDot(path);
    return dot < 0 ? QString() : path.mid(dot);
}

// The value of an item whose key matches in any case ("DRIVER={SQLite3}" -> "{SQLite3}").
QString ItemValue(const QString& items, const QString& key)
{
    for (const QString& item : items.split(QLatin1Char(';'))) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        // Items without "=" or with nothing before it are skipped. The first match wins, and its
        // value is returned as written, braces included.
        if (eq > 0 && item.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return item.mid(eq + 1);
    }
    return QString();
}

bool IsAuthenticationFailure(const platform::odbc::Connection& c)
{
    // SQLSTATE class 28 means invalid authorization. The search for "password" in the text catches
    // drivers that report the refusal under another state.
    return c.LastState().startsWith(QLatin1String("28")) || c.LastError().contains(QLatin1String("password"), Qt::CaseInsensitive);
}

// Returns false when there is no answer; the default box writes *password only after OK.
bool AskPassword(const QString& source, QString* password)
{
    if (g_passwordPrompt)
        return g_passwordPrompt(source, password);
    // A password box needs a QApplication; under a plain core application nobody can be asked, so
    // the connection simply fails.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    bool ok = false;
    const QString text = QInputDialog::getText(nullptr, MessageBoxCaption(), FormatString(IDS_PASSWORD_PROMPT, source),
                                               QLineEdit::Password, QString(), &ok);
    if (ok)
        *password = text;
    return ok;
}

// Connect-string value braces, so that any character can stand in a password.
QString Braced(const QString& value)
{
    QString v = value;
    // A closing brace inside the value is doubled so that it does not end the value early: a}b
    // becomes {a}}b}.
    v.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
}

// The kind decides where a new database goes: a folder of table files, one file, or nowhere on
// disk for Server and Other.
enum class DriverKind { Folder, File, Server, Other };

// Case-sensitive tests on the driver's name; the embedded engine's driver ("SQLite3") is a file
// database before the "SQL" test would make it a server.
DriverKind ClassifyDriver(const QString& driver)
{
    if (driver.contains(QLatin1String("Paradox")) || driver.contains(QLatin1String("Text")) || driver.contains(QLatin1String("FoxPro")))
        return DriverKind::Folder;
    // This test must stay ahead of the "SQL" one below, since "SQLite3" contains both words.
    if (driver.contains(QLatin1String("SQLite")) || driver.contains(QLatin1String("Access")))
        return DriverKind::File;
    if (driver.contains(QLatin1String("SQL")) || driver.contains(QLatin1String("INTERSOLV")))
        return DriverKind::Server;
    return DriverKind::Other;
}

// Another client's lock: the statement waits in steps while messages are pumped (Esc gives up);
// after a while the user chooses between waiting again and giving up.
bool WaitForLock(platform::odbc::LockWait& wait)
{
    // PumpMessages returns true when the user wants to give up; false from this handler ends the
    // wait.
    if (KesApp().PumpMessages())
        return false;
    // Below 5000 ms the wait goes on silently; from there on the user is asked.
    if (wait.waitedMs < kLockPatienceMs)
        return true;
    LogPrintf("A lock held by another client: %s\n", qPrintable(wait.error));
    if (MessageBoxId(IDS_COLLECTION_LOCKED, MB_RETRYCANCEL | MB_ICONEXCLAMATION, wait.error) != IDRETRY)
        return false;
    // Retry starts a new patience period, so the question returns only after another 5000 ms of
    // waiting.
    wait.waitedMs = 0;
    return true;
}

// The comma expression registers the handler while static objects are initialized, so no start-up
// code has to call it; the variable exists only to hold the result.
[[maybe_unused]] const bool g_lockWaitSet = (platform::odbc::SetLockWaitHandler(WaitForLock), true);

}  // namespace

// Starting with the Other dialect keeps Dialect() valid before any connection is made.
CCollectionDatabase::CCollectionDatabase() : m_pDialect(&DialectFor(SqlEngine::Other)) {}

CCollectionDatabase::~CCollectionDatabase()
{
    Close();
}

void CCollectionDatabase::Close()
{
    // Pool() hands out shared pointers, so dropping this one may not destroy the pool; it is
    // therefore cleared explicitly first.
    if (m_pool) {
        m_pool->Clear();
        m_pool.reset();
    }
    m_connection.Close();
}

bool CCollectionDatabase::PrepareSession(platform::odbc::Connection& connection, const SqlDialect& dialect)
{
    // An engine without setup text counts as prepared.
    return dialect.sessionSetup.isEmpty() || connection.Execute(dialect.sessionSetup);
}

QString CCollectionDatabase::LastError() { return g_strLastError; }
// Cuts the text to 127 characters, whichever caller supplies it.
void CCollectionDatabase::SetLastError(const QString& text) { g_strLastError = text.left(127); }
void CCollectionDatabase::SetPasswordPrompt(PasswordPrompt prompt) { g_passwordPrompt = std::move(prompt); }
void CCollectionDatabase::SetOpenCollectionCheck(OpenCollectionCheck check) { g_openCollectionCheck = std::move(check); }
void CCollectionDatabase::SetLayoutChooser(LayoutChooser chooser) { g_layoutChooser = std::move(chooser); }
void CCollectionDatabase::SetDatabaseOwnerCheck(DatabaseOwnerCheck check) { g_databaseOwnerCheck = std::move(check); }

// Depends on m_strDriver, so the driver must be known before a connect string is built or taken
// apart.
QString CCollectionDatabase::DatabaseKey() const
{
    // The SQLite driver names its file with "Database"; the file drivers of the Part's kind with DBQ.
    return m_strDriver.contains(QLatin1String("SQLite")) ? QStringLiteral("Database=") : QStringLiteral("DBQ=");
}

QString CCollectionDatabase::ConnectStringWithSecret() const
{
    QString s = StripOdbcPrefix(m_strConnect);
    // Without a password the stored items are returned as they are. With one, a separator is added
    // where needed and the braced value follows, for example PWD={a}}b}; for the password a}b.
    if (!m_strPassword.isEmpty()) {
        if (!s.isEmpty() && !s.endsWith(QLatin1Char(';')))
            s += QLatin1Char(';');
        s += QStringLiteral("PWD=") + Braced(m_strPassword) + QLatin1Char(';');
    }
    return s;
}

// Opens with the given items and, on success, updates the members from what the driver reports. On
// failure the members are left alone, so Connect can try again with the same string.
bool CCollectionDatabase::OpenConnection(const QString& connect)
{
    QString completed;
    QString items = StripOdbcPrefix(connect);
    // The SQLite driver waits for another program's lock as long as its "Timeout" item says
    // (100 s unless told), without a word; it waits one step, and the program asks between
    // steps. The item is for this connection only and is not kept.
    const bool stepTimeout = m_strDriver.contains(QLatin1String("SQLite")) && ItemValue(items, QStringLiteral("Timeout")).isEmpty();
    if (stepTimeout) {
        if (!items.isEmpty() && !items.endsWith(QLatin1Char(';')))
            items += QLatin1Char(';');
        items += QStringLiteral("Timeout=%1;").arg(platform::odbc::kLockWaitStepMs);
    }
    // The password is joined to the string only in this call and never stored in items.
    if (m_strPassword.isEmpty() ? m_connection.Open(items, &completed)
                                : m_connection.Open(items + QStringLiteral("PWD=") + Braced(m_strPassword) + QLatin1Char(';'), &completed)) {
        // Only the item added above is taken out again; a Timeout that was configured stays in the
        // kept string.
        if (stepTimeout)
            RemoveItems(completed, QStringLiteral("Timeout="));
        TakeCompletedConnect(completed);
        return true;
    }
    return false;
}

// Splits the driver's completed string into the members that the next Connect builds from.
// "DRIVER={SQLite3};Database=/a/b.db;" gives the path /a/b.db and leaves "DRIVER={SQLite3};" as
// the attributes. Secret items are removed first, which keeps passwords out of the stored members.
void CCollectionDatabase::TakeCompletedConnect(const QString& completedIn)
{
    QString completed = RemoveSecretItems(StripOdbcPrefix(completedIn));
    // A driver that was named by DRIVER= does not always say so again; keep the item.
    if (m_strDataSource.isEmpty() && ItemValue(completed, QStringLiteral("DRIVER")).isEmpty()) {
        // m_strConnect still holds the string that Connect was about to open, so this must be read
        // before the assignment further down replaces it.
        const QString driver = ItemValue(StripOdbcPrefix(m_strConnect), QStringLiteral("DRIVER"));
        if (!driver.isEmpty())
            completed = QStringLiteral("DRIVER=") + driver + QLatin1Char(';') + completed;
    }
    if (!completed.isEmpty() && !completed.endsWith(QLatin1Char(';')))
        completed += QLatin1Char(';');
    m_strConnect = kOdbcPrefix + completed;

    QString rest = completed;
    QString value;
    // The item leaves rest even when its value is empty, but an empty value does not overwrite the
    // known data source; the database path below follows the same rule.
    if (ExtractConnectItem(rest, QStringLiteral("DSN="), &value) && !value.isEmpty())
        m_strDataSource = value;
    if (ExtractConnectItem(rest, DatabaseKey(), &value) && !value.isEmpty())
        m_strDatabasePath = value;
    m_strConnectAttributes = rest;
}

bool CCollectionDatabase::Connect()
{
    // A collection file that moved finds its database beside it.
    if (!m_strDatabasePath.isEmpty() && m_strDatabasePath.contains(QLatin1Char('/')) && !m_strCollectionPath.isEmpty()) {
        // For the collection /new/Coins.kes and the stored path /old/Coins.db this gives
        // /new/Coins.db, which replaces the stored path only if that file exists.
        const QString beside = WithoutExtension(m_strCollectionPath) + ExtensionOf(m_strDatabasePath);
        if (QFileInfo(beside).isFile())
            m_strDatabasePath = beside;
    }
    QString attributes = StripOdbcPrefix(m_strConnectAttributes);
    // The driver is settled before the string is built because DatabaseKey() chooses its key by
    // it. The data source's driver comes first, then a DRIVER item without its braces.
    if (m_strDriver.isEmpty() && !m_strDataSource.isEmpty())
        m_strDriver = DriverOfDataSource(m_strDataSource);
    if (m_strDriver.isEmpty()) {
        QString driver = ItemValue(attributes, QStringLiteral("DRIVER"));
        if (driver.startsWith(QLatin1Char('{')) && driver.endsWith(QLatin1Char('}')))
            driver = driver.mid(1, driver.size() - 2);
        m_strDriver = driver;
    }

    QString connect = kOdbcPrefix;
    if (!m_strDataSource.isEmpty()) {
        RemoveItems(attributes, QStringLiteral("DSN="));
        connect += QStringLiteral("DSN=") + m_strDataSource + QLatin1Char(';');
    }
    if (!m_strDatabasePath.isEmpty()) {
        // Items that name the database are removed under both keys, so the string carries the path
        // once. With an empty path the attributes keep their own database item.
        RemoveItems(attributes, QStringLiteral("DBQ="));
        RemoveItems(attributes, DatabaseKey());
        connect += DatabaseKey() + m_strDatabasePath + QLatin1Char(';');
    }
    if (m_strDriver.startsWith(QLatin1String("Microsoft Access Driver (*.mdb)")))
        RemoveItems(attributes, QStringLiteral("FIL=RedISAM"));
    connect += RemoveSecretItems(attributes);
    // Stored before opening: TakeCompletedConnect reads the DRIVER item back from here.
    m_strConnect = connect;

    // A password from an earlier successful Connect is still in m_strPassword and is used for this
    // first try.
    bool opened = OpenConnection(connect);
    // Only a refused login leads to the question, and it is asked once. Cancel or an empty answer
    // leaves the connection failed.
    if (!opened && IsAuthenticationFailure(m_connection)) {
        QString password;
        if (AskPassword(m_strDataSource.isEmpty() ? m_strDriver : m_strDataSource, &password) && !password.isEmpty()) {
            m_strPassword = password;
            opened = OpenConnection(connect);
            // A password that did not open the connection is forgotten, so the next Connect does
            // not send it again.
            if (!opened)
                m_strPassword.clear();
        }
    }
    if (!opened) {
        SetLastError(m_connection.LastError());
        QString text = LoadResourceString(IDS_CONNECT_FAILED) + ConnectStringForMessage(connect);
        if (!m_connection.LastError().isEmpty())
            text += QStringLiteral("\n\n") + m_connection.LastError();
        MessageBox(nullptr, text, QString(), MB_OK | MB_ICONSTOP);
        return false;
    }
    // The DBMS name is available only from an open connection, so the dialect cannot be chosen
    // earlier.
    m_pDialect = &DialectForDbms(m_connection.DbmsName());
    m_bServerMode = m_pDialect->serverMode;
    // Refused settings are logged and the connection is used all the same.
    if (!PrepareSession(m_connection, *m_pDialect))
        LogPrintf("The session settings were refused: %s\n", qPrintable(m_connection.LastError()));
    // A repeated Connect must not leave a pool with the previous connect string or dialect.
    if (m_pool)
        m_pool->Clear();
    m_pool.reset();
    if (m_bServerMode) {
        // The callback captures the dialect pointer and not this object, so it does not depend on
        // this object's lifetime when others share the pool.
        const SqlDialect* dialect = m_pDialect;
        m_pool = std::make_shared<platform::odbc::ConnectionPool>(
            ConnectStringWithSecret(), [dialect](platform::odbc::Connection& c) {
                if (!PrepareSession(c, *dialect))
                    LogPrintf("The session settings were refused: %s\n", qPrintable(c.LastError()));
                return true;
            });
    }
    return true;
}

// The order matters: the file must be in place before Connect names it, and the tables need the
// open connection. The result is false at the first step that fails or is cancelled.
bool CCollectionDatabase::CreateAndConnect()
{
    m_strConnectAttributes = StripOdbcPrefix(m_strConnectAttributes);
    if (m_strDriver.isEmpty() && !m_strDataSource.isEmpty())
        m_strDriver = DriverOfDataSource(m_strDataSource);
    if (!m_strDataSource.isEmpty()) {
        QString attributes = m_strConnectAttributes;
        RemoveItems(attributes, QStringLiteral("DSN="));
        // Registers the data source with its attributes but without secret items; DSN is removed
        // first because it is added in front.
        ConfigDataSource(kConfigureDataSource, m_strDriver, QStringLiteral("DSN=") + m_strDataSource + QLatin1Char(';') + RemoveSecretItems(attributes));
    }
    if (!ChooseNewDatabaseFile())
        return false;
    if (!Connect())
        return false;
    bool tried = false;
    const bool ok = CreateCollectionTables(&tried);
    // A cancelled layout choice leaves tried false and passes without a message; failure after
    // creation began is reported.
    if (!ok && tried)
        MessageBoxId(IDS_CREATE_TABLES_FAILED, MB_OK | MB_ICONSTOP);
    return ok;
}

bool CCollectionDatabase::ChooseNewDatabaseFile()
{
    if (m_strDriver.isEmpty()) {
        QString driver = ItemValue(m_strConnectAttributes, QStringLiteral("DRIVER"));
        if (driver.startsWith(QLatin1Char('{')) && driver.endsWith(QLatin1Char('}')))
            driver = driver.mid(1, driver.size() - 2);
        m_strDriver = driver;
    }
    m_bLongTextTable = true;
    // Collections on a text driver get no thumbnail table; CreateSchema passes this flag on to the
    // creation statements.
    m_bThumbTable = !m_strDriver.contains(QLatin1String("Text"));

    if (!m_strCollectionPath.isEmpty()) {
        // The collection's path is only the starting point; the extension is replaced or dropped
        // below.
        m_strDatabasePath = m_strCollectionPath;
    } else {
        QFileDialog dialog(nullptr, LoadResourceString(IDS_NEW_COLLECTION_TITLE));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(QStringLiteral("kes"));
        dialog.setNameFilter(LoadResourceString(IDS_NEW_COLLECTION_FILTER));
        dialog.setDirectory(QDir::currentPath());  // not where the last file dialog ended
        dialog.selectFile(LoadResourceString(IDS_NEW_COLLECTION_NAME));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        m_strCollectionPath = dialog.selectedFiles().constFirst();
        m_strDatabasePath = m_strCollectionPath;
    }

    // Checked before anything on disk is touched, since the steps below can remove or replace the
    // database of that collection.
    if (g_openCollectionCheck && g_openCollectionCheck(m_strCollectionPath)) {
        MessageBoxId(IDS_COLLECTION_ALREADY_OPEN, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }

    m_strDatabasePath = WithoutExtension(m_strDatabasePath);
    const DriverKind kind = ClassifyDriver(m_strDriver);
    // The collection file is written after its database is made: were they one file, the one
    // would overwrite the other.
    const QString target = kind == DriverKind::File ? m_strDatabasePath + QLatin1String(kDatabaseFileExtension) : m_strDatabasePath;
    // This catches a collection named /a/Coins.db with a file driver, or one without an extension
    // with a folder driver. Absolute paths are compared so that a relative spelling matches too.
    if ((kind == DriverKind::File || kind == DriverKind::Folder)
        && QFileInfo(target).absoluteFilePath() == QFileInfo(m_strCollectionPath).absoluteFilePath()) {
        MessageBoxId(IDS_COLLECTION_NAMED_LIKE_DATABASE, MB_OK | MB_ICONEXCLAMATION, m_strCollectionPath);
        m_strDatabasePath.clear();
        return false;
    }
    bool ok = false;
    switch (kind) {
    case DriverKind::Folder: {
        // rmdir removes only an empty folder. One with content stays, mkdir then fails, and the
        // user is told that the database was not made.
        QDir().rmdir(m_strDatabasePath);
        ok = QDir().mkdir(m_strDatabasePath);
        break;
    }
    case DriverKind::File: {
        // The question must come before the companions and the old file are deleted; a refusal
        // leaves the disk as it was.
        if (!MayReplaceDatabaseFile(target)) {
            m_strDatabasePath.clear();
            return false;
        }
        // A journal left beside the new file would be played back into it.
        for (const char* companion : kDatabaseCompanionSuffixes)
            if (QFile::exists(target + QLatin1String(companion)))
                QFile::remove(target + QLatin1String(companion));
        m_strDatabasePath = target;
        ok = CreateEmptyAccessFile(m_strDatabasePath);
        break;
    }
    case DriverKind::Server:
        // With an empty path Connect adds no database item, so the server's own configuration
        // decides.
        m_strDatabasePath.clear();
        ok = true;
        break;
    case DriverKind::Other:
        m_strDatabasePath.clear();
        MessageBoxId(IDS_UNKNOWN_DRIVER, MB_OK | MB_ICONINFORMATION);
        // An unknown driver gets a notice but does not stop creation; Connect still tries it.
        ok = true;
        break;
    }
    if (!ok) {
        MessageBoxId(IDS_DATABASE_NOT_MADE, MB_OK | MB_ICONSTOP);
        m_strDatabasePath.clear();
        return false;
    }
    return true;
}

bool CCollectionDatabase::MayReplaceDatabaseFile(const QString& file) const
{
    bool present = QFileInfo::exists(file);
    // A leftover companion counts even when the database file itself is gone, because the caller
    // would delete it.
    for (const char* companion : kDatabaseCompanionSuffixes)
        present = present || QFileInfo::exists(file + QLatin1String(companion));
    if (!present)
        return true;
    // The owner check is made only when both files exist; without a collection file nothing can
    // show that the database belongs to it.
    if (QFileInfo(file).isFile() && QFileInfo(m_strCollectionPath).isFile() && g_databaseOwnerCheck
        && g_databaseOwnerCheck(m_strCollectionPath, file))
        return true;
    // No is the default button, so pressing Enter keeps the existing file.
    return MessageBoxId(IDS_REPLACE_FOREIGN_DATABASE, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, file) == IDYES;
}

bool CCollectionDatabase::CreateCollectionTables(bool* tried)
{
    *tried = false;
    // A database that holds the collection's settings or records has a schema already; the user
    // decides whether it stays.
    bool hasTables = false;
    for (const char* probe : {"SELECT * FROM KesInfo WHERE 1 = 0", "SELECT ID FROM KesData WHERE 1 = 0"}) {
        platform::odbc::Statement statement(m_connection);
        // The condition 1 = 0 fetches no rows, so success shows only that the table can be
        // queried. After the first hit the second probe is not run.
        hasTables = hasTables || statement.ExecDirect(QLatin1String(probe));
    }
    // Yes keeps the tables and counts as success without creating anything. No goes on to
    // CreateSchema, which drops them.
    if (hasTables && MessageBoxId(IDS_KEEP_EXISTING_TABLES, MB_YESNO | MB_ICONQUESTION) == IDYES)
        return true;

    FieldLayout layout;
    if (g_layoutChooser) {
        // Cancelling, or a layout without columns, returns before creation begins and before any
        // existing table is dropped.
        if (!g_layoutChooser(&layout) || layout.columns.isEmpty())
            return false;
    } else {
        GetFixedLayout(LAYOUT_8TEXT_2NUM_2DATE, &layout);
    }
    *tried = true;
    WaitCursor wait;
    // A layout index that fails is the user's choice: OK goes on without it, Cancel gives up.
    return CreateSchema(layout, [&layout](const QString& statement, int position) {
        const qsizetype open = statement.indexOf(QLatin1Char('('));
        const qsizetype close = statement.lastIndexOf(QLatin1Char(')'));
        // The message shows the part between the outer parentheses: a statement ending in "(YEAR)"
        // gives YEAR. Without such a pair the whole statement is shown.
        const QString column = open >= 0 && close > open ? statement.mid(open + 1, close - open - 1) : statement;
        const QString format = LoadResourceString(IDS_LAYOUT_INDEX_FAILED) + LoadResourceString(IDS_LAYOUT_INDEX_FAILED_CHOICE);
        // The question names the buttons as the message box shows them, in the program's language.
        auto button = [](int id) { return LoadResourceString(kStdButtonTextBase + id).remove(QLatin1Char('&')); };
        const QString text = FormatMessageText(format, column, button(IDOK), button(IDCANCEL), layout.designName, position);
        return MessageBox(nullptr, text, QString(), MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK;
    });
}

bool CCollectionDatabase::CreateSchema(const FieldLayout& layout, const std::function<bool(const QString&, int)>& onIndexFailure)
{
    // Old tables go first so that the creation statements do not meet existing names; on a new
    // database these removals fail harmlessly.
    DropCollectionTables();
    for (const QString& statement : CreationStatements(layout.columns, m_bLongTextTable, m_bThumbTable))
        if (!ExecuteTranslated(statement))
            return false;
    // This result and those of the fixed indexes are ignored: their failure neither stops creation
    // nor shows a message.
    Execute(DataKeyIndexStatement());
    for (int i = 0; i < layout.indexStatements.size(); ++i)
        if (!ExecuteTranslated(layout.indexStatements[i]) && onIndexFailure && !onIndexFailure(layout.indexStatements[i], i))
            return false;
    for (const QString& statement : FixedIndexStatements())
        Execute(statement);
    if (m_pDialect->bracketsToQuotes)
        WriteSpellingLabels(LayoutColumnNames(layout.columns));
    return true;
}

void CCollectionDatabase::WriteSpellingLabels(const QStringList& names)
{
    // The engine keeps the user columns in lower case; their label rows keep them as the layout
    // spells them, and the main record set takes its names from there (a collection whose labels
    // were saved holds these rows anyway).
    try {
        CInfo info(this);
        // The condition opens an empty record set, enough for adding rows without reading existing
        // ones.
        info.Open(platform::odbc::OpenType::Snapshot, QStringLiteral("SELECT * FROM KesInfo WHERE 1 = 0"));
        for (int i = 0; i < names.size(); ++i) {
            const QString fixed = FixedLayoutColumnName(names[i]);
            // A row is skipped when the fixed spelling equals the name, or when there is no fixed
            // spelling and the name is already lower case. Without a fixed spelling, Country gets
            // a row and country does not.
            if (fixed == names[i] || (fixed.isEmpty() && names[i] == names[i].toLower()))
                continue;  // a name the record set spells by itself
            info.AddNew();
            // The number follows the column's position, counting skipped names too: the column at
            // index 0 has ID 1, the one at index 3 has ID 4.
            info.m_ID = i + 1;  // after TAGS
            info.m_KIND = KIND_FIELD_LABEL;
            info.m_DATA = 0;
            info.m_NAME = names[i];
            info.SetFieldNull(&info.m_NAME, false);
            info.SetTextValue(names[i]);
            info.Update();
        }
    } catch (const platform::odbc::Error& e) {
        // Losing the labels affects only spelling, so the error is logged and CreateSchema still
        // succeeds.
        LogPrintf("The spelling of the new collection's fields was not kept: %s\n", qUtf8Printable(e.Message()));
    }
}

void CCollectionDatabase::DropCollectionTables()
{
    for (const QString& statement : RemovalStatements())
        Execute(statement);
}

// Success leaves the previous last error in place, so LastError() has meaning only directly after
// a false result.
bool CCollectionDatabase::Execute(const QString& sql)
{
    if (!m_connection.IsOpen()) {
        // Clearing the text keeps an older statement's error from being shown for this one.
        SetLastError(QString());
        return false;
    }
    if (m_connection.Execute(sql))
        return true;
    SetLastError(m_connection.LastError());
    return false;
}

bool CCollectionDatabase::ExecuteTranslated(const QString& sql)
{
    const QString translated = TranslateTypeWords(sql, *m_pDialect);
    if (Execute(translated))
        return true;
    // The box shows the translated text, which is what the engine received.
    ShowSqlError(translated, LoadResourceString(IDS_SQL_ERROR_CAPTION));
    return false;
}

// Reads the shared last error, so it must be called before another statement fails and replaces
// it. With no error text the statement appears alone.
void ShowSqlError(const QString& sql, const QString& caption)
{
    QString text = LoadResourceString(IDS_SQL_ERROR_STATEMENT) + sql;
    if (!CCollectionDatabase::LastError().isEmpty())
        text += LoadResourceString(IDS_SQL_ERROR_TEXT) + CCollectionDatabase::LastError();
    MessageBox(nullptr, text, caption, MB_OK);
}

// Copies the seed database from the program's resources to the path. False means that the old file
// could not be removed, the seed was empty, or the new file could not be opened or fully written.
bool CreateEmptyAccessFile(const QString& path)
{
    if (QFile::exists(path) && !QFile::remove(path))
        return false;
    const QByteArray seed = ResourceManager::ProgramData(QLatin1String(kSeedDatabaseResource));
    if (seed.isEmpty())
        return false;
    QFile file(path);
    // NewOnly makes the open fail if a file has appeared at the path since the removal above, so
    // it is not overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    // A short write or failed flush, as on a full disk, removes the partial file so that it cannot
    // be mistaken for a database.
    if (file.write(seed) != seed.size() || !file.flush()) {
        file.close();
        QFile::remove(path);
        return false;
    }
    file.close();
    return true;
}
