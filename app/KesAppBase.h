#pragma once

#include <QString>

// What the lower layers of the program (database, media) read of the application object: the
// "Settings" values, the pump of long operations and its flags, the working folder. The
// application object `theApp` derives from this class, so these are plain members of it; a
// lower layer reaches them through KesApp() without depending on the application layer.
class CKesAppBase {
public:
    CKesAppBase();
    virtual ~CKesAppBase();
    CKesAppBase(const CKesAppBase&) = delete;
    CKesAppBase& operator=(const CKesAppBase&) = delete;

    // The message pump of long operations: true when the user pressed Esc or an abort was
    // requested; the caller then stops.
    virtual bool PumpMessages() = 0;
    // True while a long operation shows its progress (new work is refused).
    virtual bool IsBusy() const = 0;

    // ---- pump and idle state -----------------------------------------------------------------
    bool m_bAbort = false;     // makes the next PumpMessages report a cancel
    bool m_bMoreIdle = false;  // set by idle clients that did a piece of work
    int m_nModalDepth = 0;     // modal dialogs opened in the middle of an operation

    // ---- "Settings" values -------------------------------------------------------------------

    // ---- folders -----------------------------------------------------------------------------
    QString m_workDir;  // the working folder, kept as the current folder
};

// The application object seen from the lower layers.
CKesAppBase& KesApp();
