/*
 * Checks how an Access data source and a driver are picked by name, then runs the install path
 * against a private user ini file. The first test is pure string choice and touches no
 * configuration. The second is one long sequence in which each stage builds on the previous: the
 * data source is created, altered, installed again, used to connect a collection and finally
 * picked in the chooser dialog. Its steps therefore can't be reordered or run alone.
 */
#include "DatabaseTestSupport.h"

#include "database/DataSourceDlg.h"
#include "database/DataSources.h"

#include "platform/odbc/Installer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QListWidget>
#include <QTimer>

using namespace kes::test;

TEST(DataSources, TheBestAccessDataSourceAndDriver)
{
    // Between "Access A" and "Access B" the first one listed wins, while "Access 7.0 files" beats
    // the "Access files" ahead of it. An empty string means that no name qualifies, as with the
    // lower-case "access".
    const struct {
        QStringList names;
        const char* best;
    } sources[] = {
        {{QStringLiteral("My Access"), QStringLiteral("Orn Access")}, "Orn Access"},
        {{QStringLiteral("Access files"), QStringLiteral("Access 7.0 files")}, "Access 7.0 files"},
        {{QStringLiteral("Access A"), QStringLiteral("Access B")}, "Access A"},
        {{QStringLiteral("Photos"), QStringLiteral("access")}, ""},
    };
    for (const auto& c : sources)
        EXPECT_EQ(BestAccessDataSource(c.names).toStdString(), c.best);

    // "SQLite3" is asked for first and "SQLite" second. Both are in the list, so the first choice
    // must win although "SQLite" stands earlier.
    const QStringList drivers = {QStringLiteral("PostgreSQL Unicode"), QStringLiteral("SQLite"), QStringLiteral("SQLite3")};
    EXPECT_EQ(BestDriver(drivers, QStringLiteral("SQLite3"), QStringLiteral("SQLite")), QStringLiteral("SQLite3"));
    EXPECT_EQ(BestDriver(drivers, QStringLiteral("Kestrela"), QStringLiteral("Text")), QString());
}

class InstalledDataSources : public EngineTest {};

TEST_P(InstalledDataSources, OrnAccessIsMadeOnceAndCarriesCollections)
{
    // Without the file there are no user data sources, so the lookup must come back empty before
    // the install creates one.
    QFile::remove(PrivateUserIni());
    EXPECT_EQ(FindAccessDataSource(), QString());
    EXPECT_EQ(FindOrInstallAccessDataSource(), QStringLiteral("Orn Access"));
    EXPECT_EQ(DriverOfDataSource(QStringLiteral("Orn Access")), QStringLiteral("SQLite3"));
    // Masking with the group and other bits leaves nothing when only the owner can read or write
    // the file.
    EXPECT_EQ(QFile::permissions(PrivateUserIni()) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());

    // A data source the user changed keeps its settings.
    ASSERT_TRUE(platform::odbc::installer::WriteUserDataSourceAttributes(QStringLiteral("Orn Access"),
                                                                           {{QStringLiteral("Timeout"), QStringLiteral("5000")}}));
    EXPECT_TRUE(InstallDataSources());
    QFile ini(PrivateUserIni());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("5000"));

    EXPECT_FALSE(ConfigDataSource(kConfigureDataSource, QStringLiteral("SQLite3"), QStringLiteral("DSN=Not there;X=1;")));

    // A collection on the data source: the driver comes from the data source.
    CCollectionDatabase db;
    // Only the data source and the path are set. m_strDriver stays untouched, so the value checked
    // after Connect must have been filled in by it.
    db.m_strDataSource = QStringLiteral("Orn Access");
    db.m_strDatabasePath = m_dir.filePath(QStringLiteral("c.db"));
    ASSERT_TRUE(db.Connect()) << CCollectionDatabase::LastError().toStdString();
    EXPECT_EQ(db.m_strDriver, QStringLiteral("SQLite3"));
    EXPECT_TRUE(db.GetConnect().startsWith(QLatin1String("ODBC;DSN=Orn Access;")));
    EXPECT_EQ(db.m_strDataSource, QStringLiteral("Orn Access"));
    EXPECT_EQ(db.m_strDatabasePath, m_dir.filePath(QStringLiteral("c.db")));

    // The chooser lists it and takes a double click.
    CDataSourceDlg dlg;
    ASSERT_TRUE(dlg.HasTemplate());
    // DoModal blocks until the dialog closes, so the click is queued beforehand and runs once the
    // dialog's event loop starts.
    QTimer::singleShot(0, &dlg, [&dlg] {
        auto* list = qobject_cast<QListWidget*>(dlg.GetDlgItem(CDataSourceDlg::IDC_LIST));
        ASSERT_TRUE(list && list->count() == 1);
        EXPECT_TRUE(dlg.GetDlgItem(platform::framework::IDOK)->isEnabled());
        emit list->itemDoubleClicked(list->item(0));
    });
    EXPECT_EQ(dlg.DoModal(), platform::framework::IDOK);
    EXPECT_EQ(dlg.m_strDataSource, QStringLiteral("Orn Access"));
}

INSTANTIATE_TEST_SUITE_P(Engine, InstalledDataSources, ::testing::Values(Engine::SQLite), EngineName);
