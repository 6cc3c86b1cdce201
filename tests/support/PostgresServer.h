#pragma once

#include <QString>

#include <memory>
#include <sys/types.h>

namespace kes::test {

// A private PostgreSQL 15 server for the tests of one process: a cluster made with initdb in a
// temporary folder, listening on a free loopback port (and a socket in that folder), with trust
// authentication for the user "postgres" and password authentication for the user "kes_pw"
// (password "kes secret;pw"). As root it runs as the "postgres" system user. It is stopped and
// its folder removed when the process ends; should the process die first, the server gets a
// signal that shuts it down.
class PostgresServer {
public:
    // The process's server, started on first use; null when it could not start (*error says why).
    static PostgresServer* Shared(QString* error = nullptr);

    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    int Port() const { return m_port; }
    // Connect items for the "PostgreSQL Unicode" driver, without a password.
    QString ConnectItems(const QString& user = QStringLiteral("postgres"),
                         const QString& database = QStringLiteral("postgres")) const;
    // Makes a new, empty database for one test, so that no test sees what another left; its
    // name, or empty when it could not be made (*error says why). The password user may work
    // in it too.
    QString NewDatabase(QString* error = nullptr);
    // Runs one statement through psql on a database of the server; false when it fails.
    bool RunSql(const QString& database, const QString& sql, QString* error = nullptr);

    static constexpr const char* kPasswordUser = "kes_pw";
    static constexpr const char* kPassword = "kes secret;pw";

private:
    PostgresServer() = default;
    bool Start(QString* error);
    void Stop();

    QString m_dir;   // the cluster's folder
    int m_port = 0;
    pid_t m_pid = -1;
    int m_nDatabases = 0;  // databases made by NewDatabase
};

}  // namespace kes::test
