#pragma once

#include <QString>
#include <QStringList>

// The data sources of the program and the drivers behind them. The embedded engine (SQLite
// through its "SQLite3" driver) takes the role of the file database; its data source keeps the
// name "Orn Access". No driver for plain text files exists here, so "Orn Text" is never made.

inline constexpr const char* kAccessDataSource = "Orn Access";
inline constexpr const char* kTextDataSource = "Orn Text";

// Requests of ConfigDataSource.
inline constexpr int kAddDataSource = 1;
inline constexpr int kConfigureDataSource = 2;

// The best file-database data source among the given names: +1 for "Access", +1 more for
// "Access 7.0", +3 for "Orn Access" (case-sensitive); the first of the highest score above 0,
// else "".
QString BestAccessDataSource(const QStringList& names);
// The first of the descriptions containing the most of the two words (at least one), else "".
QString BestDriver(const QStringList& descriptions, const QString& word1, const QString& word2);

// The same over the driver manager's lists.
QString FindAccessDataSource();
QString FindDriver(const QString& word1, const QString& word2);
// The driver of a data source; "" when the driver manager does not know it.
QString DriverOfDataSource(const QString& name);

// Adds (kAddDataSource) or configures (kConfigureDataSource) a user data source. The attributes
// are "key=value;" items, the DSN item naming it. Configuring touches only a data source the
// user's own file holds. False on failure.
bool ConfigDataSource(int request, const QString& driver, const QString& attributes);

// Makes sure of the program's data sources: "Orn Access" on the embedded engine's driver (a
// user data source of that name that exists already is kept as it is). True when it stands;
// the missing text-file driver is reported in the log and does not count as a failure.
bool InstallDataSources();

// The start-up join for "DefaultDSN": the best file-database data source, after installing the
// program's data sources when there was none. "" when none can be had.
QString FindOrInstallAccessDataSource();
