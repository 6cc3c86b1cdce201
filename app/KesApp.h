#pragma once

#include "KesAppBase.h"
#include "MountTable.h"

#include "platform/framework/Application.h"

#include <QBrush>
#include <QColor>
#include <QCursor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>

class QLockFile;
class QPalette;
class QWidget;
class CMainFrame;
class CKesDoc;
class CAboutDlg;
class CInstanceServer;
class CMountWatcher;

namespace platform::framework {
class DocTemplate;
class View;
class Document;
}  // namespace platform::framework
namespace platform::registry {
class Profile;
class Store;
}  // namespace platform::registry

// Product key of the settings store and its shell sections.
inline constexpr const char* KES_PRODUCT_KEY = "SOFTWARE\\Corvanta\\Kestrela 4";

// String ids the application object uses.
inline constexpr unsigned IDS_NOT_INSTALLED = 150;
inline constexpr unsigned IDS_UNEXPECTED_ERROR = 30299;
inline constexpr unsigned IDS_UNEXPECTED_ERROR_CAPTION = 30300;
inline constexpr unsigned IDS_NO_WORKING_FOLDER = 30439;

// Resource id of the main window (menu, accelerators).
inline constexpr unsigned IDR_MAINFRAME = 1;

// Command ids the application object handles.
inline constexpr unsigned ID_REFRESH_VOLUMES = 27807;
inline constexpr unsigned ID_IOMEGA_DRIVE = 27860;
inline constexpr unsigned ID_PRINT_OPTIONS = 27822;
inline constexpr unsigned ID_PREFERENCES = 27801;
inline constexpr unsigned ID_LANGUAGE = 27981;

// At most this many open collections are remembered for the next start.
inline constexpr int KES_MAX_REOPEN = 16;

// The program's application object, `theApp`: start-up, the message loop with its idle
// protocol and message pump, exit, and the members every part of the program reads.
class CKesApp : public platform::framework::Application, public CKesAppBase {
public:
    CKesApp();
    ~CKesApp() override;

    bool InitInstance() override;
    int Run() override;
    int ExitInstance() override;
    bool OnIdle(long count) override;
    bool PreTranslateMessage(QObject* receiver, QEvent* event) override;

    bool PumpMessages() override;
    // True while the main window shows its progress bar (a long operation runs).
    bool IsBusy() const override;
    // The start of taking files dropped from outside: false when there is nothing to do now
    // (none dropped, or busy: a beep), else true with the main window brought to the front.
    bool AcceptFileDrop(const QStringList& paths);
    void AddIdleClient(QWidget* client);
    void RemoveIdleClient(QWidget* client);
    // Reuses an open record window of the list for record `id` of the collection document
    // `doc` (KesAppRecordWindows.cpp). Only windows of that collection or its portfolios are
    // taken: with "MultiRecords" on the one showing that record, with it off the first one,
    // which is told to switch with HINT_SHOW_RECORD. False when none fits.
    bool ShowRecordInView(CKesDoc* doc, std::int32_t id, const std::list<QWidget*>& windows,
                          const std::function<std::int32_t(QWidget*)>& windowRecord);

    // ---- start-up pieces -----------------------------------------------------------------
    // True when another copy runs: it was handed this copy's files, and this copy must quit.
    bool HandOffToRunningInstance();
    // True when another copy runs; it was asked to come to the front.
    bool BringRunningInstanceToFront();
    // True once this copy holds its settings store (it listens for the others).
    bool IsTheRunningCopy() const;
    bool CheckEnvironment(bool firstRun);
    bool OpenProgramKeys(const QString& keyPath, bool createUserKeyAnyway);
    void WriteSetupLanguage();
    bool LoadLanguageDll(int language);
    void SetDefaultSettings();
    void LoadSettings();
    void SaveSettings();
    // Hands the settings the image object reads to the media layer (after loading them and
    // whenever the preferences change).
    void ApplyMediaSettings();
    void SetColors();
    void LoadSharedResources();
    void RegisterDocTemplates();
    // Collections named on the command line, in order; sets noReopen when "/o" was given.
    QStringList ParseCommandLine(bool& noReopen) const;
    // The same over a raw command line (the arguments after the program name).
    static QStringList ParseCommandLine(const QString& cmdLine, bool& noReopen);
    // Appends the full form of a path unless the list already holds that exact text.
    static void AddUniquePath(QStringList& list, const QString& path);
    // The running copy's side of a hand-off: brings the main window to the front and opens
    // the file; while an operation runs or a modal dialog is up, the file waits until idle
    // time. An empty path only brings the window to the front.
    void OnOpenRequest(const QString& path);
    // Starts listening for other copies; the copy that holds the settings store does so first
    // thing (HandOffToRunningInstance).
    bool StartInstanceServer();
    // Stops listening and gives the settings store up (at exit).
    void StopInstanceServer();

