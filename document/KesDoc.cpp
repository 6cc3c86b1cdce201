#include "KesDoc.h"
#include "RecordWindows.h"

#include "CollectionFile.h"
#include "RangeHint.h"

#include "app/KesApp.h"
#include "app/Log.h"
#include "app/MainFrm.h"
#include "database/DataSourceDlg.h"
#include "database/DataSources.h"
#include "database/PortfolioSet.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/FormatMessage.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/View.h"
#include "platform/odbc/Environment.h"
#include "platform/odbc/Installer.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <odbcinst.h>

#include <algorithm>

using namespace platform::framework;
using platform::odbc::OpenType;

namespace {

CKesDoc::DataSourceChooser g_dataSourceChooser;
int g_nBusyRefusals = 0;  // close requests refused while an operation ran, this run

const QString kPortfolioMarker = QStringLiteral("(Portfolio ");
const QString kPortfolioMarkerUpper = QStringLiteral("(PORTFOLIO ");
const QString kMainSetSql = QStringLiteral("SELECT * FROM KesData");

// The working folder is current for the duration; the folder that was current comes back.
class WorkingFolderScope {
public:
    WorkingFolderScope() : m_strFolder(QDir::currentPath())
    {
        if (!KesApp().m_workDir.isEmpty())
            QDir::setCurrent(KesApp().m_workDir);
    }
    ~WorkingFolderScope() { QDir::setCurrent(m_strFolder); }
    WorkingFolderScope(const WorkingFolderScope&) = delete;
    WorkingFolderScope& operator=(const WorkingFolderScope&) = delete;

private:
    QString m_strFolder;
};

bool ChooseDataSource(QString* name)
{
    if (g_dataSourceChooser)
        return g_dataSourceChooser(name);
    CDataSourceDlg dlg(theApp.m_pMainWnd);
    if (dlg.DoModal() != IDOK || dlg.m_strDataSource.isEmpty())
        return false;
    *name = dlg.m_strDataSource;
    return true;
}

bool IsValidDataSourceName(const QString& name)
{
    return !name.isEmpty() && SQLValidDSN(name.toUtf8().constData());
}

QString ComparablePath(const QString& path)
{
    return DocTemplate::ComparablePath(path);
}

// Tells the database layer whether a collection file is open, bringing its windows up.
bool IsCollectionOpen(const QString& collectionPath)
{
    const QString wanted = ComparablePath(collectionPath);
    for (Document* doc : theApp.m_docList) {
        if (doc->IsClosing() || ComparablePath(doc->GetPathName()) != wanted)
            continue;
        doc->ActivateFirstFrame();
        return true;
    }
    return false;
}

// Tells the database layer whether a database file is the one a collection file leads to: the
// database it names, or the one of that name beside it that a connection would take instead.
bool CollectionOwnsDatabase(const QString& collectionPath, const QString& databasePath)
{
    CollectionFileData data;
    if (LoadCollectionFile(collectionPath, &data) != CollectionFileError::None || data.databasePath.isEmpty())
        return false;
    const QString wanted = QFileInfo(databasePath).absoluteFilePath();
    if (QFileInfo(data.databasePath).absoluteFilePath() == wanted)
        return true;
    const QString suffix = QFileInfo(data.databasePath).suffix();
    const QFileInfo collection(collectionPath);
    return data.databasePath.contains(QLatin1Char('/')) && !suffix.isEmpty()
        && QFileInfo(collection.dir(), collection.completeBaseName() + QLatin1Char('.') + suffix).absoluteFilePath() == wanted;
}

}  // namespace

CKesDoc::CKesDoc() : m_mainSet(nullptr)
{
    static const bool hooked = (CCollectionDatabase::SetOpenCollectionCheck(IsCollectionOpen),
                                CCollectionDatabase::SetDatabaseOwnerCheck(CollectionOwnsDatabase), true);
    (void)hooked;
    RegisterSearchCommands();
    RegisterRecordCommands();
    RegisterCsvCommands();
    RegisterExchangeCommands();
    RegisterFileCommands();
    RegisterClipboardCommands();
    RegisterToolCommands();
    RegisterConversionCommands();
    RegisterRecordWindowCommands();
    RegisterPortfolioCommands();
}

