// The generated sites in a real browser: tests/output/browser_check.py serves them on loopback
// and follows every link and picture with headless Chromium.

#include "SiteTestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

using namespace kes::test;

namespace {

// The fixture sets up the record list once per test, and Check does the rest: it generates the
// site with the options a test sets and then runs the script on the result.
class Browser : public SiteTest {
protected:
    void SetUp() override
    {
        // Checked before SiteTest::SetUp, so a machine without the browser skips the test before
        // any site collection is set up.
        if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
            GTEST_SKIP() << "chromium is not installed (scripts/setup installs it)";
        SiteTest::SetUp();
        // Every record with its file, in a 2 x 2 table: three thumbnail pages.
        m_list.RemoveAll();
        // Nine ids, with 8 left out: at four cells a page they fill two pages and leave one record
        // for a third, so a partly filled last page is followed too.
        for (int id : {1, 2, 3, 4, 5, 6, 7, 9, 10})
            m_list.Add(id);
    }
    // Generates the site and lets the browser check it.
    void Check(const std::function<void(CHTMLExport&)>& setup, bool search = false)
    {
        auto e = NewExport();
        e->m_nTableWidth = e->m_nTableHeight = 2;
        // Set before setup runs, so a test's own options come last and can replace the small
        // table.
        e->m_bOverwriteTableDimensions = 1;
        setup(*e);
        // A failed generation ends Check here, with the texts of the message boxes as the
        // explanation, and the browser never starts.
        ASSERT_TRUE(e->GenerateSite(m_db.get(), m_list)) << Boxes().join(QLatin1Char('|')).toStdString();
        QProcess check;
        QStringList args{QStringLiteral(KES_SOURCE_DIR "/tests/output/browser_check.py"), QStringLiteral("--root"),
                         m_home.filePath("www"), QStringLiteral("--start"), QStringLiteral("/site/default.htm"),
                         QStringLiteral("--timeout"), QStringLiteral("200")};
        if (search)
            args << QStringLiteral("--search");
        // Errors the script prints land in the same output, so the failure messages below show
        // them as well.
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(QStringLiteral("python3"), args);
        // The wait is in milliseconds, four minutes in all. It also fails when python3 cannot be
        // started.
        ASSERT_TRUE(check.waitForFinished(240000)) << "the browser check did not end";
        const QString output = QString::fromUtf8(check.readAll());
        EXPECT_EQ(check.exitCode(), 0) << output.toStdString();
        // Exit code 0 alone is not enough: the script must also have reported its page count, so a
        // run that ends early and quietly fails.
        EXPECT_TRUE(output.contains(QStringLiteral("pages loaded: "))) << output.toStdString();
    }
};

TEST_P(Browser, SeparatePagesToFullImages)
{
    Check([](CHTMLExport& e) { e.m_nLinkType = 1; });
}

TEST_P(Browser, OnePageFileToFullImages)
{
    Check([](CHTMLExport& e) {
        e.m_nLinkType = 1;
        e.m_bSeparatePages = 0;
    });
}

TEST_P(Browser, SeparatePagesToRecordPages)
{
    Check([](CHTMLExport& e) { e.m_nLinkType = 2; });
}

TEST_P(Browser, OnePageFileToRecordPages)
{
    Check([](CHTMLExport& e) {
        e.m_nLinkType = 2;
        e.m_bSeparatePages = 0;
    });
}

TEST_P(Browser, SearchSite)
{
    // Written before Check, because the site is generated inside it and the program has to be in
    // the template folder by then.
    Write(TemplateFolder() + QStringLiteral("Kes.cgi"), "#!/bin/sh\n");
    Check(
        [](CHTMLExport& e) {
            e.m_bSearchEngine = 1;
            e.m_nLinkType = 2;
            e.m_bKeywordTable = 1;
        },
        true);
}

INSTANTIATE_TEST_SUITE_P(Engines, Browser, ::testing::Values(Engine::SQLite), EngineName);

}  // namespace
