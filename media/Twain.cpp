/*
 * Drives a scanning session by calling one entry point with TWAIN operations and working out the
 * session's state from each answer. The step methods go through CallSourceManager or CallSource,
 * which ask StateAfter for the next state and pass it to SetState; DropToState walks back down
 * with the closing steps. While a source is enabled, ProcessMessage offers it the events it is
 * given, and a ready announcement leads to OnTransferReady, which pulls pages while the state
 * stays 6. The entry point, the user count and the source identity are process-wide, so the count
 * has to match the sessions in state 2 or above.
 */
#include "Twain.h"

#include "IomegaDrives.h"

#include "app/KesAppBase.h"
#include "platform/framework/Application.h"
#include "platform/scanner/SourceManager.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

#include <cstring>

using namespace platform::scanner;

namespace {

// The process's source manager: one loader, one entry point, one availability answer and
// one source identity for every session. Sessions count as users of the manager from
// LoadSourceManager to UnloadSourceManager; the entry point is forgotten when the last one
// unloads, so no session ever calls a manager another one has let go.
EntryPoint DefaultLoader()
{
    return &SourceManagerEntry;
}

CTwain::Loader g_loader = &DefaultLoader;
EntryPoint g_entry = nullptr;   // known while some session is in state 2 or above
int g_nUsers = 0;               // sessions in state 2 or above
int g_nAvailable = -1;          // -1 not yet asked, else the answer of the first try
Identity g_source{};            // the open source

Identity MakeApplicationIdentity()
{
    Identity id{};
    id.Id = 0;
    id.Version.MajorNum = 1;
    id.Version.MinorNum = 0;
    id.Version.Language = 13;   // US English
    id.Version.Country = 1;     // USA
    CopyIdentityText(id.Version.Info, "1.0");
    id.ProtocolMajor = 1;
    id.ProtocolMinor = 5;
    id.SupportedGroups = DG_CONTROL_AND_IMAGE;
    CopyIdentityText(id.Manufacturer, "Corvanta");
    CopyIdentityText(id.ProductFamily, "Kestrela");
    CopyIdentityText(id.ProductName, "Kestrela Pro");
    return id;
}

// Passes every event of the process through a session while its modal loop runs.
class ModalFilter : public QObject {
public:
    explicit ModalFilter(CTwain& twain) : m_twain(twain) {}
    bool eventFilter(QObject* receiver, QEvent* event) override { return m_twain.ProcessMessage(receiver, event); }

private:
    CTwain& m_twain;
};

}  // namespace

const Identity& CTwain::ApplicationIdentity()
{
    static const Identity id = MakeApplicationIdentity();
    return id;
}

Identity& CTwain::SourceIdentity()
{
    return g_source;
}

// A null loader restores the default. While sessions still count as users the current entry point
// stays in place, and the new loader is first asked after the last of them unloads.
void CTwain::SetSourceManagerLoader(Loader loader)
{
    g_loader = loader ? loader : &DefaultLoader;
    g_nAvailable = -1;
    if (g_nUsers == 0)
        g_entry = nullptr;
}

// The session works on its own copy of the application identity, since the entry point receives
// the address of m_appId and may write to it.
CTwain::CTwain() : m_appId(ApplicationIdentity())
{
    // During construction the virtual OnStateChange resolves to this class's version, so a derived
    // session is not told about this first state.
    SetState(1);
}

CTwain::~CTwain()
{
    // Whatever state the session is in, the shared source and manager are let go.
    DropToState(1);
}

// The first successful try leaves this session in state 2 and counted as a user; a later drop or
// the destructor undoes that. Once the entry point has been forgotten again, the kept answer is
// returned without loading anything.
bool CTwain::IsAvailable()
{
    if (g_entry)
        return true;
    if (g_nAvailable < 0) {
        LoadSourceManager();
        g_nAvailable = g_entry ? 1 : 0;
    }
    return g_nAvailable == 1;
}

void CTwain::SetParentWnd(QWidget* parent)
{
    m_pParent = parent;
}