CKesDoc::~CKesDoc()
{
    // Not closed through OnCloseDocument (a failed opening, or the program ends): nothing may
    // keep pointing at this document or at its connection.
    try {
        if (m_mainSet.IsOpen())
            m_mainSet.Close();
    } catch (...) {
    }
    m_mainSet.SetDatabase(nullptr);
    if (m_pMaster)
        DetachFromMaster();
    CloseOrDetachPortfolios(true);
    RemoveFromDocList();
}

// ---- names ---------------------------------------------------------------------------------------

void CKesDoc::SetPathName(const QString& path, bool addToRecentFiles)
{
    const QString title = GetTitle();
    // The framework names an opened document by the path it opened; a converted old
    // collection is its new collection file, which is what is saved.
    if (!m_strConvertedFrom.isEmpty() && path == m_strConvertedFrom) {
        Document::SetPathName(MakeLongPath(m_strConvertedTo), addToRecentFiles);
        SetTitle(title);
        return;
    }
    Document::SetPathName(MakeLongPath(path), addToRecentFiles);
    SetTitle(title);
}

QString CKesDoc::TitleFromPath(const QString& path)
{
    QString title = path;
    const qsizetype slash = title.lastIndexOf(QLatin1Char('/'));
    if (slash > 0)
        title = title.mid(slash + 1);
    const qsizetype dot = title.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        title = title.left(dot);
    return title;
}

bool CKesDoc::SplitPortfolioPath(const QString& path, QString* collectionPath, QString* portfolioName)
{
    // The marker ends the path: its last "(Portfolio " opens it and the path's last character
    // closes it. A folder named like a marker is part of the collection's path, and a
    // portfolio name comes back whole, whatever it holds.
    if (!path.endsWith(QLatin1Char(')')))
        return false;
    const qsizetype at = std::max(path.lastIndexOf(kPortfolioMarker), path.lastIndexOf(kPortfolioMarkerUpper));
    if (at <= 0 || path[at - 1] == QLatin1Char('/'))
        return false;  // no marker, or no collection file before it (a folder named like one)
    const qsizetype nameStart = at + kPortfolioMarker.size();
    *collectionPath = path.left(at);
    *portfolioName = path.mid(nameStart, path.size() - 1 - nameStart);
    return true;
}

QString CKesDoc::MakePortfolioPath(const QString& collectionPath, const QString& portfolioName)
{
    return collectionPath + kPortfolioMarker + portfolioName + QLatin1Char(')');
}

bool CKesDoc::IsPortfolioPath(const QString& path)
{
    QString collectionPath, portfolioName;
    return SplitPortfolioPath(path, &collectionPath, &portfolioName);
}

CCollectionDatabase* CKesDoc::GetRootDatabase()
{
    return &GetRootDocument()->m_db;
}

CKesDoc* CKesDoc::GetRootDocument()
{
    CKesDoc* doc = this;
    while (doc->m_pMaster)
        doc = doc->m_pMaster;
    return doc;
}

// ---- the collection file -------------------------------------------------------------------------

