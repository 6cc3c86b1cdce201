#pragma once

#include "CommandTarget.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <vector>

class QEvent;
class QObject;
class QWidget;

namespace platform::registry {
class Store;
}

namespace platform::framework {

class DocTemplate;
class Document;
class EventHost;
class MainFrame;
class RecentFileList;

// The framework's application object. The program derives its own application class from it
// and overrides the start-up, loop, idle and exit hooks. It is not itself the Qt application
// object: that one (EventHost) is made in Main() from the process's arguments, so the program's
// application object can be a global built before main() runs.
class Application : public CommandTarget {
public:
    Application();
    ~Application() override;

    static Application* Current();  // the one application object, or null

    // Entry: makes the event host, runs InitInstance, the loop (Run) and the exit sequence.
    // When InitInstance fails, ExitInstance still runs and its code is returned.
    int Main(int& argc, char** argv);

    virtual bool InitInstance() { return true; }
    virtual int Run();          // the message loop; returns ExitInstance()
    virtual int ExitInstance();  // writes the recent-file list; returns the exit code

    // Idle processing of the framework: updates the command state of the main window's tool
    // bars on the first pass. Returns true when more idle time is wanted.
    virtual bool OnIdle(long count);

    // The message filter: sees every event that the loop or the pump takes from the queue,
    // before it is delivered. Returning true swallows the event.
    virtual bool PreTranslateMessage(QObject* receiver, QEvent* event) { return false; }

    // The routing tail of command messages.
    bool OnCmdMsg(unsigned id, CmdCode code, CmdUI* pUI) override;

    // ---- the message loop ----------------------------------------------------------------
    enum class LoopEnd { Quit, Exception };
    // Runs the event loop with idle processing until a quit request or an escaped exception.
    // Idle: whenever the queue is empty, OnIdle is called with a count that starts at 0 and
    // grows by one per call until it returns false; a dispatched event starts the count again.
    LoopEnd RunMessageLoop();
    void PostQuitMessage(int exitCode = 0);  // ends RunMessageLoop at its next turn
    bool QuitRequested() const { return m_bQuit; }
    void DiscardWaitingMessages();  // drops every posted event not yet delivered
    void WakeIdle() { m_bEventSeen = true; }  // asks for another idle pass

    // ---- the message pump of long operations ---------------------------------------------
    // Delivers every waiting event once. While it runs, close requests are dropped with a
    // beep, keyboard input is dropped (Esc is reported) and shortcuts do not fire. Returns true
    // when Esc was pressed (or an exception escaped a handler meanwhile).
    bool PumpWaitingMessages();
    bool IsPumping() const { return m_nPumpDepth > 0; }

    // ---- exceptions ----------------------------------------------------------------------
    // Called by the event host (and by command dispatch) when a handler let an exception
    // escape. The first one is kept for Run and ends the loop; a second ends it at once.
    void OnEscapedException(std::exception_ptr e);
    std::exception_ptr EscapedException() const { return m_escaped; }
    int EscapedExceptionCount() const { return m_nEscaped; }
    void ClearEscapedException();
    // Runs a handler, turning an escaping exception into OnEscapedException. Returns false
    // when the handler threw.
    template <class F>
    bool Guarded(F&& f)
    {
        try {
            f();
            return true;
        } catch (...) {
            OnEscapedException(std::current_exception());
            return false;
        }
    }

    // ---- documents -----------------------------------------------------------------------
    DocTemplate* AddDocTemplate(std::unique_ptr<DocTemplate> tmpl);  // returns the template
    const std::vector<std::unique_ptr<DocTemplate>>& DocTemplates() const { return m_templates; }
    // Opens a document file with the first template (an open document with the same path is
    // activated and returned). Null on failure; the document reports its own errors.
    virtual Document* OpenDocumentFile(const QString& path);
    void CloseAllDocuments(bool endSession);
    std::vector<Document*> OpenDocuments() const;

    // The framework's File New and File Open commands; the open dialog starts in the current
    // folder.
    virtual void OnFileNew();
    virtual void OnFileOpen();

    // The recent-file list of the given size, kept in the private profile `profile` (which
    // must outlive the application's use of it); read now, written by SaveStdProfileSettings.
    void LoadStdProfileSettings(registry::Store& profile, int recentFiles);
    void SaveStdProfileSettings();
    RecentFileList* GetRecentFileList() const { return m_pRecentFileList.get(); }

    // ---- state ---------------------------------------------------------------------------
    QWidget* m_pMainWnd = nullptr;  // the main window once created
    QStringList m_arguments;        // the command line, program name first
    QString m_strCmdLine;           // the arguments after the program name, joined by blanks
    // The raw command line of an argument list (program name first): the arguments after the
    // name, joined by blanks, each one that holds a blank, a tab or a double quote quoted.
    static QString JoinArguments(const QStringList& args);
    int m_nCmdShow = 0;             // first show command: 0 normal, 2 minimised (-minimized), 3 maximised

    MainFrame* GetMainFrame() const;

    // Called by the event host for every event; applies the pump's rules and the message
    // filter to events delivered straight from the queue. True swallows the event.
    bool FilterEvent(QObject* receiver, QEvent* event, int notifyDepth);

protected:
    int m_nExitCode = 0;

private:
    std::unique_ptr<EventHost> m_host;                     // when Main made it
    std::unique_ptr<RecentFileList> m_pRecentFileList;      // once LoadStdProfileSettings ran
    std::vector<std::unique_ptr<DocTemplate>> m_templates;  // in registration order
    bool m_bQuit = false;          // a quit was requested
    bool m_bEventSeen = false;     // an event that ends idle time was delivered
    bool m_bInIdle = false;        // OnIdle runs: events it causes do not restart idle time
    int m_nLoopDepth = 0;          // notify depth of events delivered by the loop (0 when idle)
    int m_nPumpDepth = 0;          // nesting of PumpWaitingMessages
    int m_nPumpBase = 0;           // notify depth of events the innermost pump delivers
    bool m_bPumpCancel = false;    // Esc seen during the current pump
    std::exception_ptr m_escaped;  // the first exception that escaped a handler
    int m_nEscaped = 0;            // how many escaped since the last clear
};

}  // namespace platform::framework
