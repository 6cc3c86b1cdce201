/*
 * Carries the program from its first step to its exit: start-up, settings access, the file
 * commands, the message loop with its idle work, and shutdown. InitInstance depends on its order,
 * since the environment check opens the settings store and loads the language that the later steps
 * read, and the main window must exist before mounts are watched or collections opened. Run then
 * repeats the loop until a quit and hands over to ExitInstance, which saves the settings and takes
 * the window down. The main window's progress bar doubles as the shared busy mark: while it shows,
 * file commands, drops and idle clients are held back.
 */
#include "KesApp.h"

#include "AboutDlg.h"

#include "KesMessages.h"
#include "Log.h"
#include "MainFrm.h"
#include "SingleInstance.h"

#include "database/NewLayoutDlg.h"
#include "database/OperationProgress.h"
#include "document/KesDoc.h"
#include "media/IomegaDrives.h"
#include "output/RowRptFrame.h"
#include "output/RowRptView.h"
#include "views/FullFrame.h"
#include "views/FullView.h"
#include "views/GridFrame.h"
#include "views/GridView.h"
#include "views/KeywFrame.h"
#include "views/KeywordsView.h"
#include "views/RecFrame.h"
#include "views/RecView.h"
#include "views/ThumbFrame.h"
#include "views/ThumbView.h"

#include "platform/framework/Beep.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/Ids.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/Messages.h"
#include "platform/framework/ResourceManager.h"
#include "platform/framework/WaitCursor.h"
#include "platform/registry/Profile.h"
#include "platform/registry/Store.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <exception>
#include <vector>

using namespace platform::framework;
using platform::registry::Profile;
using platform::registry::Store;

// Defined ahead of the name constants below, so it is constructed before them: the constructor
// must not read them.
CKesApp theApp;

namespace {
const QString kSafeToOpen = QStringLiteral("SafeToOpen");
const QString kSafe = QStringLiteral("Safe");
const QString kOpenDatabases = QStringLiteral("OpenDatabases");
const QString kLocale = QStringLiteral("Locale");
const QString kLanguage = QStringLiteral("Language");
const QString kSettings = QStringLiteral("Settings");
const QString kCollectionsFolder = QStringLiteral("CollectionsFolder");
}  // namespace

// The clock starts at the first call, which therefore returns about 0. Use the difference between
// two ticks, not a tick by itself.
qint64 CKesApp::TickCount()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// The source is one choice shared by the whole process. Code that switches to the program's
// pictures has to switch back to the language afterwards, as InitInstance and LoadLanguageDll do,
// or later lookups of dialogs and strings go to the wrong source.
void UseProgramResources()
{
    ResourceManager::Instance().UseSource(ResourceSource::Program);
}

void UseLanguageResources()
{
    ResourceManager::Instance().UseSource(ResourceSource::Language);
}

QString LoadKesString(unsigned id)
{
    return ResourceManager::Instance().String(id);
}

CKesApp::CKesApp()
{
    // Holds until CheckEnvironment computes the real text, and has the same shape: "0, 4, 0, 0"
    // gives "04.00", whose leading 0 turns into a blank.
    m_strProductVersion = QStringLiteral(" 4.00");
    OnCommand(ID_REFRESH_VOLUMES, [this] { OnRefreshVolumes(); });
    OnCommand(ID_PRINT_OPTIONS, [this] { OnPrintOptions(); });
    // The state is worked out when the item is updated, not here, so each update follows the
    // progress bar as it is then.
    OnUpdateCommand(ID_PRINT_OPTIONS, [this](CmdUI& ui) { ui.Enable(!IsBusy()); });
    OnCommand(ID_PREFERENCES, [this] { OnPreferences(); });
    OnUpdateCommand(ID_PREFERENCES, [this](CmdUI& ui) { ui.Enable(!IsBusy()); });
    OnCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    OnCommand(ID_LANGUAGE, [this] { OnLanguage(); });
    OnCommand(ID_PCD_OPTIONS, [this] { OnPhotoCdOptions(); });
    OnUpdateCommand(ID_PCD_OPTIONS, [this](CmdUI& ui) { ui.Enable(!IsBusy()); });
    // Iomega default drive: only while such a drive is known, which needs its library.
    OnCommand(ID_IOMEGA_DRIVE, [] {});
    OnUpdateCommand(ID_IOMEGA_DRIVE, [](CmdUI& ui) { ui.Enable(IomegaDrives().GetDriveCount() > 0); });
    // The framework carries out File New, Open and Close; they are offered only while idle.
    for (unsigned id : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_CLOSE})
        OnUpdateCommand(id, [this](CmdUI& ui) { ui.Enable(!IsBusy()); });
}

