/*
 * Writes and reads the user's data sources through the ODBC installer library and lists the
 * installed drivers. The functions that touch a data source hold a UserConfigScope, which switches
 * the library to the user's configuration and afterwards puts the former mode back. A failed
 * library call goes through Fail, which prefers the installer's own text to a general sentence.
 */
#include "Installer.h"

#include <QDir>
#include <QFile>

#include <odbcinst.h>

namespace platform::odbc::installer {

namespace {

// Makes user data sources the target of the profile functions for its lifetime.
class UserConfigScope {
public:
    // The mode outlasts the call that sets it, so the former one is remembered first and restored
    // by the destructor.
    UserConfigScope()
    {
        SQLGetConfigMode(&m_previous);
        SQLSetConfigMode(ODBC_USER_DSN);
    }
    ~UserConfigScope() { SQLSetConfigMode(m_previous); }
    UserConfigScope(const UserConfigScope&) = delete;
    UserConfigScope& operator=(const UserConfigScope&) = delete;

private:
    UWORD m_previous = ODBC_BOTH_DSN;
};

void Fail(QString* error, const QString& fallback)
{
    if (!error)
        return;
    // The data source writers call Fail while their UserConfigScope still stands, so the text is
    // read before the destructor makes another installer call.
    const QString text = LastInstallerError();
    *error = text.isEmpty() ? fallback : text;
}

// Runs after the write, because the file may only have come into being with it.
void RestrictToOwner()
{
    const QString file = UserDataSourceFile();
    if (QFile::exists(file))
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace

QString UserDataSourceFile()
{
    const QByteArray env = qgetenv("ODBCINI");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QDir::homePath() + QStringLiteral("/.odbc.ini");
}

QString LastInstallerError()
{
    QStringList texts;
    // The installer keeps at most eight error records, numbered from 1.
    for (WORD i = 1; i <= 8; ++i) {
        DWORD code = 0;
        char message[SQL_MAX_MESSAGE_LENGTH] = {};
        WORD length = 0;
        const RETCODE rc = SQLInstallerError(i, &code, message, sizeof message, &length);
        if (rc == SQL_NO_DATA || !SQL_SUCCEEDED(rc))
            break;
        texts << QString::fromUtf8(message);
    }
    return texts.join(QLatin1Char('\n'));
}

bool WriteUserDataSourceAttributes(const QString& name, const Attributes& attributes, QString* error)
{
    UserConfigScope scope;
    const QByteArray dsn = name.toUtf8();
    // A failure stops the loop; the attributes written before it stay in the file.
    for (const auto& [key, value] : attributes) {
        if (!SQLWritePrivateProfileString(dsn.constData(), key.toUtf8().constData(), value.toUtf8().constData(),
                                          "odbc.ini")) {
            Fail(error, QStringLiteral("The data source \"%1\" could not be written.").arg(name));
            return false;
        }
    }
    RestrictToOwner();
    return true;
}

bool WriteUserDataSource(const QString& name, const QString& driver, const Attributes& attributes, QString* error)
{
    if (name.isEmpty() || !SQLValidDSN(name.toUtf8().constData())) {
        if (error)
            *error = QStringLiteral("\"%1\" is not a valid data source name.").arg(name);
        return false;
    }
    {
        // The block ends this scope before WriteUserDataSourceAttributes opens its own.
        UserConfigScope scope;
        if (!SQLWriteDSNToIni(name.toUtf8().constData(), driver.toUtf8().constData())) {
            Fail(error, QStringLiteral("The data source \"%1\" could not be added.").arg(name));
            return false;
        }
    }
    return WriteUserDataSourceAttributes(name, attributes, error);
}

QString UserDataSourceDriver(const QString& name)
{
    UserConfigScope scope;
    char value[1024] = {};
    const int length = SQLGetPrivateProfileString(name.toUtf8().constData(), "Driver", "", value, sizeof value, "odbc.ini");
    return length > 0 ? QString::fromUtf8(value) : QString();
}

QStringList InstalledDrivers(QString* error)
{
    // The names come one after another, each ended by a NUL, with an empty name as the end. Two
    // bytes are withheld from the call, so the zeroed buffer ends in a double NUL even when the
    // list fills it.
    std::vector<char> buffer(16384, '\0');
    WORD used = 0;
    if (!SQLGetInstalledDrivers(buffer.data(), WORD(buffer.size() - 2), &used)) {
        Fail(error, QStringLiteral("The installed ODBC drivers could not be listed."));
        return {};
    }
    QStringList names;
    const char* p = buffer.data();
    const char* end = buffer.data() + buffer.size();
    while (p < end && *p) {
        const QByteArray item(p);
        names << QString::fromUtf8(item);
        p += item.size() + 1;
    }
    return names;
}

bool ManageDataSources(void* parentWindow, QString* error)
{
    // The call receives the address of this structure in place of a plain window handle.
    ODBCINSTWND window{};
    window.hWnd = parentWindow;
    if (!SQLManageDataSources(reinterpret_cast<HWND>(&window))) {
        Fail(error, QStringLiteral("No ODBC administrator is available."));
        return false;
    }
    return true;
}

}  // namespace platform::odbc::installer
