#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// The ODBC installer: data sources written through its profile functions (the Linux drivers
// have no set-up dialogs), the installed-driver list, the administrator.
namespace platform::odbc::installer {

using Attributes = std::vector<std::pair<QString, QString>>;  // key, value in order

// Adds or updates a user data source: its driver and the given attributes. The user's
// data-source file is left readable by its owner only. False with the installer's text.
bool WriteUserDataSource(const QString& name, const QString& driver, const Attributes& attributes,
                         QString* error = nullptr);
// Writes attributes of an existing user data source (the driver stays).
bool WriteUserDataSourceAttributes(const QString& name, const Attributes& attributes, QString* error = nullptr);
// The driver a user data source names in the user's own file; empty when the file has no such
// data source.
QString UserDataSourceDriver(const QString& name);
// The names of the installed drivers.
QStringList InstalledDrivers(QString* error = nullptr);
// Opens the driver manager's administrator over a native window; false when none is available.
bool ManageDataSources(void* parentWindow, QString* error = nullptr);
// The user's data-source file ($ODBCINI, else ~/.odbc.ini).
QString UserDataSourceFile();
// The installer's last error text.
QString LastInstallerError();

}  // namespace platform::odbc::installer