CKesApp::~CKesApp() = default;

// Null before the main window is set, after ExitInstance has deleted it, and when the window is of
// another type; callers have to test for it.
CMainFrame* CKesApp::GetMainFrame() const
{
    return dynamic_cast<CMainFrame*>(m_pMainWnd);
}

// ---- settings store -------------------------------------------------------------------------

QString CKesApp::UserStorePath()
{
    // An unset variable and an empty one are treated alike. With "/cfg" the store lies below
    // "/cfg/", otherwise below ".config" in the home folder.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/Corvanta/Kestrela 4/registry.conf");
}

QString CKesApp::PrivateProfilePath()
{
    return QFileInfo(UserStorePath()).absolutePath() + QStringLiteral("/profile.conf");
}

QString CKesApp::MachineStorePath()
{
    // OpenProgramKeys takes the presence of this store as the sign that the program is installed,
    // so moving it makes start-up end with the not-installed box.
    return ResourceManager::Instance().ResourceFolder() + QStringLiteral("/machine.conf");
}

// Without a profile, that is before OpenProgramKeys has run or when it made no user key, reads
// give the caller's default and the write functions below return false. Code that must know
// whether a value was kept has to look at that result.
int CKesApp::GetProfileInt(const QString& section, const QString& entry, int def) const
{
    return m_profile ? m_profile->GetInt(section, entry, def) : def;
}

QString CKesApp::GetProfileString(const QString& section, const QString& entry, const QString& def) const
{
    return m_profile ? m_profile->GetString(section, entry, def) : def;
}

bool CKesApp::WriteProfileInt(const QString& section, const QString& entry, int value)
{
    return m_profile && m_profile->WriteInt(section, entry, value);
}

bool CKesApp::WriteProfileString(const QString& section, const QString& entry, const QString& value)
{
    return m_profile && m_profile->WriteString(section, entry, value);
}

bool CKesApp::DeleteProfileKey(const QString& section)
{
    return m_profile && m_profile->DeleteKey(section);
}

// ---- start-up -------------------------------------------------------------------------------

