/*
 * Holds the process's single lock-wait handler, passes a statement's question on to it, and tells
 * from SQLSTATE or message text whether a failure was a lock conflict.
 */
#include "LockWait.h"

namespace platform::odbc {

namespace {

LockWaitHandler& Handler()
{
    // Constructed on first use, so a handler can be set even during static initialisation.
    static LockWaitHandler handler;
    return handler;
}

}  // namespace

LockWaitHandler SetLockWaitHandler(LockWaitHandler handler)
{
    LockWaitHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

bool AskToWaitForLock(LockWait& wait)
{
    const LockWaitHandler& handler = Handler();
    return handler && handler(wait);
}

bool IsLockConflict(const QString& state, const QString& text)
{
    return state == QLatin1String("55P03") || text.contains(QLatin1String("database is locked"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("database table is locked"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("lock timeout"), Qt::CaseInsensitive);
}

}  // namespace platform::odbc