bool CKesDoc::Serialize(bool loading, const QString& path)
{
    m_strFileError.clear();
    if (!loading) {
        QString detail;
        const CollectionFileError e = SaveCollectionFile(path, MakeFileData(), &detail);
        if (e == CollectionFileError::None)
            return true;
        m_strFileError = detail.isEmpty() ? CollectionFileErrorText(e) : detail;
        return false;
    }
    CollectionFileData data;
    std::uint32_t version = 0;
    QString detail;
    const CollectionFileError e = LoadCollectionFile(path, &data, &version, &detail);
    if (e != CollectionFileError::None) {
        m_strFileError = CollectionFileErrorText(e);
        if (!detail.isEmpty())
            m_strFileError += QLatin1Char(' ') + detail;
        LogPrintf("Collection file %s refused: %s\n", qUtf8Printable(path), qUtf8Printable(m_strFileError));
        return false;
    }
    if (!IsSafeDatabasePath(data.databasePath)) {
        // The path would end up inside the connect string, where a ';' starts a new item.
        m_strFileError = QStringLiteral("The database path it names cannot be used.");
        LogPrintf("Collection file %s refused: database path with connect-string characters\n", qUtf8Printable(path));
        return false;
    }
    if (const QFileInfo db(data.databasePath); !data.databasePath.isEmpty() && db.exists() && !db.isFile() && !db.isDir()) {
        // A pipe or a device in the database's place would hold the driver waiting for ever.
        m_strFileError = QStringLiteral("The database it names is a pipe, a device or a socket, not a file.");
        LogPrintf("Collection file %s refused: its database is not a file\n", qUtf8Printable(path));
        return false;
    }
    m_bOldFileVersion = version == kOldestCollectionFileVersion;
    if (TakeFileData(data)) {
        LogPrintf("Collection file %s: unsafe items left out; the file is written again without them\n", qUtf8Printable(path));
        SetModifiedFlag();
    }
    return true;
}

bool CKesDoc::TakeFileData(const CollectionFileData& data)
{
    bool leftOut = false;
    m_db.m_strDataSource = data.dataSource;
    m_db.m_strDatabasePath = data.databasePath;
    QStringList dropped;
    m_db.m_strConnectAttributes = SafeConnectAttributes(data.connectAttributes, platform::odbc::installer::InstalledDrivers(), &dropped);
    if (!dropped.isEmpty()) {
        LogPrintf("Connect items not taken from the collection file: %s\n", qUtf8Printable(dropped.join(QStringLiteral(", "))));
        leftOut = true;
    }
    m_db.m_strDriver = data.driver;
    m_mainSet.m_strFilter = data.filter;
    if (!IsSafeFilterText(data.filter)) {
        LogPrintf("Stored filter not taken from the collection file: %s\n", qUtf8Printable(data.filter));
        m_mainSet.m_strFilter.clear();
        leftOut = true;
    }
    m_mainSet.m_strSort = data.sort;
    if (!IsSafeSortText(data.sort)) {
        LogPrintf("Stored sort not taken from the collection file: %s\n", qUtf8Printable(data.sort));
        m_mainSet.m_strSort.clear();
        leftOut = true;
    }
    m_db.m_bThumbTable = data.thumbTable;
    m_db.m_bLongTextTable = data.longTextTable;
    m_gridColumnOrder = data.columnOrder;
    m_gridColumnWidths = data.columnWidths;
    return leftOut;
}

CollectionFileData CKesDoc::MakeFileData() const
{
    // A portfolio document stores its collection's connection and grid layout.
    const CKesDoc* root = this;
    while (root->m_pMaster)
        root = root->m_pMaster;
    CollectionFileData data;
    data.dataSource = root->m_db.m_strDataSource;
    data.databasePath = root->m_db.m_strDatabasePath;
    data.connectAttributes = root->m_db.m_strConnectAttributes;
    data.driver = root->m_db.m_strDriver;
    data.filter = m_mainSet.m_strFilter;
    data.sort = m_mainSet.m_strSort;
    data.thumbTable = root->m_db.m_bThumbTable;
    data.longTextTable = root->m_db.m_bLongTextTable;
    data.columnOrder = root->m_gridColumnOrder;
    data.columnWidths = root->m_gridColumnWidths;
    return data;
}

// ---- opening and creating ----------------------------------------------------------------------

bool CKesDoc::OnNewDocument()
{
    if (!Document::OnNewDocument()) {
        SetModifiedFlag(false);
        return false;
    }
    return OpenListedDatabase(QString(), true);
}