    // ---- file commands and the collections folder ----------------------------------------
    // File New and File Open (57600, 57601): a beep and nothing more while busy; otherwise the
    // dialogs start in the collections folder, and a collection opened or made by the command
    // becomes the collections folder.
    void OnFileNew() override;
    void OnFileOpen() override;
    // Makes "Settings"\"CollectionsFolder" current; without one, the user's documents folder,
    // else the home folder. Errors are ignored.
    void GoToCollectionsFolder();
    // Stores the folder of the collection opened last as "CollectionsFolder".
    void RememberCollectionsFolder();
    // The folder of a collection file's path ("/" for one in the root); empty without one.
    static QString CollectionsFolderOf(const QString& path);

    // ---- volumes, drives and folders -----------------------------------------------------
    // The drive table: the mounted file systems, read when first needed after a reset. A
    // drive is known by its volume name (label, else UUID, else a network share's name).
    const MountList& DriveTable();
    void ResetDriveTable();  // every volume is looked up again when next needed
    // Where the mount table comes from; empty: the kernel's. Resets the drive table.
    void SetMountTableSource(MountTableSource source);
    // The volume name of the file system that holds an absolute path; empty for other
    // paths and for file systems without a readable volume.
    QString& GetDriveVolumeName(QString& out, const QString& path);
    // Re-roots a stored path onto the mount point where its volume is found now, keeping the
    // whole path below the volume's old mount point (found or not). Without a volume name (and
    // outside the "//localhost/VOLUME/..." and "VOLUME:folder:file" forms) the path stays as
    // it is. False when a volume is wanted that no mounted file system
    // carries: the path is then emptied, so the file counts as missing and no same-named
    // file on another disk is taken for it. The document is not used.
    bool ResolveVolumePath(QString& path, const QString& volumeName = QString(),
                           platform::framework::Document* doc = nullptr);
    // Tells every open collection that the availability of files changed.
    void RefreshAllViews();
    void OnRefreshVolumes();  // command 27807: ResetDriveTable, then RefreshAllViews
    void OnMountsChanged();   // a file system was mounted or unmounted
    // Command 27822: the print options dialog over the stored print choices; not while busy.
    void OnPrintOptions();
    // Command 27845: the Photo CD options over "PCD Ask Always", "PCD Page" and "PCD Color";
    // OK changes the members and hands them to the media layer; not while busy.
    void OnPhotoCdOptions();
    void WatchMounts();       // starts noticing mounts; call once the main window exists

    // ---- preferences, welcome window and language (KesAppWelcome.cpp) --------------------
    // Command 27801: the preferences sheet; after OK (or Cancel once the defaults were
    // restored) repaints and reloads what the changes affect. Not while busy.
    void OnPreferences();
    // Command 57664: the About window, modal; "ShowWelcome" follows its check box.
    void OnAppAbout();
    // Command 27981: the language of the next start. A bundle that cannot be loaded is
    // reported and not chosen.
    void OnLanguage();
    // Start-up: the welcome window (or, with "ShowWelcome" 0, the splash), modeless over the
    // main window, unless the program was given a command line or its window is minimised.
    void ShowStartupWindow(bool filesNamed);
    // Idle time: closes the start-up window when its time is up or a welcome choice was made
    // (and carries the choice out). True when it closed the window.
    bool CheckStartupWindow();
    // Closes the start-up window now: "ShowWelcome" from its check box, then destroyed.
    void CloseStartupWindow();
    // A welcome choice: 1 the sample collection, 2 the read-me file, 3 the web page. False
    // (reported) when it could not be carried out.
    bool RunWelcomeChoice(int choice);
    // Where the welcome choices find the sample collection and the read-me file.
    static QString SampleCollectionPath();
    static QString ReadMePath();
    // Writes the open-collection list "OpenDatabases" and the clean-exit mark.
    void SaveOpenCollections();
    // Finds the working folder among the temporary folders (message 30439 when none is
    // writable); the current folder is left as it was.
    bool FindTempFolder();
    bool FindTempFolder(const QStringList& candidates);
    // The current folder back to the working folder (after a dialog changed it).
    void RestoreWorkingDir();
    void ResetWorkingDir();  // the same, for the database layer

    // ---- settings store ------------------------------------------------------------------
    int GetProfileInt(const QString& section, const QString& entry, int def) const;
    QString GetProfileString(const QString& section, const QString& entry, const QString& def = QString()) const;
    bool WriteProfileInt(const QString& section, const QString& entry, int value);
    bool WriteProfileString(const QString& section, const QString& entry, const QString& value);
    bool DeleteProfileKey(const QString& section);
    // Folders of the two roots of the store.
    static QString UserStorePath();
    static QString PrivateProfilePath();  // the framework's own profile, beside the user's settings
    static QString MachineStorePath();

