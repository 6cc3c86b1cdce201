/*
 * Runs the program's life from start to exit: Main sets up the Qt host, calls InitInstance, and
 * Run then drives a hand-written message loop with idle calls. FilterEvent sees events on their
 * way to their receivers; it tells the loop when idle work is due again and holds back input while
 * a long operation pumps messages. Quit requests and escaped exceptions are only recorded, and the
 * loop acts on them between events. The rest keeps the document templates and the recent file list
 * and sends the file commands to them.
 */
#include "Application.h"

#include "Beep.h"
#include "DocTemplate.h"
#include "Document.h"
#include "EventHost.h"
#include "MainFrame.h"
#include "RecentFileList.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace platform::framework {

namespace {
// Set by the constructor, so the application object made last is the current one.
Application* g_pApp = nullptr;

// Events that do not end idle time: drawing, layout and polish traffic, which the idle work
// itself causes, and pointer hovering.
bool EndsIdle(const QEvent& e)
{
    switch (e.type()) {
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::LayoutRequest:
    case QEvent::Polish:
    case QEvent::PolishRequest:
    case QEvent::Expose:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
    case QEvent::DeferredDelete:
        return false;
    default:
        return true;
    }
}

// Close events can reach a window as its QWidget or as its native QWindow; both count.
bool IsTopLevel(const QObject* o)
{
    if (const auto* w = qobject_cast<const QWidget*>(o))
        return w->isWindow();
    return qobject_cast<const QWindow*>(o) != nullptr;
}

// Gets a loop that sleeps in processEvents to return, so that it sees a flag just set.
void WakeDispatcher()
{
    if (auto* d = QAbstractEventDispatcher::instance())
        d->wakeUp();
}
}  // namespace

Application::Application()
{
    g_pApp = this;
    // The handlers are registered before LoadStdProfileSettings makes the list, hence their tests
    // for a null list.
    OnCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE4, [this](unsigned id) {
        if (!m_pRecentFileList)
            return;
        const int index = static_cast<int>(id - ID_FILE_MRU_FILE1);
        const QString path = m_pRecentFileList->At(index);
        if (!path.isEmpty() && !OpenDocumentFile(path))
            m_pRecentFileList->Remove(index);  // a file that no longer opens leaves the list
    });
    OnUpdateCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE4, [this](CmdUI& ui) {
        const int index = static_cast<int>(ui.m_nID - ID_FILE_MRU_FILE1);
        const bool present = m_pRecentFileList && index < m_pRecentFileList->Files().size();
        // An empty list shows one disabled placeholder entry.
        if (ui.m_pAction)
            ui.m_pAction->setVisible(present || index == 0);
        ui.Enable(present);
        if (present)
            ui.SetText(m_pRecentFileList->MenuText(index));
    });
}

Application::~Application()
{
    if (g_pApp == this)
        g_pApp = nullptr;
}

Application* Application::Current()
{
    return g_pApp;
}

// Rebuilds one command line from the arguments without the program name. The arguments a b and c"d
// become "a b" "c""d": the quotes inside are doubled.
QString Application::JoinArguments(const QStringList& args)
{
    QStringList rest = args.mid(1);
    for (QString& a : rest) {
        // Quoted where the command-line reader would otherwise end or change the argument:
        // at a blank or a tab, and at a double quote.
        if (a.contains(' ') || a.contains('\t') || a.contains('"'))
            a = '"' + QString(a).replace('"', "\"\"") + '"';
    }
    return rest.join(' ');
}

int Application::Main(int& argc, char** argv)
{
    if (!EventHost::Instance())
        m_host = std::make_unique<EventHost>(argc, argv);
    // Closing the last window must not end Qt by itself; the loop ends through PostQuitMessage or
    // an escaped exception.
    QApplication::setQuitOnLastWindowClosed(false);
    m_arguments = QCoreApplication::arguments();
    m_strCmdLine = JoinArguments(m_arguments);

    bool started = false;
    // When Guarded reports failure the start counts as failed, whatever InitInstance had set.
    if (!Guarded([&] { started = InitInstance(); }))
        started = false;
    int code = 0;
    if (started) {
        code = Run();
    } else {
        // A failed start still closes a window already made and goes through ExitInstance, which
        // supplies the exit code.
        if (m_pMainWnd)
            m_pMainWnd->close();
        code = ExitInstance();
    }
    // The Qt application object goes now, while Qt's own globals still exist; the program's
    // application object is a global that outlives main().
    m_host.reset();
    return code;
}