bool CKesDoc::OnOpenDocument(const QString& path)
{
    WorkingFolderScope folder;
    if (IsPortfolioPath(path))
        return OpenPortfolio(path);

    const QFileInfo info(path);
    if (!info.exists()) {
        MessageBoxId(IDS_COLLECTION_FILE_STATUS, MB_OK | MB_ICONEXCLAMATION, path);
        return false;
    }
    if (info.isDir())
        return false;
    m_bReadOnly = false;
    if (!info.isWritable()) {
        m_bReadOnly = true;
        WarnReadOnly(path);
    }

    if (path.right(4).compare(QLatin1String(".col"), Qt::CaseInsensitive) == 0) {
        if (!Document::OnNewDocument())
            return false;
        QString converted = path;
        if (!ConvertOldCollection(converted)) {
            SetModifiedFlag(false);
            return false;
        }
        m_strConvertedFrom = path;
        m_strConvertedTo = converted;
        AppendToDocList();
        SetPathName(converted, true);
        return true;
    }

    Document::OnOpenDocument(path);
    if (!Serialize(true, path)) {
        MessageBoxId(IDS_COLLECTION_FILE_DAMAGED, MB_OK | MB_ICONSTOP, path, m_strFileError);
        SetModifiedFlag(false);
        return false;
    }
    if (m_bOldFileVersion)
        SetModifiedFlag();

    return OpenListedDatabase(path, false);
}

bool CKesDoc::OpenListedDatabase(const QString& collectionPath, bool create)
{
    bool ok = false;
    try {
        m_db.m_strCollectionPath = collectionPath;
        ok = OpenDatabase(create);
    } catch (const platform::odbc::Error& e) {
        QString text = LoadResourceString(create ? IDS_NEW_COLLECTION_DB_ERROR : IDS_OPEN_COLLECTION_DB_ERROR) + e.Message();
        if (!create && !m_db.m_strDataSource.isEmpty())
            text += FormatString(IDS_OPEN_COLLECTION_DATA_SOURCE, m_db.m_strDataSource);
        MessageBox(nullptr, text, QString(), MB_OK | MB_ICONSTOP);
        ok = false;
    } catch (...) {
        MessageBoxId(create ? IDS_NEW_COLLECTION_ERROR : IDS_OPEN_COLLECTION_ERROR, MB_OK | MB_ICONSTOP);
        ok = false;
    }
    if (!ok) {
        SetModifiedFlag(false);
        return false;
    }
    AppendToDocList();
    return true;
}

bool CKesDoc::OpenNewDatabase(const QString& collectionPath)
{
    m_db.m_strCollectionPath = collectionPath;
    return OpenDatabase(true);
}

int CKesDoc::GetDataSourceDriver(const QString& dataSource, QString& driver)
{
    auto& env = platform::odbc::Environment::Shared();
    if (!env.Handle())
        return -1;
    std::vector<platform::odbc::DataSourceInfo> sources;
    const bool listed = env.DataSources(&sources);
    for (const auto& s : sources) {
        if (s.name == dataSource) {
            driver = s.driver;
            return 0;
        }
    }
    return listed ? 100 : 1;
}

