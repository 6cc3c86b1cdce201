#pragma once

#include <QString>

#include <functional>

namespace platform::odbc {

// Another client holds a lock that a statement needs. The engines are told to wait only a short
// step (a busy or lock timeout of the session); when a step runs out the statement asks the
// process's lock-wait handler whether to try again, and so waits in steps, the handler running
// between them (to pump messages, and after a while to ask the user).
struct LockWait {
    QString error;        // the engine's text
    qint64 waitedMs = 0;  // how long this statement has waited; the handler may set it back to 0
};
// True: try the statement again. False: the failure stands.
using LockWaitHandler = std::function<bool(LockWait&)>;

// Sets the process's handler and returns the one it replaces. Without a handler a lock failure
// stands at once.
LockWaitHandler SetLockWaitHandler(LockWaitHandler handler);
// Asks the handler (false without one).
bool AskToWaitForLock(LockWait& wait);
// True when a failure says that another client holds a lock: SQLite's "database is locked" and
// "database table is locked", PostgreSQL's lock timeout (SQLSTATE 55P03).
bool IsLockConflict(const QString& state, const QString& text);

// How long one step of the engine's own waiting lasts.
inline constexpr int kLockWaitStepMs = 500;

}  // namespace platform::odbc
