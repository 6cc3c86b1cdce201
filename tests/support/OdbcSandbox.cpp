/*
 * Writes driver and data source settings into a temporary folder and points the ODBC driver
 * manager at them through environment variables, once per process.
 */
#include "OdbcSandbox.h"

#include <QFile>
#include <QTemporaryDir>

namespace kes::test {

namespace {
struct OdbcSandbox {
    OdbcSandbox()
    {
        QFile drivers(dir.filePath(QStringLiteral("odbcinst.ini")));
        if (drivers.open(QIODevice::WriteOnly))
            drivers.write("[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=libsqlite3odbc.so\nSetup=libsqlite3odbc.so\n\n"
                          "[PostgreSQL Unicode]\nDescription=PostgreSQL ODBC driver (Unicode version)\nDriver=psqlodbcw.so\n"
                          "Setup=libodbcpsqlS.so\n");
        drivers.close();
        QFile system(dir.filePath(QStringLiteral("odbc.ini")));
        system.open(QIODevice::WriteOnly);
        system.close();
        userIni = dir.filePath(QStringLiteral("user-odbc.ini"));
        // ODBCSYSINI names the folder holding the two system files, while ODBCINI names the user
        // file itself.
        qputenv("ODBCSYSINI", dir.path().toLocal8Bit());
        qputenv("ODBCINI", userIni.toLocal8Bit());
    }
    QTemporaryDir dir;
    QString userIni;
};
}  // namespace

const QString& OdbcSandboxUserIni()
{
    // Static, so the folder and the returned reference last until the process exits.
    static OdbcSandbox sandbox;
    return sandbox.userIni;
}

}  // namespace kes::test
