// What start-up makes sure of before it builds anything: that no other copy runs, that the
// Qt run time is recent enough, that the program is installed, its language bundle, and the
// ODBC drivers its collections need.

#include "KesApp.h"

#include "SingleInstance.h"

#include "platform/framework/MessageBox.h"
#include "platform/odbc/Installer.h"
#include "platform/registry/Profile.h"
#include "platform/registry/Store.h"

#include <QtGlobal>
#include <QVersionNumber>

#include <dlfcn.h>


using namespace platform::framework;
using platform::registry::Profile;
using platform::registry::Store;

#ifndef KES_VERSION_MAJOR
#define KES_VERSION_MAJOR 4
#define KES_VERSION_MINOR 0
#endif

namespace {

// The program's version in the form of a version block's product version: two digits of the
// major version, then two of the minor version ("0, 4, 0, 0" is 4.00).
QString ProductVersionText()
{
    const int major = KES_VERSION_MAJOR;
    const int minor = KES_VERSION_MINOR;
    return QStringLiteral("%1, %2, %3, %4").arg(major / 10 % 10).arg(major % 10).arg(minor / 10 % 10).arg(minor % 10);
}

// The name under which unixODBC knows the driver of file collections.
const QString kAccessRoleDriver = QStringLiteral("SQLite3");

// The file the Qt run time was loaded from, for the obsolete-version box.
QString QtLibraryPath()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&qVersion), &info) && info.dli_fname)
        return QString::fromLocal8Bit(info.dli_fname);
    return QStringLiteral("the Qt 6 libraries");
}

}  // namespace

// ---- program keys ---------------------------------------------------------------------------

bool CKesApp::OpenProgramKeys(const QString& keyPath, bool createUserKeyAnyway)
{
    // Both roots hold the product key's contents; the key path names the product.
    Q_UNUSED(keyPath);
    m_hMachineKey = std::make_unique<Store>(MachineStorePath(), true);
    const bool installed = m_hMachineKey->IsPresent();
    m_profile.reset();
    m_hUserKey.reset();
    if (installed || createUserKeyAnyway)
        m_hUserKey = std::make_unique<Store>(UserStorePath(), false);
    if (m_hUserKey)
        m_profile = std::make_unique<Profile>(*m_hUserKey, installed ? m_hMachineKey.get() : nullptr);
    return installed;
}

// ---- environment ----------------------------------------------------------------------------

bool IsQtRuntimeObsolete(const char* runtimeVersion)
{
    const QVersionNumber runtime = QVersionNumber::fromString(QString::fromLatin1(runtimeVersion ? runtimeVersion : ""));
    if (runtime.isNull())
        return true;
    return runtime < QVersionNumber(QT_VERSION_MAJOR, QT_VERSION_MINOR, QT_VERSION_PATCH);
}

QString ProductVersionFromText(const QString& text)
{
    // "a, b, c, d" gives "ab.cd", a leading 0 showing as a blank; characters missing from a
    // short text count as 0.
    QString version = QStringLiteral("xx.xx");
    const int from[] = {0, 3, 6, 9};
    const int to[] = {0, 1, 3, 4};
    for (int i = 0; i < 4; ++i)
        version[to[i]] = from[i] < text.size() ? text[from[i]] : QChar('0');
    if (version[0] == '0')
        version[0] = ' ';
    return version;
}

OdbcDriverState CheckOdbcDrivers(const QStringList& installed, bool ok)
{
    OdbcDriverState state;
    for (const QString& name : installed)
        state.bAccess = state.bAccess || name.startsWith(kAccessRoleDriver, Qt::CaseInsensitive);
    // The Text driver has no counterpart here: it stays absent and nothing is installed.
    state.bText = false;
    if (state.bAccess)
        return state;
    QString text = QStringLiteral("ODBC Driver Installation Error\n\nThe ODBC driver \"%1\" is not installed, so "
                                  "collections cannot be opened or created.")
                       .arg(kAccessRoleDriver);
    if (!ok)
        text += QStringLiteral("\nThe list of installed ODBC drivers could not be read.");
    text += QStringLiteral("\n\nInstall the SQLite ODBC driver of your distribution (on Debian the package "
                           "libsqliteodbc), then start Kestrela again.");
    MessageBox(nullptr, text, QStringLiteral("Install SQLite ODBC Driver"), MB_OK | MB_ICONSTOP);
    return state;
}

OdbcDriverState CheckOdbcDrivers()
{
    QString error;
    const QStringList installed = platform::odbc::installer::InstalledDrivers(&error);
    return CheckOdbcDrivers(installed, error.isEmpty());
}

bool CKesApp::CheckEnvironment(bool firstRun)
{
    // A copy that came up since the hand-off was tried: bring it to the front instead.
    if (BringRunningInstanceToFront())
        return false;

    const bool obsolete = IsQtRuntimeObsolete(qVersion());
    m_strProductVersion = ProductVersionFromText(ProductVersionText());

    if (!OpenProgramKeys(QString::fromLatin1(KES_PRODUCT_KEY), false)) {
        LoadLanguageDll(0);
        MessageBoxId(IDS_NOT_INSTALLED, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    m_nLanguage = GetProfileInt(QStringLiteral("Locale"), QStringLiteral("Language"), 0);
    LoadLanguageDll(m_nLanguage);

    CheckOdbcDrivers();

    if (obsolete && !firstRun) {
        MessageBox(nullptr,
                   QStringLiteral("Your system has an obsolete version of ") + QtLibraryPath() +
                       QStringLiteral("\nKestrela was built for Qt %1 and may not work with Qt %2.\nUpdate the Qt 6 "
                                      "packages of your system with its package manager.")
                           .arg(QStringLiteral(QT_VERSION_STR), QString::fromLatin1(qVersion())),
                   QString(), MB_OK | MB_ICONEXCLAMATION);
    }
    return true;
}