int Application::Run()
{
    // Without a main window nobody could end the program, so the quit is posted beforehand and the
    // loop stops after its first round of events.
    if (!m_pMainWnd)
        PostQuitMessage(0);
    RunMessageLoop();
    return ExitInstance();
}

int Application::ExitInstance()
{
    SaveStdProfileSettings();
    return m_nExitCode;
}

// Call 0 refreshes the toolbar and asks for another call; call 1 returns false, which lets the
// loop sleep.
bool Application::OnIdle(long count)
{
    if (count == 0) {
        if (MainFrame* frame = GetMainFrame())
            frame->UpdateToolBarCommands();
        return true;
    }
    return false;
}

bool Application::OnCmdMsg(unsigned id, CmdCode code, CmdUI* pUI)
{
    return DispatchOwn(id, code, pUI);
}

MainFrame* Application::GetMainFrame() const
{
    return dynamic_cast<MainFrame*>(m_pMainWnd);
}

// Each round handles waiting events, then does one idle call, or sleeps when idle work is
// finished. After an event the sequence is OnIdle(0), OnIdle(1), then waiting until the next event
// that ends idle time.
Application::LoopEnd Application::RunMessageLoop()
{
    long idleCount = 0;
    bool idle = true;
    for (;;) {
        m_bEventSeen = false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Objects given to deleteLater are not deleted by processEvents in a hand-written loop, so
        // their events are sent here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Tested before the quit flag: when both are set, the caller learns of the exception.
        if (m_nEscaped > 0)
            return LoopEnd::Exception;
        if (m_bQuit)
            return LoopEnd::Quit;
        if (m_bEventSeen) {
            idle = true;
            idleCount = 0;
        }
        if (idle) {
            // The queue is looked at again before every idle call.
            bool more = false;
            // While set, FilterEvent lets events through without marking them, so events caused by
            // idle work do not start idle time anew and keep the loop spinning.
            m_bInIdle = true;
            Guarded([&] { more = OnIdle(idleCount++); });
            m_bInIdle = false;
            idle = more;
            continue;
        }
        m_bEventSeen = false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (m_bEventSeen) {
            idle = true;
            idleCount = 0;
        }
        if (m_nEscaped > 0)
            return LoopEnd::Exception;
        if (m_bQuit)
            return LoopEnd::Quit;
    }
}

// Only sets the flag and returns; the loop ends at its next test, after the current handler is
// done.
void Application::PostQuitMessage(int exitCode)
{
    m_nExitCode = exitCode;
    m_bQuit = true;
    WakeDispatcher();
}

void Application::DiscardWaitingMessages()
{
    // A null receiver means the posted events of every object in this thread.
    QCoreApplication::removePostedEvents(nullptr);
}

// Returns true to swallow an event. Only events delivered directly by the main loop (depth 1) or
// by the innermost pump (depth m_nPumpBase) are looked at; those sent from inside another handler
// lie deeper and pass.
bool Application::FilterEvent(QObject* receiver, QEvent* event, int notifyDepth)
{
    if (m_bInIdle)
        return false;
    const bool fromPump = m_nPumpDepth > 0 && notifyDepth == m_nPumpBase;
    const bool fromLoop = m_nPumpDepth == 0 && notifyDepth == 1;
    if (!fromPump && !fromLoop)
        return false;

    if (fromLoop && EndsIdle(*event))
        m_bEventSeen = true;

    if (fromPump) {
        switch (event->type()) {
        case QEvent::Close:
            if (IsTopLevel(receiver)) {
                // Nothing is closed while an operation runs.
                Beep();
                return true;
            }
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            // Escape is remembered for PumpWaitingMessages, which reports it to the running
            // operation as a cancel.
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                m_bPumpCancel = true;
            return true;  // typed keys reach no field and start no command mid-operation
        case QEvent::Shortcut:
        case QEvent::InputMethod:
            return true;
        default:
            break;
        }
    }
    return PreTranslateMessage(receiver, event);
}

// Lets a long operation handle waiting events and returns true when it should stop, after Escape
// or an exception that escaped meanwhile. The state is saved and restored so that pumps can nest.
bool Application::PumpWaitingMessages()
{
    EventHost* host = EventHost::Instance();
    const int savedBase = m_nPumpBase;
    const bool savedCancel = m_bPumpCancel;
    const int escapedBefore = m_nEscaped;
    ++m_nPumpDepth;
    // Events pumped here arrive one level below the present handler: called from a handler at
    // depth 1, the base is 2.
    m_nPumpBase = (host ? host->NotifyDepth() : 0) + 1;
    m_bPumpCancel = false;

    QCoreApplication::processEvents(QEventLoop::AllEvents);

    const bool cancel = m_bPumpCancel || m_nEscaped > escapedBefore;
    --m_nPumpDepth;
    m_nPumpBase = savedBase;
    m_bPumpCancel = savedCancel;
    return cancel;
}