bool CKesApp::InitInstance()
{
    // Comes before any setting is read or written, so that a second copy leaves without touching
    // the store the running copy holds.
    if (HandOffToRunningInstance())
        return false;

    // The switch has to be the whole command line, apart from outer blanks and letter case; with a
    // file name beside it this is an ordinary start.
    const bool firstRun = m_strCmdLine.trimmed().compare(QStringLiteral("-FirstRunAfterSetup"), Qt::CaseInsensitive) == 0;
    if (!CheckEnvironment(firstRun))
        return false;

    // Needs the language bundle that CheckEnvironment loaded; the fixed title steps in when the
    // bundle lacks the string.
    m_strAppTitle = LoadKesString(AFX_IDS_APP_TITLE);
    if (m_strAppTitle.isEmpty())
        m_strAppTitle = QStringLiteral("Kestrela 4");
    SetMessageBoxCaption(m_strAppTitle);

    // Leaves before the clean-exit mark is touched and before a window is made: this run only
    // passes the setup language on.
    if (firstRun) {
        WriteSetupLanguage();
        return false;
    }

    // Clean-exit guard: the collections of the last run are re-opened only when it ended
    // normally; this run counts as unfinished until the main window closes normally.
    m_bPreviousRunSafe =
        GetProfileString(kSafeToOpen, kSafe, QStringLiteral("No")).compare(QStringLiteral("Yes"), Qt::CaseInsensitive) == 0;
    // Must follow the read above, which would otherwise always find "No". A store without the mark
    // also counts as unsafe.
    WriteProfileString(kSafeToOpen, kSafe, QStringLiteral("No"));

    if (!FindTempFolder())
        return false;

    SetDefaultSettings();
    LoadSettings();
    // The colour scheme follows the "DarkBackground" setting, so the settings have to be loaded by
    // now.
    SetColors();

    m_cfKeywords = QStringLiteral("application/x-KES_KEYWORDS");
    m_cfRecord = QStringLiteral("application/x-KES_RECORD");

    // The shared pictures belong to the program's own resources, while menus, dialogs and strings
    // come from the language bundle, hence the switch there and back around the loading.
    UseProgramResources();
    LoadSharedResources();
    UseLanguageResources();

    RegisterDocTemplates();

    auto* frame = new CMainFrame;
    if (!frame->LoadFrame(IDR_MAINFRAME) || !frame->OnCreate()) {
        // m_pMainWnd is not set yet, so ExitInstance would not find this frame to delete.
        delete frame;
        return false;
    }
    m_pMainWnd = frame;
    frame->InitialShowWindow(m_nCmdShow);
    WatchMounts();

    // Long database operations show their progress in the main window's status bar; new
    // collections get the layout dialogs.
    SetOperationProgressHandler([](long current, long total, bool show, const QString& text) {
        // Looked up at each call instead of capturing the frame, so a report without a main window
        // is dropped.
        if (CMainFrame* main = theApp.GetMainFrame())
            main->SetProgress(current, total, show, text);
    });
    InstallLayoutChooser(m_profile.get());

    // Iomega drives: their library does not exist here, so the scan finds none and the
    // default-drive question, which only offers found drives, ends unanswered.
    try {
        SetIomegaFolderHooks({{}, [this] { ResetDriveTable(); }, {}});
        IomegaDrives().ScanDrives();
        if (IomegaDrives().GetDriveCount() == 0)
            ApplyIomegaDriveChoice(-1, m_bDontAskioMegaDefDrive);
    } catch (const std::exception&) {
        // a failure of the drive scan never stops start-up
    }

    bool noReopen = false;
    QStringList paths = ParseCommandLine(noReopen);
    ShowStartupWindow(!m_strCmdLine.trimmed().isEmpty());
    m_dwStartupTick = TickCount();
    if (!noReopen && m_bPreviousRunSafe) {
        // Remembered collections come after those from the command line, and one already in the
        // list is not added again. An empty entry is passed over without ending the loop, so DB0
        // and DB2 are both found when DB1 is missing.
        for (int i = 0; i < KES_MAX_REOPEN; ++i) {
            const QString path = GetProfileString(kOpenDatabases, QStringLiteral("DB%1").arg(i));
            if (!path.isEmpty())
                AddUniquePath(paths, path);
        }
    }
    // A copy, because ResolveVolumePath rewrites the path. When the volume is not mounted it
    // returns false with the path emptied, and that collection is skipped without a message.
    for (QString path : paths) {
        if (ResolveVolumePath(path) && !path.isEmpty())
            OpenDocumentFile(path);
    }

    frame->OnUpdateFrameTitle();
    return true;
}

// The loader returns the number of the bundle it really loaded, or a negative value for none. If 3
// is asked for and 0 comes back, m_nLanguage becomes 0; on failure it keeps the number asked for
// and m_hLanguageDll is false. The language source becomes current in both cases.
bool CKesApp::LoadLanguageDll(int language)
{
    UseProgramResources();
    const int loaded = ResourceManager::Instance().LoadLanguageBundle(language);
    m_hLanguageDll = loaded >= 0;
    m_nLanguage = m_hLanguageDll ? loaded : language;
    UseLanguageResources();
    return m_hLanguageDll;
}

void CKesApp::WriteSetupLanguage()
{
    // The installation leaves the language chosen during setup under the machine root; the
    // first run copies it to the user's settings.
    if (!m_hMachineKey)
        return;
    // When setup stored no number, the user's own setting stays as it is.
    if (const auto chosen = m_hMachineKey->GetNumber({kLocale}, kLanguage))
        WriteProfileInt(kLocale, kLanguage, static_cast<int>(*chosen));
}

// AddDocTemplate takes ownership of each template; the members keep plain pointers for finding a
// template later and must not be deleted.
void CKesApp::RegisterDocTemplates()
{
    // The six collection window templates are registered here, in the order 13, 11, 7, 14,
    // 12, 31, as their views join the program.
    m_pThumbTemplate = AddDocTemplate(std::make_unique<DocTemplate>(
        13, [] { return new CKesDoc; }, [] { return new CThumbFrame; }, [] { return new CThumbView; }));
    m_pGridTemplate = AddDocTemplate(std::make_unique<DocTemplate>(
        GRID_TEMPLATE_ID, [] { return new CKesDoc; }, [] { return new CGridFrame; }, [] { return new CGridView; }));
    m_pInfoSheetTemplate = AddDocTemplate(std::make_unique<DocTemplate>(
        INFOSHEET_TEMPLATE_ID, [] { return new CKesDoc; }, [] { return new CRecFrame; }, [] { return new CRecView; }));
    m_pKeywordsTemplate = AddDocTemplate(std::make_unique<DocTemplate>(
        KEYWORDS_TEMPLATE_ID, [] { return new CKesDoc; }, [] { return new CKeywFrame; }, [] { return new CKeywordsView; }));
    m_pFullTemplate = AddDocTemplate(std::make_unique<DocTemplate>(
        FULL_TEMPLATE_ID, [] { return new CKesDoc; }, [] { return new CFullFrame; }, [] { return new CFullView; }));
    m_pRowReportTemplate = AddDocTemplate(std::make_unique<DocTemplate>(
        ROW_REPORT_TEMPLATE_ID, [] { return new CKesDoc; }, [] { return new CRowRptFrame; }, [] { return new CRowRptView; }));
}

