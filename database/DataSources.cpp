/*
 * Chooses ODBC data sources and drivers by scoring their names, and writes user data sources
 * through the installer. The scoring functions work on plain lists of names, and the Find
 * functions feed them the driver manager's lists. At start-up the existing data sources are
 * searched first; only when none scores does installation pick a driver, write the entries and
 * lead to a second search.
 */
#include "DataSources.h"

#include "ConnectString.h"

#include "app/Log.h"
#include "platform/odbc/Environment.h"
#include "platform/odbc/Installer.h"

#include <vector>

namespace {

// The words that find the embedded engine's driver ("SQLite3" scores above the older "SQLite").
const char* const kAccessDriverWord1 = "SQLite3";
// The first word contains this one, so a "SQLite3" description matches both and scores 2, while a
// plain "SQLite" one scores 1.
const char* const kAccessDriverWord2 = "SQLite";
const char* const kTextDriverWord1 = "Kestrela";
const char* const kTextDriverWord2 = "Text";

}  // namespace

QString BestAccessDataSource(const QStringList& names)
{
    QString best;
    int bestScore = 0;
    for (const QString& name : names) {
        int score = 0;
        if (name.contains(QLatin1String("Access")))
            ++score;
        if (name.contains(QLatin1String("Access 7.0")))
            ++score;
        // The program's own name also contains "Access", so "Orn Access" gets 1 + 3 = 4 and beats
        // a foreign "Access 7.0" with 1 + 1 = 2.
        if (name.contains(QLatin1String(kAccessDataSource)))
            score += 3;
        // Strictly greater: on a tie the earlier name stays, and a name scoring 0 is never taken.
        if (score > bestScore) {
            bestScore = score;
            best = name;
        }
    }
    return best;
}

QString BestDriver(const QStringList& descriptions, const QString& word1, const QString& word2)
{
    QString best;
    int bestScore = 0;
    for (const QString& d : descriptions) {
        // An empty word is skipped because contains() is true for an empty string, which would
        // give every description a point.
        const int score = (!word1.isEmpty() && d.contains(word1) ? 1 : 0) + (!word2.isEmpty() && d.contains(word2) ? 1 : 0);
        if (score > bestScore) {
            bestScore = score;
            best = d;
        }
    }
    return best;
}

QString FindAccessDataSource()
{
    std::vector<platform::odbc::DataSourceInfo> sources;
    platform::odbc::Environment::Shared().DataSources(&sources);
    QStringList names;
    for (const auto& s : sources)
        names << s.name;
    return BestAccessDataSource(names);
}

QString FindDriver(const QString& word1, const QString& word2)
{
    std::vector<platform::odbc::DriverInfo> drivers;
    platform::odbc::Environment::Shared().Drivers(&drivers);
    QStringList descriptions;
    for (const auto& d : drivers)
        descriptions << d.description;
    return BestDriver(descriptions, word1, word2);
}

QString DriverOfDataSource(const QString& name)
{
    std::vector<platform::odbc::DataSourceInfo> sources;
    platform::odbc::Environment::Shared().DataSources(&sources);
    // The name must match exactly, case included.
    for (const auto& s : sources)
        if (s.name == name)
            return s.driver;
    return QString();
}

bool ConfigDataSource(int request, const QString& driver, const QString& attributes)
{
    QString items = attributes;
    // The file type is added for this one driver description only, and a value given by the caller
    // wins.
    if (driver == QLatin1String("Access Data (*.mdb)") && !items.contains(QLatin1String("FileType=")))
        items += QStringLiteral("FileType=RedISAM;");

    // The installer's list form: NUL-separated items.
    const QByteArray list = MakeAttributeList(items);
    QString name;
    platform::odbc::installer::Attributes rest;
    // Splitting at the NULs leaves empty pieces at the list's end, which are skipped.
    for (const QByteArray& raw : list.split('\0')) {
        if (raw.isEmpty())
            continue;
        const QString item = QString::fromUtf8(raw);
        // Split at the first "=", so a value may itself contain one. An item without "=" or with
        // nothing before it is dropped.
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = item.left(eq);
        const QString value = item.mid(eq + 1);
        // DSN becomes the name and DRIVER is left out, since the driver comes as its own
        // parameter; everything else is stored as attributes. "DSN=Orn Access;" thus gives a name
        // and no attributes.
        if (key.compare(QLatin1String("DSN"), Qt::CaseInsensitive) == 0)
            name = value;
        else if (key.compare(QLatin1String("DRIVER"), Qt::CaseInsensitive) != 0)
            rest.push_back({key, value});
    }
    if (name.isEmpty())
        return false;

    QString error;
    // Stays false for a request that is neither of the two known ones.
    bool ok = false;
    if (request == kAddDataSource) {
        ok = platform::odbc::installer::WriteUserDataSource(name, driver, rest, &error);
    } else if (request == kConfigureDataSource) {
        // Only a data source of the user's own file: writing into it may not shadow a system one.
        if (platform::odbc::installer::UserDataSourceDriver(name).isEmpty())
            return false;
        // With no attributes there is nothing to write, and that counts as success.
        ok = rest.empty() || platform::odbc::installer::WriteUserDataSourceAttributes(name, rest, &error);
    }
    // Logged only when the installer gave a reason; the early refusals above return false without
    // a log line.
    if (!ok && !error.isEmpty())
        LogPrintf("Data source \"%s\" not written: %s\n", name.toUtf8().constData(), error.toUtf8().constData());
    return ok;
}

bool InstallDataSources()
{
    const QString access = QLatin1String(kAccessDataSource);
    // Asks for the user's own entry, not the driver manager's whole list. Any driver found there,
    // whichever it is, leaves the entry untouched.
    if (platform::odbc::installer::UserDataSourceDriver(access).isEmpty()) {
        const QString driver = FindDriver(QLatin1String(kAccessDriverWord1), QLatin1String(kAccessDriverWord2));
        if (driver.isEmpty()) {
            LogPrintf("No SQLite ODBC driver is installed: the data source \"%s\" cannot be added.\n", kAccessDataSource);
            return false;
        }
        if (!ConfigDataSource(kAddDataSource, driver, QStringLiteral("DSN=%1;").arg(access)))
            return false;
    }
    // Reached only once the file database's entry stands, so a missing text driver cannot hold
    // that one back.
    const QString text = FindDriver(QLatin1String(kTextDriverWord1), QLatin1String(kTextDriverWord2));
    if (text.isEmpty())
        return true;  // no text-file driver on this system: such collections cannot be made
    if (!platform::odbc::installer::UserDataSourceDriver(QLatin1String(kTextDataSource)).isEmpty())
        return true;
    // Once a text driver is found, failing to write its entry does make the whole call fail.
    return ConfigDataSource(kAddDataSource, text, QStringLiteral("DSN=%1;").arg(QLatin1String(kTextDataSource)));
}

QString FindOrInstallAccessDataSource()
{
    QString best = FindAccessDataSource();
    // Any data source with "Access" in its name prevents installation. The second search goes
    // through the same scoring, so the result is a name the driver manager lists, or "" if
    // installing failed.
    if (best.isEmpty() && InstallDataSources())
        best = FindAccessDataSource();
    return best;
}
