/*
 * Hands out open connections and takes them back; the mutex guards only the idle list and the
 * cleared flag.
 */
#include "ConnectionPool.h"

#include "Error.h"

namespace platform::odbc {

ConnectionPool::ConnectionPool(const QString& connectString, std::function<bool(Connection&)> prepare)
    : m_strConnect(connectString), m_prepare(std::move(prepare))
{
}

std::unique_ptr<Connection> ConnectionPool::Take()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bCleared)
            throw Error(QStringLiteral("The collection's connection is closed."));
        if (!m_idle.empty()) {
            std::unique_ptr<Connection> c = std::move(m_idle.back());
            m_idle.pop_back();
            return c;
        }
    }
    // Connecting and preparing run after the lock is released, so a slow connect does not hold up
    // other threads that take or give.
    auto c = std::make_unique<Connection>();
    if (!c->Open(m_strConnect))
        throw Error(c->LastError(), c->LastState());
    if (m_prepare && !m_prepare(*c))
        throw Error(c->LastError(), c->LastState());
    return c;
}

void ConnectionPool::Give(std::unique_ptr<Connection> connection)
{
    if (!connection || !connection->IsOpen() || connection->InTransaction())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bCleared && m_idle.size() < kIdle)
        m_idle.push_back(std::move(connection));
}

void ConnectionPool::Clear()
{
    // Declared outside the locked block, so the connections swapped into it are destroyed after
    // the mutex is released.
    std::vector<std::unique_ptr<Connection>> idle;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bCleared = true;
        idle.swap(m_idle);
    }
}

}  // namespace platform::odbc