QWidget* CTwain::WindowFor(QWidget* window) const
{
    if (window)
        return window;
    if (m_pParent)
        return m_pParent;
    platform::framework::Application* app = platform::framework::Application::Current();
    return app ? app->m_pMainWnd : nullptr;
}

// The field changes before the hook runs, so an override of OnStateChange that calls GetState sees
// the new state.
void CTwain::SetState(int state)
{
    m_nState = state;
    OnStateChange(state);
}

// ---- calling the entry point ----------------------------------------------------------------

namespace {

// The state a call leads to, or 0 when it leaves the state as it is.
int StateAfter(uint32_t dg, uint16_t dat, uint16_t msg, void* data, uint16_t rc, int state,
               const PendingXfers& pending)
{
    // Event messages move the state whatever the return code was, so this test comes before the
    // success check further down.
    if (dg == DG_CONTROL && dat == DAT_EVENT && msg == MSG_PROCESSEVENT) {
        const auto* ev = static_cast<const Event*>(data);
        if (ev && ev->TWMessage == MSG_XFERREADY)
            return 6;
        if (ev && ev->TWMessage == MSG_CLOSEDSREQ)
            return 5;
        return 0;
    }
    // A finished or cancelled page still has to be closed with MSG_ENDXFER, hence state 7. Any
    // other result means no transfer is under way and the state is 6.
    if (dg == DG_IMAGE && dat == DAT_IMAGENATIVEXFER && msg == MSG_GET)
        return rc == TWRC_XFERDONE || rc == TWRC_CANCEL ? 7 : 6;
    // The first block of a memory transfer moves 6 to 7; later blocks arrive in state 7 and give
    // 0, no change.
    if (dg == DG_IMAGE && dat == DAT_IMAGEMEMXFER && msg == MSG_GET)
        return state == 6 && rc != TWRC_FAILURE ? 7 : 0;
    if (rc != TWRC_SUCCESS || dg != DG_CONTROL)
        return 0;
    switch (dat) {
    case DAT_PARENT:
        return msg == MSG_OPENDSM ? 3 : msg == MSG_CLOSEDSM ? 2 : 0;
    case DAT_IDENTITY:
        return msg == MSG_OPENDS ? 4 : msg == MSG_CLOSEDS ? 3 : 0;
    case DAT_USERINTERFACE:
        return msg == MSG_ENABLEDS ? 5 : msg == MSG_DISABLEDS ? 4 : 0;
    case DAT_PENDINGXFERS:
        // EndTransfer passes m_pending as the call's data, so this count is the one left by that
        // very call: 2 pages left gives state 6, 0 gives state 5.
        if (msg == MSG_ENDXFER)
            return pending.Count != 0 ? 6 : 5;
        return msg == MSG_RESET ? 5 : 0;
    default:
        return 0;
    }
}

}  // namespace

// A null source argument addresses the manager itself. Without an entry point the code reads
// TWRC_CANCEL, so the result of an earlier call cannot be taken for this one's.
bool CTwain::CallSourceManager(uint32_t dg, uint16_t dat, uint16_t msg, void* data)
{
    m_rc = TWRC_CANCEL;
    if (!g_entry)
        return false;
    m_rc = g_entry(&m_appId, nullptr, dg, dat, msg, data);
    if (const int next = StateAfter(dg, dat, msg, data, m_rc, m_nState, m_pending))
        SetState(next);
    return m_rc == TWRC_SUCCESS;
}

// Works like CallSourceManager but names the shared g_source as the destination, so it reaches
// whichever source the process has open.
bool CTwain::CallSource(uint32_t dg, uint16_t dat, uint16_t msg, void* data)
{
    m_rc = TWRC_CANCEL;
    if (!g_entry)
        return false;
    m_rc = g_entry(&m_appId, &g_source, dg, dat, msg, data);
    if (const int next = StateAfter(dg, dat, msg, data, m_rc, m_nState, m_pending))
        SetState(next);
    return m_rc == TWRC_SUCCESS;
}

// ---- the steps ------------------------------------------------------------------------------

