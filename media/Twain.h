#pragma once

#include "platform/scanner/Protocol.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>

class QEvent;
class QObject;

// A scanning session with the source manager: walks the protocol's states 1 to 7, passes the
// application's events to the enabled source, pulls the pages when the source announces them
// and hands each one to OnImage. The Acquire dialog derives its own session to save pages;
// the main window keeps a plain one and passes its events through ProcessMessage first.
//
// States: 1 manager not loaded, 2 loaded, 3 manager open, 4 source open, 5 source enabled,
// 6 transfer ready, 7 transferring. Every state change goes through SetState. The manager's
// entry point and the source's identity are shared by every session of the process: there is
// one loaded manager and at most one open source.
class CTwain {
public:
    using EntryPoint = platform::scanner::EntryPoint;

    CTwain();
    virtual ~CTwain();  // CloseSourceManager, then UnloadSourceManager
    CTwain(const CTwain&) = delete;
    CTwain& operator=(const CTwain&) = delete;

    // True when the source manager can be had; the first call tries to load it, and the
    // answer is kept for the rest of the run.
    bool IsAvailable();
    void SetParentWnd(QWidget* parent);

    bool SelectSource(QWidget* window = nullptr);   // true: the user picked a source
    bool OpenAndEnable(QWidget* window = nullptr);
    void AcquireModal(QWidget* window = nullptr);
    bool DropToState(int state, QWidget* window = nullptr);

    // The event filter: true when the event was the source's and is consumed.
    bool ProcessMessage(QObject* receiver, QEvent* event);

    int GetState() const { return m_nState; }
    uint16_t GetReturnCode() const { return m_rc; }  // of the last call of the entry point

    // The state steps; each acts only in its state and reports whether the state is now
    // where the step leads.
    bool LoadSourceManager();
    bool OpenSourceManager(QWidget* window = nullptr);
    bool OpenSource();
    bool EnableSource(QWidget* window = nullptr);
    bool DisableSource();
    bool CloseSource();
    bool CloseSourceManager(QWidget* window = nullptr);
    bool UnloadSourceManager();
    bool EndTransfer();
    bool ResetTransfers();

    // The two ways of calling the entry point: to the manager itself, and to the open source.
    bool CallSourceManager(uint32_t dg, uint16_t dat, uint16_t msg, void* data);
    bool CallSource(uint32_t dg, uint16_t dat, uint16_t msg, void* data);

    // Where the source manager comes from: by default the one over SANE. Tests give their
    // own; a loader returning null stands for a manager that is not installed. Resets the
    // process's availability answer, so set it while no session has the manager loaded.
    using Loader = EntryPoint (*)();
    static void SetSourceManagerLoader(Loader loader);

    // The application's identity every session starts with.
    static const platform::scanner::Identity& ApplicationIdentity();
    // The identity of the source open in this process (shared by all sessions).
    static platform::scanner::Identity& SourceIdentity();

protected:
    // Pulls the pages while the state is 6.
    virtual void OnTransferReady();
    // The source asked to be closed: disables and closes it.
    virtual void OnCloseRequest();
    // One page as a packed device-independent bitmap; the receiver owns it. The default
    // drops it.
    virtual void OnImage(QByteArray dib);
    virtual void OnStateChange(int state) {}
    // Stage 0 source manager not opened, 1 source not opened, 2 source not enabled, 3 a
    // transfer failed.
    virtual void OnError(int stage) {}

    void SetState(int state);
    QWidget* WindowFor(QWidget* window) const;  // the given window, the parent, the main window

    int m_nState = 1;                           // 1..7
    int m_nSavedState = 1;                      // the state the last OpenAndEnable began in
    platform::scanner::Identity m_appId;        // the application's identity
    uint16_t m_rc = platform::scanner::TWRC_CANCEL;  // of the last entry-point call
    platform::scanner::UserInterface m_ui{};    // how the source was last enabled
    bool m_bShowUI = true;                      // enable the source with its dialog
    platform::scanner::PendingXfers m_pending{};  // after the last ended transfer
    QPointer<QWidget> m_pParent;                // the parent window, when set
};