// ---- file commands and the collections folder ----------------------------------------------

void CKesApp::OnFileNew()
{
    RunFileCommand(false);
}

void CKesApp::OnFileOpen()
{
    RunFileCommand(true);
}

void CKesApp::RunFileCommand(bool open)
{
    // A tool-bar button can still be clicked during an operation: its state is updated only
    // at idle time.
    if (IsBusy()) {
        Beep();
        return;
    }
    const QString current = QDir::currentPath();
    // Exactly one more document afterwards means the command opened or made a collection. With 2
    // open before, 3 stores the new folder, while 2 after a cancelled dialog leaves the stored one
    // alone.
    const std::size_t before = m_docList.size();
    GoToCollectionsFolder();
    if (open)
        Application::OnFileOpen();
    else
        Application::OnFileNew();
    if (m_docList.size() == before + 1)
        RememberCollectionsFolder();
    // The dialogs needed the collections folder as current folder; the rest of the program gets
    // its own back, whether or not something was opened.
    SetCurrentDir(current);
}

void CKesApp::GoToCollectionsFolder()
{
    // A stored folder settles the matter even when it cannot be entered: the current folder then
    // stays, and the candidates below are tried only when nothing is stored.
    const QString stored = GetProfileString(kSettings, kCollectionsFolder);
    if (!stored.isEmpty()) {
        SetCurrentDir(stored);
        return;
    }
    const QString candidates[] = {QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath()};
    for (const QString& folder : candidates) {
        if (QFileInfo(folder).isDir() && SetCurrentDir(folder))
            return;
    }
}

void CKesApp::RememberCollectionsFolder()
{
    if (m_docList.empty())
        return;
    // The list is in opening order, so its last entry is the collection the command has just
    // added.
    const QString folder = CollectionsFolderOf(m_docList.back()->GetPathName());
    if (!folder.isEmpty())
        WriteProfileString(kSettings, kCollectionsFolder, folder);
}