    CMainFrame* GetMainFrame() const;
    // Milliseconds since the process started: the clock of start-up and idle timing.
    static qint64 TickCount();
    // Print preview of a view in its own window; false without a main window or a frame for
    // the view, or when the view refused. `remaximize` tells the view whether its frame was
    // maximised; it is set before the preview starts, since the view's end of the preview
    // comes before this returns, and cleared when no preview ran.
    bool RunPrintPreview(platform::framework::View* view, bool& remaximize);
    // The view's end of that preview: maximises its frame again when `remaximize` says so,
    // and clears it.
    static void RemaximizeAfterPreview(platform::framework::View* view, bool& remaximize);

    // ---- display resources ---------------------------------------------------------------
    // SetColors fills the colours and brushes (again whenever "DarkBackground" changes);
    // LoadSharedResources makes the fonts and loads the shared pictures once. All stay until
    // exit. Colours are those of the dark or the light scheme; the grey table and the frame
    // colour also depend on the colour depth class.

    // Control kinds of ApplyCtlColors.
    enum CtlColorKind { CTLCOLOR_MSGBOX, CTLCOLOR_EDIT, CTLCOLOR_LISTBOX, CTLCOLOR_BTN, CTLCOLOR_DLG, CTLCOLOR_SCROLLBAR, CTLCOLOR_STATIC };

    // The display class of the primary screen: 4, 8, 16, 24, -1 above 32 bits, -2 no screen.
    static int GetColorDepthClass();
    static int ColorDepthClass(int bitsPerPixel);  // the class of a depth (0 counts as 24)
    // m_fontUI for a large client area, else one of the small fonts (heights 11 down to 7).
    QFont* GetFontForSize(int width, int height);
    int GetThumbCellWidth() const;   // a thumbnail grid cell: "ThumbSize" + 14
    int GetThumbCellHeight() const;  // "ThumbSize" + 12, plus 30 with captions
    // Colours of one control of a dark form view: sets the text and background roles of
    // `dc` and returns the brush to fill with; Qt::NoBrush leaves the system colours.
    // `ids`: buttons keeping the system colours besides OK, Cancel, Yes and No, ended by a
    // value of 0 or less (or null).
    QBrush ApplyCtlColors(QPalette& dc, const QWidget* control, int kind, const int* ids = nullptr) const;
    // Applies ApplyCtlColors to a form and every control in it, by each widget's kind.
    void ApplyCtlColorsToChildren(QWidget* form, const int* ids = nullptr) const;
    // The shared pictures by resource id; a null picture or cursor for an id not shared.
    const QPixmap& GetSharedBitmap(unsigned id) const;
    const QIcon& GetSharedIcon(unsigned id) const;
    const QCursor& GetSharedCursor(unsigned id) const;

    int m_nColorDepth = 24;                // GetColorDepthClass at the last SetColors
    QColor m_crGrey[8];                    // grey table, light to dark (entry 7: the form grey)
    QColor m_crText;                       // scheme text: white (dark) or black (light)
    QColor m_crBackground;                 // scheme background: 0x7F7F7F (dark) or 0xC0C0C0
    QColor m_crFrame;                      // frame colour: grey 5, black below 16 bits
    QBrush m_brFrame;                      // of m_crFrame
    QBrush m_brGrey2;                      // of grey entry 2
    QBrush m_brGrey3;                      // of grey entry 3
    QBrush m_brGrey6;                      // of grey entry 6
    QFont m_fontUI;                        // the user-interface font, face "Arial"
    QFont m_fontUI7, m_fontUI8, m_fontUI9, m_fontUI10, m_fontUI11;  // by character height
    std::map<unsigned, QPixmap> m_bitmaps;  // shared bitmaps by id
    std::map<unsigned, QIcon> m_icons;      // shared icons by id
    std::map<unsigned, QCursor> m_cursors;  // shared cursors by id

    // ---- members read everywhere ---------------------------------------------------------
    platform::framework::DocTemplate* m_pThumbTemplate = nullptr;       // 13
    platform::framework::DocTemplate* m_pGridTemplate = nullptr;        // 11
    platform::framework::DocTemplate* m_pInfoSheetTemplate = nullptr;   // 7
    platform::framework::DocTemplate* m_pKeywordsTemplate = nullptr;    // 14
    platform::framework::DocTemplate* m_pFullTemplate = nullptr;        // 12
    platform::framework::DocTemplate* m_pRowReportTemplate = nullptr;   // 31

    QPointer<CAboutDlg> m_pStartupWnd;     // welcome or splash window while it is up (hidden after its OK)
    qint64 m_dwStartupTick = 0;            // ms tick when start-up finished showing it