bool CKesDoc::OpenDatabase(bool create)
{
    CKesAppBase& app = KesApp();
    QString& name = m_db.m_strDataSource;
    if (name.isEmpty() && !app.m_strDefaultDSN.isEmpty()) {
        name = app.m_strDefaultDSN;
        SetModifiedFlag();
    }
    if (m_db.m_strConnectAttributes.isEmpty() && app.m_bEnableDSConfig) {
        m_db.m_strConnectAttributes = app.m_strDSConfig;
        if (!app.m_strDSConfig.isEmpty())
            SetModifiedFlag();
    }
    if (name.isEmpty())
        name = QLatin1String(kAccessDataSource);

    // Settle the data source: a valid name whose data source exists (made here for the stored
    // driver when it is missing), or the user's choice, until the chooser is cancelled.
    QString found;
    bool lookedUp = false;
    for (;;) {
        if (name.isEmpty()) {
            QString chosen;
            if (!ChooseDataSource(&chosen))
                return false;
            name = chosen;
            SetModifiedFlag();
        }
        if (!IsValidDataSourceName(name)) {
            MessageBoxId(IDS_DATA_SOURCE_INVALID, MB_OK | MB_ICONEXCLAMATION);
            name.clear();
            continue;
        }
        found.clear();
        const int rc = GetDataSourceDriver(name, found);
        if (rc == 100) {
            // Only an installed driver is written into a new data source: a driver named by a
            // path would be loaded as a library by whoever connects.
            const bool installed = platform::odbc::installer::InstalledDrivers().contains(m_db.m_strDriver);
            if (installed && ConfigDataSource(kAddDataSource, m_db.m_strDriver, QStringLiteral("DSN=") + name + QLatin1Char(';'))) {
                found = m_db.m_strDriver;
                break;
            }
            MessageBoxId(IDS_DATA_SOURCE_NOT_MADE, MB_OK | MB_ICONEXCLAMATION, name, m_db.m_strDriver);
            name.clear();
            continue;
        }
        if (rc != 0) {
            MessageBoxId(IDS_DATA_SOURCES_NOT_LISTED, MB_OK | MB_ICONSTOP);
            return false;
        }
        lookedUp = true;
        break;
    }
    if (lookedUp && !m_db.m_strDriver.isEmpty() && !found.isEmpty() && m_db.m_strDriver != found) {
        m_db.m_strDriver = found;
        SetModifiedFlag();
    }
    if (m_db.m_strDriver.isEmpty()) {
        if (found.isEmpty()) {
            MessageBoxId(IDS_DATA_SOURCE_INVALID, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        m_db.m_strDriver = found;
        SetModifiedFlag();
    }

    const QString before = m_db.m_strDataSource + m_db.m_strDatabasePath + m_db.m_strConnectAttributes;
    if (!(create ? m_db.CreateAndConnect() : m_db.Connect()))
        return false;
    if (m_db.m_strDataSource + m_db.m_strDatabasePath + m_db.m_strConnectAttributes != before)
        SetModifiedFlag();

    SetPathName(m_db.m_strCollectionPath, true);

    m_mainSet.SetDatabase(&m_db);
    m_mainSet.m_lPortfolioID = -1;
    if (!m_mainSet.Open(OpenType::Snapshot, kMainSetSql)) {
        LogPrintf("KesData not opened: %s\n", qUtf8Printable(m_mainSet.LastError()));
        MessageBoxId(IDS_TABLE_NOT_OPENED, MB_OK | MB_ICONSTOP, QStringLiteral("KesData"));
        return false;
    }
    if (CMainFrame* frame = theApp.GetMainFrame(); frame && !frame->IsProgressShown())
        frame->SetProgress(-1, m_mainSet.GetCount(), false);

    if ((IsModified() || create) && !OnSaveDocument(GetPathName()) && create)
        return false;

    SetTitle(TitleFromPath(GetPathName()));
    return true;
}

bool CKesDoc::OpenPortfolio(const QString& portfolioPath)
{
    QString collectionPath, portfolioName;
    if (!SplitPortfolioPath(portfolioPath, &collectionPath, &portfolioName)) {
        MessageBoxId(IDS_PORTFOLIO_NOT_FOUND, MB_OK | MB_ICONEXCLAMATION, portfolioPath, collectionPath);
        return false;
    }
    auto* master = dynamic_cast<CKesDoc*>(theApp.OpenDocumentFile(collectionPath));
    if (!master || master == this)
        return false;
    master = master->GetRootDocument();

    std::int32_t pid = -1;
    QString storedName;
    bool found = false;
    {
        CPortfolioSet portfolios(master->GetRootDatabase());
        if (!portfolios.Open(OpenType::Snapshot)) {
            MessageBoxId(IDS_PORTFOLIO_TABLE_NOT_OPENED, MB_OK | MB_ICONSTOP);
            return false;
        }
        for (; !portfolios.IsEOF(); portfolios.MoveNext()) {
            if (portfolios.m_PORTFOLIO.compare(portfolioName, Qt::CaseInsensitive) == 0) {
                pid = portfolios.m_PID;
                storedName = portfolios.m_PORTFOLIO;
                found = true;
                break;
            }
        }
    }
    if (!found) {
        MessageBoxId(IDS_PORTFOLIO_NOT_FOUND, MB_OK | MB_ICONEXCLAMATION, portfolioName, collectionPath);
        return false;
    }

    SetTitle(master->GetTitle() + QStringLiteral(" - ") + storedName);
    for (const CKesDoc* open : master->m_portfolioDocs)
        if (open->m_mainSet.m_lPortfolioID == pid)
            return false;
    m_mainSet.m_lPortfolioID = pid;
    m_mainSet.SetDatabase(master->GetRootDatabase());
    m_pMaster = master;
    if (!m_mainSet.Open(OpenType::Snapshot, kMainSetSql)) {
        LogPrintf("KesData of a portfolio not opened: %s\n", qUtf8Printable(m_mainSet.LastError()));
        MessageBoxId(IDS_TABLE_NOT_OPENED, MB_OK | MB_ICONSTOP, QStringLiteral("KesData"));
        m_pMaster = nullptr;
        m_mainSet.SetDatabase(nullptr);
        return false;
    }
    master->m_portfolioDocs.push_back(this);
    return true;
}

void CKesDoc::AppendToDocList()
{
    if (m_bListed)
        return;
    theApp.m_docList.push_back(this);
    m_bListed = true;
}

void CKesDoc::RemoveFromDocList()
{
    if (!m_bListed)
        return;
    theApp.m_docList.remove(this);
    m_bListed = false;
}

// ---- saving and closing ------------------------------------------------------------------------

bool CKesDoc::WarnReadOnly(const QString& path)
{
    if (!m_bReadOnlyWarned)
        MessageBoxId(IDS_COLLECTION_READ_ONLY, MB_OK | MB_ICONINFORMATION, path);
    m_bReadOnlyWarned = true;
    return false;
}

bool CKesDoc::OnSaveDocument(const QString& path)
{
    // A portfolio has no file of its own: what it stores belongs to its collection's file.
    if (m_pMaster) {
        CKesDoc* root = GetRootDocument();
        const bool ok = root->OnSaveDocument(root->GetPathName());
        if (ok)
            SetModifiedFlag(false);
        return ok;
    }
    m_bReadOnly = false;
    const QFileInfo info(path);
    if (info.exists() && !info.isWritable()) {
        m_bReadOnly = true;
        return WarnReadOnly(path);
    }
    if (!Serialize(false, path)) {
        LogPrintf("Collection file %s not written: %s\n", qUtf8Printable(path), qUtf8Printable(m_strFileError));
        MessageBoxId(IDS_COLLECTION_FILE_NOT_SAVED, MB_OK | MB_ICONEXCLAMATION, path, m_strFileError);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

void CKesDoc::SetDataSourceChooser(DataSourceChooser chooser)
{
    g_dataSourceChooser = std::move(chooser);
}

int CKesDoc::BusyRefusals()
{
    return g_nBusyRefusals;
}

void CKesDoc::ResetBusyRefusals()
{
    g_nBusyRefusals = 0;
}

bool CKesDoc::SaveModified()
{
    if (KesApp().IsBusy()) {
        // The running operation is asked to stop in any case; the first requests of a run go
        // no further.
        KesApp().m_bAbort = true;
        if (g_nBusyRefusals < KES_BUSY_CLOSE_REFUSALS) {
            ++g_nBusyRefusals;
            return false;
        }
    }
    // Edits in the record windows go first; one that cannot be kept keeps the document open.
    if (!SaveRecordWindows(nullptr))
        return false;
    // A failed save has told the user why; the document closes all the same, and its file
    // keeps its last good content.
    if (IsModified())
        OnSaveDocument(GetPathName());
    return true;
}

bool CKesDoc::CanCloseFrame(ChildFrame* frame)
{
    // A record window keeps its frame open while its edits cannot be saved.
    if (!KesApp().IsBusy() && !SaveRecordWindows(frame))
        return false;
    // The row report window keeps its settings and stops its preview first.
    if (auto* report = frame ? dynamic_cast<IReportWindow*>(frame->GetActiveView()) : nullptr)
        return report->SaveAndStopPreview();
    const bool ok = Document::CanCloseFrame(frame);
    if (KesApp().IsBusy())
        return false;
    return ok;
}

void CKesDoc::DetachFromMaster()
{
    CKesDoc* master = m_pMaster;
    try {
        if (m_mainSet.IsOpen())
            m_mainSet.Close();
    } catch (...) {
    }
    m_mainSet.m_lPortfolioID = -1;
    m_mainSet.SetDatabase(nullptr);
    m_pMaster = nullptr;
    if (master) {
        auto& list = master->m_portfolioDocs;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void CKesDoc::CloseOrDetachPortfolios(bool detachOnly)
{
    while (!m_portfolioDocs.empty()) {
        CKesDoc* portfolio = m_portfolioDocs.front();
        if (detachOnly)
            portfolio->DetachFromMaster();
        else
            portfolio->OnCloseDocument();
        // Whatever happened to it, it is no longer this collection's.
        if (!m_portfolioDocs.empty() && m_portfolioDocs.front() == portfolio) {
            portfolio->DetachFromMaster();
        }
    }
}

void CKesDoc::OnCloseDocument()
{
    if (IsClosing())
        return;
    // An operation may still be using this document, its record set or its connection (it
    // pumps messages between steps): it is asked to stop, and the close happens at the next
    // idle pass, when no operation is on the stack any more.
    if (KesApp().IsBusy()) {
        KesApp().m_bAbort = true;
        m_bClosePending = true;
        return;
    }
    m_bClosePending = false;
    // The record windows write what they hold while the connection is still there; a failure
    // was shown to the user.
    SaveRecordWindows(nullptr);
    {
        WorkingFolderScope folder;
        try {
            try {
                if (m_mainSet.IsOpen())
                    m_mainSet.Close();
            } catch (...) {
            }
            m_mainSet.SetDatabase(nullptr);
            if (!m_pMaster) {
                RemoveFromDocList();
                CloseOrDetachPortfolios(theApp.m_bClosing);
            } else {
                DetachFromMaster();
            }
            if (m_db.IsOpen())
                m_db.Close();
        } catch (...) {
        }
    }
    Document::OnCloseDocument();
}

// ---- idle ----------------------------------------------------------------------------------------

void CKesDoc::OnIdle()
{
    if (m_bClosePending) {
        if (!KesApp().IsBusy())
            OnCloseDocument();
        return;
    }
    if (IsClosing())
        return;
    CCollectionDatabase* db = GetRootDatabase();
    if (!db->IsOpen() || !db->m_bServerMode)
        return;
    const auto now = static_cast<std::uint32_t>(ChangeStampNow());
    if (now - m_dwLastChangeCheck <= KES_CHANGE_CHECK_INTERVAL)
        return;
    if (m_mainSet.IsOpen() && m_mainSet.CheckForChanges()) {
        CRangeHint hint(HINT_DATABASE_CHANGED, HINT_ALL, HINT_ALL);
        NotifyViews(nullptr, 0, &hint);
        theApp.ResetDriveTable();
        theApp.RefreshAllViews();
    }
    m_dwLastChangeCheck = static_cast<std::uint32_t>(ChangeStampNow());
}

// ---- update hints --------------------------------------------------------------------------------

bool CKesDoc::ReopenMainSet()
{
    try {
        if (m_mainSet.IsOpen())
            m_mainSet.Close();
    } catch (...) {
    }
    return m_mainSet.Open(OpenType::Snapshot);
}

bool CKesDoc::ProcessHint(View* pSender, CRangeHint* pHint)
{
    if (!pHint)
        return true;
    switch (pHint->kind) {
    case HINT_RECORD_CHANGED:
    case HINT_RECORD_THUMB_CHANGED: {
        // A change written through a related document's view: this document's snapshot still
        // holds the old values.
        auto* senderDoc = pSender ? dynamic_cast<CKesDoc*>(pSender->GetDocument()) : nullptr;
        if (senderDoc && senderDoc != this && (senderDoc == m_pMaster || senderDoc->m_pMaster == this))
            ReopenMainSet();
        if (pHint->kind == HINT_RECORD_THUMB_CHANGED) {
            DropCacheEntry(pHint->first);
        } else {
            RefreshCaptions(pHint->first);
            RefreshFileInfo(pHint->first);
        }
        break;
    }
    case HINT_CAPTION_FIELD_CHANGED:
        RefreshCaptions(HINT_ALL);
        break;
    case HINT_FILES_CHANGED:
        RefreshFileInfo(HINT_ALL);
        break;
    case HINT_DATABASE_CHANGED:
        DropCacheEntry(HINT_ALL);
        break;
    case HINT_DROP_BITMAPS: {
        // The portfolio documents get the hint themselves.
        for (ThumbCacheEntry& e : m_thumbCache)
            e.hBitmap = QImage();
        break;
    }
    case HINT_PORTFOLIO_CHANGED: {
        if (!m_pMaster)
            break;
        bool found = false;
        QString storedName;
        {
            CPortfolioSet portfolios(GetRootDatabase());
            if (!portfolios.Open(OpenType::Snapshot)) {
                MessageBoxId(IDS_PORTFOLIO_TABLE_NOT_OPENED, MB_OK | MB_ICONSTOP);
                break;
            }
            for (; !portfolios.IsEOF(); portfolios.MoveNext()) {
                if (portfolios.m_PID == m_mainSet.m_lPortfolioID) {
                    found = true;
                    storedName = portfolios.m_PORTFOLIO;
                    break;
                }
            }
        }
        if (!found) {
            // The portfolio is gone: its windows close, and with the last one the document.
            // Copies, since every close changes the lists.
            const std::vector<ChildFrame*> frames = Frames();
            for (ChildFrame* frame : frames)
                frame->close();
            if (!IsClosing())
                OnCloseDocument();
            return false;
        }
        SetPathName(MakePortfolioPath(m_pMaster->GetPathName(), storedName), true);
        break;
    }
    default:
        break;
    }
    return true;
}

void CKesDoc::NotifyViews(View* pSender, LPARAM lHint, CRangeHint* pHint)
{
    if (m_bNotifying)
        return;
    m_bNotifying = true;
    if (!ProcessHint(pSender, pHint))
        return;  // the document is going away; the flag stays set
    if (m_pMaster) {
        m_pMaster->NotifyViews(pSender, lHint, pHint);
    } else {
        // A copy: a portfolio document may close (and leave the list) while it takes the hint.
        const std::vector<CKesDoc*> portfolios = m_portfolioDocs;
        for (CKesDoc* portfolio : portfolios)
            if (std::find(m_portfolioDocs.begin(), m_portfolioDocs.end(), portfolio) != m_portfolioDocs.end())
                portfolio->NotifyViews(pSender, lHint, pHint);
    }
    UpdateAllViews(pSender, lHint, pHint);
    m_bNotifying = false;
}