QString CKesApp::CollectionsFolderOf(const QString& path)
{
    // "/data/pets.kes" has its last slash at 5 and gives "/data". For "/pets.kes" the slash is at
    // 0, where left(0) would be empty, so "/" is returned outright. A bare "pets.kes" gives an
    // empty text, which RememberCollectionsFolder does not store.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// ---- message loop, idle and pump ------------------------------------------------------------

int CKesApp::Run()
{
    // Without a main window nothing would ever end the loop, so the quit is posted in advance and
    // the exit steps still run.
    if (!m_pMainWnd)
        PostQuitMessage(0);
    bool reported = false;
    for (;;) {
        if (RunMessageLoop() == LoopEnd::Quit)
            break;
        if (reported)
            break;  // a second exception ends the loop at once
        // The first escaped exception is logged and the loop entered once more, only to take the
        // quit posted below. The waiting messages are dropped before that, so that they do not run
        // in a state the exception may have left half changed.
        reported = true;
        LogEscapedException(EscapedException());
        ClearEscapedException();
        DiscardWaitingMessages();
        PostQuitMessage(0);
    }
    if (reported)
        MessageBox(nullptr, LoadKesString(IDS_UNEXPECTED_ERROR), LoadKesString(IDS_UNEXPECTED_ERROR_CAPTION), MB_OK);
    return ExitInstance();
}

void CKesApp::LogEscapedException(std::exception_ptr e)
{
    // Rethrowing is the way to learn the type of a stored exception. A null pointer logs nothing,
    // and the text is cut to 1023 characters.
    try {
        if (e)
            std::rethrow_exception(e);
    } catch (const std::exception& x) {
        LogPrintf("Exception: %s\n", QString::fromUtf8(x.what()).left(1023).toUtf8().constData());
    } catch (...) {
        LogPrintf("Exception: Non MFC exception\n");
    }
}

bool CKesApp::OnIdle(long count)
{
    // True asks for another idle call. Handed-over files and the start-up window are looked after
    // even under a modal dialog, the collections only on the first call of an idle period, and the
    // idle clients last, once the framework has no more work of its own.
    OpenRequestedFiles();
    if (count == 0) {
        for (Document* doc : OpenDocuments())
            if (auto* collection = dynamic_cast<CKesDoc*>(doc))
                collection->OnIdle();
    }
    CheckStartupWindow();
    if (m_nModalDepth > 0)
        return Application::OnIdle(count);
    if (Application::OnIdle(count))
        return true;
    // Cleared just before the clients run, so that only a request made during their turn leads to
    // another round.
    m_bMoreIdle = false;
    if (!IsBusy())
        RunIdleClients(count);
    return m_bMoreIdle;
}

void CKesApp::RunIdleClients(long count)
{
    // A snapshot: a client may leave the list, or destroy another client, during its message.
    std::vector<QPointer<QWidget>> clients(m_idleClients.begin(), m_idleClients.end());
    // Two checks for two cases: the QPointer is null once a client has been destroyed, and the
    // search below catches one that still exists but has left the list.
    for (const QPointer<QWidget>& client : clients) {
        if (!client)
            continue;
        if (std::find(m_idleClients.begin(), m_idleClients.end(), client.data()) == m_idleClients.end())
            continue;
        SendMessage(client.data(), WM_KES_IDLE_UPDATE, 0, static_cast<LPARAM>(count));
    }
}

bool CKesApp::PreTranslateMessage(QObject* receiver, QEvent* event)
{
    // True means the event has been dealt with and goes no further; the framework's own handling
    // therefore comes before the splash and the main window.
    if (Application::PreTranslateMessage(receiver, event))
        return true;
    // The splash window closes on the first key or click, which still goes where it was sent.
    if (m_pStartupWnd && m_pStartupWnd->IsSplashMode()) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress:
            CloseStartupWindow();
            // Paints at once instead of queueing, so the area the splash covered is redrawn before
            // the key or click is carried out.
            if (m_pMainWnd)
                m_pMainWnd->repaint();
            break;
        default:
            break;
        }
    }
    // The scanner session sees every event first.
    CMainFrame* frame = GetMainFrame();
    return frame && frame->PreTranslateMessage(receiver, event);
}

bool CKesApp::PumpMessages()
{
    // An abort is reported by one call only, which clears the mark and pumps nothing; the next
    // call handles messages again.
    if (m_bAbort) {
        m_bAbort = false;
        return true;
    }
    const bool cancel = PumpWaitingMessages();
    WaitCursor::Restore();
    return cancel;
}

bool CKesApp::IsBusy() const
{
    // An operation that shows no progress bar does not count as busy, and neither does the time
    // before the main window exists.
    const CMainFrame* frame = GetMainFrame();
    return frame && frame->IsProgressShown();
}

bool CKesApp::AcceptFileDrop(const QStringList& paths)
{
    // Tested before the empty list, so even an empty drop beeps while an operation runs. The paths
    // are not opened here; true only lets the caller go on.
    if (IsBusy()) {
        platform::framework::Beep();
        return false;
    }
    if (paths.isEmpty())
        return false;
    if (m_pMainWnd) {
        m_pMainWnd->raise();
        m_pMainWnd->activateWindow();
    }
    return true;
}

void CKesApp::AddIdleClient(QWidget* client)
{
    // The list holds plain pointers and RunIdleClients makes a QPointer from each, so a window
    // must be taken off the list before it is destroyed. Null and repeated entries are ignored.
    if (client && std::find(m_idleClients.begin(), m_idleClients.end(), client) == m_idleClients.end())
        m_idleClients.push_back(client);
}

void CKesApp::RemoveIdleClient(QWidget* client)
{
    m_idleClients.remove(client);
}

// ---- exit -----------------------------------------------------------------------------------

int CKesApp::ExitInstance()
{
    RestoreWorkingDir();
    // A start that ended before the settings were loaded has only initial values, which would
    // overwrite the user's stored ones.
    if (m_bSettingsLoaded)
        SaveSettings();
    delete m_pMainWnd;
    // From here on GetMainFrame returns null and IsBusy false, so late callers do not reach the
    // deleted window.
    m_pMainWnd = nullptr;
    // Gives up the settings store, so it has to follow SaveSettings: another copy may take the
    // store over from this point.
    StopInstanceServer();
    return Application::ExitInstance();
}
