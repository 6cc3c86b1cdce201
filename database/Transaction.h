#pragma once

#include <QString>

namespace platform::odbc {
class Connection;
}

// One transaction on a connection for the lifetime of the object: automatic commit is off from
// construction to Commit or Rollback, and the destructor rolls back what was not committed.
// Afterwards the connection commits every statement on its own again, as the rest of the
// program expects.
//
// Inside another transaction on the same connection the object is a save point of it instead:
// Commit keeps its changes as part of the outer transaction, Rollback takes back only what was
// done since it began, and the outer transaction decides what becomes permanent.
//
// Invariants: m_bActive is true exactly while automatic commit is off on m_connection because
// of this object, or while its save point stands; a connection that refuses either leaves the
// object inactive, and the caller must then not count on a rollback.
class CTransaction {
public:
    explicit CTransaction(platform::odbc::Connection& connection);
    ~CTransaction();
    CTransaction(const CTransaction&) = delete;
    CTransaction& operator=(const CTransaction&) = delete;

    bool IsActive() const { return m_bActive; }
    // Makes the changes permanent; false (and rolled back) when the engine refuses.
    bool Commit();
    void Rollback();

private:
    bool End(bool commit);

    platform::odbc::Connection& m_connection;
    bool m_bActive = false;  // automatic commit is off because of this object, or its save point stands
    QString m_strSavePoint;  // the save point's name inside an outer transaction; empty: outermost
};