void Application::OnEscapedException(std::exception_ptr e)
{
    // The first exception is kept and later ones are only counted, since they are often
    // consequences of the first.
    if (m_nEscaped == 0)
        m_escaped = e;
    ++m_nEscaped;
    WakeDispatcher();
}

// Must be called before the loop is entered again, which would otherwise return LoopEnd::Exception
// after its first round.
void Application::ClearEscapedException()
{
    m_escaped = nullptr;
    m_nEscaped = 0;
}

void Application::LoadStdProfileSettings(registry::Store& profile, int recentFiles)
{
    m_pRecentFileList = std::make_unique<RecentFileList>(profile, recentFiles);
    m_pRecentFileList->Read();
}

void Application::SaveStdProfileSettings()
{
    if (m_pRecentFileList)
        m_pRecentFileList->Write();
}

// Takes ownership and returns a plain pointer, which stays valid as the vector grows because the
// template itself does not move. The callback holds this application, so the template must not use
// it after the application is gone.
DocTemplate* Application::AddDocTemplate(std::unique_ptr<DocTemplate> tmpl)
{
    tmpl->m_addToRecentFiles = [this](const QString& path) {
        if (m_pRecentFileList)
            m_pRecentFileList->Add(path);
    };
    m_templates.push_back(std::move(tmpl));
    return m_templates.back().get();
}

std::vector<Document*> Application::OpenDocuments() const
{
    std::vector<Document*> docs;
    for (const auto& t : m_templates)
        for (Document* d : t->Documents())
            docs.push_back(d);
    return docs;
}

// Looks through the templates for the document first, so a file already open is brought to the
// front and not opened twice. Otherwise the first template opens it. Null means failure, and the
// recent file command then drops the entry.
Document* Application::OpenDocumentFile(const QString& path)
{
    if (m_templates.empty())
        return nullptr;
    for (const auto& t : m_templates) {
        if (Document* open = t->FindOpenDocument(path)) {
            open->ActivateFirstFrame();
            return open;
        }
    }
    return m_templates.front()->OpenDocumentFile(path);
}

void Application::CloseAllDocuments(bool endSession)
{
    for (const auto& t : m_templates)
        t->CloseAllDocuments(endSession);
}

// Offers the templates that have a name for new files, or the first template when none has. The
// user is asked only when there are several, and cancelling creates nothing.
void Application::OnFileNew()
{
    std::vector<DocTemplate*> candidates;
    for (const auto& t : m_templates)
        if (!t->GetDocString(DocTemplate::fileNewName).isEmpty())
            candidates.push_back(t.get());
    if (candidates.empty() && !m_templates.empty())
        candidates.push_back(m_templates.front().get());
    if (candidates.empty())
        return;
    DocTemplate* chosen = candidates.front();
    if (candidates.size() > 1) {
        QStringList names;
        for (DocTemplate* t : candidates)
            names << t->GetDocString(DocTemplate::fileNewName);
        bool ok = false;
        const QString pick = QInputDialog::getItem(m_pMainWnd, QString(), QString(), names, 0, false, &ok);
        if (!ok)
            return;
        // The list is not editable, so the pick is one of the names; of equal names the first
        // template is taken.
        chosen = candidates[static_cast<std::size_t>(names.indexOf(pick))];
    }
    chosen->OpenDocumentFile(QString());
}

void Application::OnFileOpen()
{
    QStringList filters;
    for (const auto& t : m_templates) {
        const QString name = t->GetDocString(DocTemplate::filterName);
        // Templates sharing a filter give one entry. The "*" added afterwards means the dialog has
        // a filter even without templates.
        if (!name.isEmpty() && !filters.contains(name))
            filters << name;
    }
    filters << QStringLiteral("*");
    // The current folder is named: left empty, the dialog would start where the last one ended.
    const QString path = QFileDialog::getOpenFileName(m_pMainWnd, QString(), QDir::currentPath(), filters.join(";;"));
    if (!path.isEmpty())
        OpenDocumentFile(path);
}

}  // namespace platform::framework
