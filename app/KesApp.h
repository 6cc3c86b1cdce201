#pragma once

#include "KesAppBase.h"

#include "platform/framework/Application.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <list>
#include <memory>

class QWidget;
class CMainFrame;
class CStartupWnd;

namespace platform::framework {
class DocTemplate;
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
    void AddIdleClient(QWidget* client);
    void RemoveIdleClient(QWidget* client);

    // ---- start-up pieces -----------------------------------------------------------------
    bool HandOffToRunningInstance();
    bool CheckEnvironment(bool firstRun);
    bool OpenProgramKeys(const QString& keyPath, bool createUserKeyAnyway);
    void WriteSetupLanguage();
    bool LoadLanguageDll(int language);
    bool FindTempFolder();
    void RestoreWorkingDir();
    void SetDefaultSettings();
    void LoadSettings();
    void SaveSettings();
    void SetColors();
    void LoadSharedResources();
    void RegisterDocTemplates();
    // Collections named on the command line, in order; sets noReopen when "/o" was given.
    QStringList ParseCommandLine(bool& noReopen) const;
    static void AddUniquePath(QStringList& list, const QString& path);
    QString ResolveVolumePath(const QString& path, const QString& volumeName = QString(),
                              platform::framework::Document* doc = nullptr);
    // Writes the open-collection list "OpenDatabases" and the clean-exit mark.
    void SaveOpenCollections();

    // ---- settings store ------------------------------------------------------------------
    int GetProfileInt(const QString& section, const QString& entry, int def) const;
    QString GetProfileString(const QString& section, const QString& entry, const QString& def = QString()) const;
    bool WriteProfileInt(const QString& section, const QString& entry, int value);
    bool WriteProfileString(const QString& section, const QString& entry, const QString& value);
    bool DeleteProfileKey(const QString& section);
    // Folders of the two roots of the store.
    static QString UserStorePath();
    static QString MachineStorePath();

    CMainFrame* GetMainFrame() const;

    // ---- members read everywhere ---------------------------------------------------------
    platform::framework::DocTemplate* m_pThumbTemplate = nullptr;       // 13
    platform::framework::DocTemplate* m_pGridTemplate = nullptr;        // 11
    platform::framework::DocTemplate* m_pInfoSheetTemplate = nullptr;   // 7
    platform::framework::DocTemplate* m_pKeywordsTemplate = nullptr;    // 14
    platform::framework::DocTemplate* m_pFullTemplate = nullptr;        // 12
    platform::framework::DocTemplate* m_pRowReportTemplate = nullptr;   // 31

    CStartupWnd* m_pStartupWnd = nullptr;  // welcome or splash window while it is up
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

private:
    void LogEscapedException(std::exception_ptr e);
    void RunIdleClients(long count);
};

extern CKesApp theApp;

// The program's resources (bitmaps, icons, cursors, data) or the language bundle's (dialogs,
// menus, strings) become the current resource source.
void UseProgramResources();
void UseLanguageResources();
// A string of the current language bundle (empty when absent).
QString LoadKesString(unsigned id);
