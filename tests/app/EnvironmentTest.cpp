/*
 * Checks two start-up decisions: which installed ODBC drivers satisfy the program, and how Qt
 * runtime and product version texts are judged. The driver test runs a table of driver lists and
 * compares the returned state with the message boxes collected in m_boxes.
 */
#include "AppTestHome.h"

#include "app/KesApp.h"

#include <gtest/gtest.h>

namespace {

using EnvironmentTest = AppTestHome;

TEST_F(EnvironmentTest, OnlyAMissingSqliteDriverIsReportedAndTheTextDriverIsAlwaysAbsent)
{
    struct Case {
        QStringList installed;
        bool ok;
        bool access;
    };
    const Case cases[] = {
        {{"PostgreSQL Unicode", "SQLite3"}, true, true},
        {{"sqlite3 (custom build)"}, true, true},
        {{"SQLite", "PostgreSQL ANSI"}, true, false},  // the old SQLite 2 driver will not do
        {{}, false, false},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so the box count below belongs to this case alone.
        m_boxes.clear();
        const OdbcDriverState state = CheckOdbcDrivers(c.installed, c.ok);
        EXPECT_EQ(state.bAccess, c.access) << c.installed.join(',').toStdString();
        EXPECT_FALSE(state.bText);
        // This must stop the test on failure, because front() below needs a box to be there.
        ASSERT_EQ(m_boxes.size(), c.access ? 0u : 1u) << c.installed.join(',').toStdString();
        if (!c.access) {
            EXPECT_TRUE(m_boxes.front().startsWith("ODBC Driver Installation Error"));
        }
    }
}

TEST_F(EnvironmentTest, RuntimeAndProductVersions)
{
    EXPECT_FALSE(IsQtRuntimeObsolete(qVersion()));
    EXPECT_FALSE(IsQtRuntimeObsolete("6.10.0"));  // compared as numbers, not as text
    EXPECT_TRUE(IsQtRuntimeObsolete("5.15.8"));
    EXPECT_TRUE(IsQtRuntimeObsolete("not a version"));
    EXPECT_TRUE(IsQtRuntimeObsolete(nullptr));

    // The four numbers become the digits of "NN.NN" and a leading zero becomes a blank: 0, 4, 0, 0
    // gives " 4.00".
    EXPECT_EQ(ProductVersionFromText("0, 4, 0, 0"), " 4.00");
    EXPECT_EQ(ProductVersionFromText("1, 2, 3, 4"), "12.34");
    EXPECT_EQ(ProductVersionFromText(""), " 0.00");
    ASSERT_TRUE(theApp.CheckEnvironment(false));
    EXPECT_EQ(theApp.m_strProductVersion, " 4.00");
}

}  // namespace
