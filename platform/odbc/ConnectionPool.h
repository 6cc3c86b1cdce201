#pragma once

#include "Connection.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::odbc {

// Idle connections to one database, for record sets that need a connection of their own: a set
// takes one when it opens and gives it back when it closes, so that a run of small sets reuses
// a few connections rather than connecting for each.
//
// Invariants: every idle connection is open, commits each statement on its own, and was made
// with the pool's connect string and prepared by its session setup; at most kIdle are kept.
// After Clear the pool keeps nothing and connects nothing more.
class ConnectionPool {
public:
    // `prepare` runs on every new connection (session settings); false refuses the connection.
    ConnectionPool(const QString& connectString, std::function<bool(Connection&)> prepare);
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // An idle connection, or a new one. Throws Error when connecting fails or the pool is cleared.
    std::unique_ptr<Connection> Take();
    // Keeps a connection for the next Take; one in a transaction, closed, or beyond kIdle is dropped.
    void Give(std::unique_ptr<Connection> connection);
    // Drops the idle connections; later gifts are dropped too.
    void Clear();

    static constexpr size_t kIdle = 4;

private:
    QString m_strConnect;
    std::function<bool(Connection&)> m_prepare;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Connection>> m_idle;
    bool m_bCleared = false;
};

}  // namespace platform::odbc