bool CTwain::LoadSourceManager()
{
    // A session is counted once, because the block is skipped from state 2 up. The loader runs
    // only if no entry point is known; a null answer leaves both the state and the count alone.
    if (m_nState < 2) {
        if (!g_entry)
            g_entry = g_loader ? g_loader() : nullptr;
        if (g_entry) {
            g_nAvailable = 1;
            ++g_nUsers;
            SetState(2);
        }
    }
    return m_nState >= 2;
}

// Can be called from state 1, since it loads first. A session already in state 3 or above gets
// true without any call.
bool CTwain::OpenSourceManager(QWidget* window)
{
    LoadSourceManager();
    if (m_nState == 2)
        CallSourceManager(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, WindowFor(window));
    return m_nState >= 3;
}

bool CTwain::OpenSource()
{
    if (m_nState == 3) {
        // No Id and no name: the manager opens its default source, the one picked last.
        g_source.Id = 0;
        std::memset(g_source.ProductName, 0, sizeof g_source.ProductName);
        // Opening goes to the manager with g_source as data; CallSource later names the same
        // object as its destination.
        CallSourceManager(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &g_source);
    }
    return m_nState >= 4;
}

// The settings stay in m_ui because DisableSource passes the same structure again.
bool CTwain::EnableSource(QWidget* window)
{
    if (m_nState == 4) {
        m_ui.ShowUI = m_bShowUI ? 1 : 0;
        m_ui.ModalUI = 0;
        m_ui.hParent = WindowFor(window);
        CallSource(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &m_ui);
    }
    return m_nState >= 5;
}

// Acts in state 5 alone: below that it reports true without a call, and in states 6 and 7 it
// reports false, so transfers have to be ended first.
bool CTwain::DisableSource()
{
    if (m_nState == 5)
        CallSource(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &m_ui);
    return m_nState < 5;
}

// The code is preset to success so that closing with nothing open does not leave the result of an
// older call behind.
bool CTwain::CloseSource()
{
    m_rc = TWRC_SUCCESS;
    if (m_nState == 5)
        DisableSource();
    if (m_nState == 4)
        CallSourceManager(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &g_source);
    return m_nState < 4;
}

bool CTwain::CloseSourceManager(QWidget* window)
{
    CloseSource();
    if (m_nState == 3)
        CallSourceManager(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, WindowFor(window));
    return m_nState < 3;
}

bool CTwain::UnloadSourceManager()
{
    m_rc = TWRC_SUCCESS;
    if (m_nState == 2) {
        // With two sessions loaded, the first unload takes the count from 2 to 1 and keeps the
        // entry point; the second takes it to 0 and clears it.
        if (g_nUsers > 0 && --g_nUsers == 0)
            g_entry = nullptr;
        SetState(1);
    }
    return m_nState < 2;
}

bool CTwain::EndTransfer()
{
    if (m_nState == 7)
        CallSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &m_pending);
    return m_nState < 7;
}

// From state 7 the current transfer is ended first. If that was the last page the state is already
// 5 and no reset is sent.
bool CTwain::ResetTransfers()
{
    EndTransfer();
    if (m_nState == 6)
        CallSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &m_pending);
    return m_nState < 6;
}

// Repeats the closing step that fits the current state. From 7 with pages pending, a drop to 1
// goes 6, 5, 4, 3, 2, 1. A step that reports failure ends the descent, which keeps the loop from
// spinning on a source that will not close.
bool CTwain::DropToState(int state, QWidget* window)
{
    while (m_nState > state) {
        bool ok = false;
        switch (m_nState) {
        case 2: ok = UnloadSourceManager(); break;
        case 3: ok = CloseSourceManager(window); break;
        case 4: ok = CloseSource(); break;
        case 5: ok = DisableSource(); break;
        case 6: ok = ResetTransfers(); break;
        case 7: ok = EndTransfer(); break;
        default: return false;
        }
        if (!ok)
            return false;
    }
    return true;
}

// ---- operations -----------------------------------------------------------------------------