    QString m_cfKeywords;  // clipboard format "KES_KEYWORDS" (a private MIME type)
    QString m_cfRecord;    // clipboard format "KES_RECORD"

    std::list<platform::framework::Document*> m_docList;  // open collection documents, opening order
    std::list<QWidget*> m_fullViews;                      // full-image windows
    std::list<QWidget*> m_infoSheetViews;                 // Info Sheet windows
    std::list<QWidget*> m_keywordViews;                   // keyword windows
    std::list<QWidget*> m_gridViews;                      // grid windows
    std::list<QWidget*> m_thumbViews;                     // thumbnail windows
    std::list<QWidget*> m_idleClients;                    // windows that take idle messages

    std::unique_ptr<platform::registry::Store> m_hMachineKey;  // read-only defaults; absent: not installed
    std::unique_ptr<platform::registry::Store> m_hUserKey;     // the user's settings
    std::unique_ptr<platform::registry::Store> m_privateProfile;  // the framework's own profile (recent files)
    std::unique_ptr<platform::registry::Profile> m_profile;    // user, then machine, then default

    bool m_bWin95 = false;         // no such platform here
    bool m_bNT4 = true;            // the modern-platform branch of every test
    QString m_strAppTitle;         // application title
    QString m_strProductVersion;   // five characters, "xx.xx"
    int m_nLanguage = 0;           // language of the loaded bundle
    bool m_hLanguageDll = false;   // a language bundle is loaded

    bool m_bSettingsLoaded = false;  // "Settings" were read: write them back at exit
    bool m_bClosing = false;         // the main window has begun to close

    bool m_bPreviousRunSafe = false;  // the last run ended normally ("SafeToOpen"\"Safe" was "Yes")

    // ---- volumes, drives and folders -----------------------------------------------------
    MountList m_driveTable;              // mounted file systems, valid while m_bDriveTableRead
    bool m_bDriveTableRead = false;      // false: not yet asked since the last reset
    MountTableSource m_mountSource;      // the table's source; empty: the kernel's
    QPointer<CMountWatcher> m_pMountWatcher;    // notices mounts, lives with the main window
    QPointer<CInstanceServer> m_pInstanceServer; // takes other copies' requests, from the first step of start-up
    std::unique_ptr<QLockFile> m_pInstanceLock;  // held while this copy runs on its settings store
    QStringList m_openRequests;          // handed-over files waiting for the end of an operation

private:
    // Runs the framework's File Open (or File New) in the collections folder (see OnFileNew);
    // the current folder comes back afterwards.
    void RunFileCommand(bool open);
    void LogEscapedException(std::exception_ptr e);
    void RunIdleClients(long count);
    void OpenRequestedFiles();  // opens waiting handed-over files unless busy
};

extern CKesApp theApp;

// The program's resources (bitmaps, icons, cursors, data) or the language bundle's (dialogs,
// menus, strings) become the current resource source.
void UseProgramResources();
void UseLanguageResources();
// A string of the current language bundle (empty when absent).
QString LoadKesString(unsigned id);

// ---- volumes, drives and folders ------------------------------------------------------------
// The full form of a path: absolute (against the current folder) and without "." and ".."
// components or doubled separators. Symbolic links are kept as named.
QString MakeLongPath(const QString& path);
// Makes a folder current; false for an empty path or a folder that cannot be entered.
bool SetCurrentDir(const QString& path);
// True when the path names an existing folder in which a file can be created and deleted.
bool IsWritableFolder(const QString& path);
// The working-folder candidates in order: the system's temporary folder, TEMP, TMP,
// /var/tmp, /tmp.
QStringList WorkingFolderCandidates();

// ---- environment ----------------------------------------------------------------------------
// Which of the ODBC drivers the program uses are installed: the SQLite driver in the role of
// the Access driver; the Text driver has no Linux counterpart and is always reported absent.
struct OdbcDriverState {
    bool bAccess = false;  // "SQLite3" is installed
    bool bText = false;    // never on Linux
};
// Asks unixODBC's installer for the installed drivers; when the SQLite driver is missing,
// shows the driver error box. Nothing is ever installed.
OdbcDriverState CheckOdbcDrivers();
// The same decision over a given driver list (ok false: the installer could not be asked).
OdbcDriverState CheckOdbcDrivers(const QStringList& installed, bool ok);
// True when the Qt run-time version ("6.4.2") is older than the one the program was built with.
bool IsQtRuntimeObsolete(const char* runtimeVersion);
// The five-character product version "xx.xx" from a "a, b, c, d" version text.
QString ProductVersionFromText(const QString& text);
// A user-interface font of a character height (pixels) and weight (400 normal); no face
// means "Arial", and "Fixedsys" asks for a fixed-pitch font.
void CreateUiFont(QFont* font, int height, const QString& face = QString(), int weight = 400);