bool CTwain::SelectSource(QWidget* window)
{
    const int saved = m_nState;
    if (!OpenSourceManager(window)) {
        OnError(0);
        DropToState(saved, window);
        return false;
    }
    // A local identity is used, so picking a source does not overwrite the identity of one that is
    // open.
    Identity id{};
    CallSourceManager(DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &id);
    const bool chosen = CallSourceManager(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &id);
    DropToState(saved, window);
    return chosen;
}

bool CTwain::OpenAndEnable(QWidget* window)
{
    m_nSavedState = m_nState;
    int failedStage = -1;
    // Each condition runs its step only if the one before it succeeded, so from state 1 the chain
    // reaches 3, 4 and 5 and failedStage names the step that stopped it.
    if (m_nState < 3 && !OpenSourceManager(window))
        failedStage = 0;
    else if (m_nState < 4 && !OpenSource())
        failedStage = 1;
    else if (m_nState < 5 && !EnableSource(window))
        failedStage = 2;
    if (failedStage < 0)
        return true;

    // Reported before the drop, so the handler still sees the state that was reached.
    OnError(failedStage);
    DropToState(m_nSavedState, window);
    QString folder;
    GetIomegaDefaultFolder(folder);  // may ask for a disk; only its side effects matter here
    return false;
}

void CTwain::AcquireModal(QWidget* window)
{
    // The result needs no test: after a failure the state is below 5 and the loop is not entered.
    OpenAndEnable(window);
    QWidget* parent = WindowFor(window);
    // A guarded pointer, because the window may be deleted by an event handled inside the loop.
    QPointer<QWidget> top = parent ? parent->window() : nullptr;
    {
        ModalFilter filter(*this);
        QCoreApplication::instance()->installEventFilter(&filter);
        platform::framework::Application* app = platform::framework::Application::Current();
        while (m_nState >= 5 && top && top->isVisible()) {
            if (app && app->QuitRequested())
                break;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        QCoreApplication::instance()->removeEventFilter(&filter);
    }
    DropToState(m_nSavedState, window);
}

bool CTwain::ProcessMessage(QObject* receiver, QEvent* event)
{
    m_rc = TWRC_NOTDSEVENT;
    if (m_nState < 5)
        return false;
    // The message starts as MSG_NULL, so a call that writes nothing there falls through to the
    // default case below.
    Event ev{receiver, event, MSG_NULL};
    CallSource(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &ev);
    bool handled = false;
    if (m_rc == TWRC_DSEVENT)
        handled = true;
    else if (m_rc == TWRC_FAILURE)
        OnCloseRequest();
    switch (ev.TWMessage) {
    case MSG_XFERREADY:
        // The pages are pulled inside this call, so the event is delivered first rather than held
        // back until the transfers end.
        if (!handled && receiver && event) {
            receiver->event(event);  // delivered here, so the caller must not deliver it again
            handled = true;
        }
        OnTransferReady();
        break;
    case MSG_CLOSEDSREQ:
        OnCloseRequest();
        break;
    default:
        break;
    }
    return handled;
}

void CTwain::OnTransferReady()
{
    while (m_nState == 6) {
        QByteArray dib;
        NativeTransfer xfer{&dib, [] { return KesApp().PumpMessages(); }};
        CallSource(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &xfer);
        // With one more page pending, the state goes 7, then 6, and the loop runs again; after the
        // last page it goes to 5 and the loop ends. OnImage is called once the transfer is closed.
        if (m_rc == TWRC_XFERDONE) {
            EndTransfer();
        } else {
            dib.clear();  // a failed or cancelled transfer keeps nothing
            const bool reset = ResetTransfers();
            OnError(3);
            if (!reset)
                break;    // a source that cannot be reset would keep this loop going
        }
        if (!dib.isEmpty())
            OnImage(std::move(dib));
    }
}

// After the source's own request the state is already 5, set in CallSource, so the source is
// disabled and closed while the manager stays open.
void CTwain::OnCloseRequest()
{
    DisableSource();
    CloseSource();
}

void CTwain::OnImage(QByteArray dib)
{
    // Not wanted: the page is dropped with the argument.
}
