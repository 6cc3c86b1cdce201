/*
 * Makes a keyword through the database classes and has the external isql program read it back, so
 * both the stored row and the connect string must work outside the program. The record set is
 * closed before isql starts; exit code and output decide the result.
 */
#include "DatabaseTestSupport.h"

#include "database/Keywords.h"

#include <gtest/gtest.h>

#include <QProcess>

using namespace kes::test;

// unixODBC's own client reads a collection made here, with the connect string the collection keeps.
class IsqlReads : public EngineTest {};

TEST_P(IsqlReads, ACollectionMadeByKestrela)
{
    auto db = NewCollection();
    {
        CKeywords keywords(db.get(), 0);
        ASSERT_TRUE(keywords.CanAppend());
        keywords.AddNew();
        keywords.m_KID = 1;
        keywords.m_KEYWORD = QStringLiteral("Bob's café");
        ASSERT_TRUE(keywords.Update());
    }
    QString connect = db->GetConnect().mid(5);  // without "ODBC;"
    QProcess isql;
    isql.start(QStringLiteral("isql"), {QStringLiteral("-b"), QStringLiteral("-k"), connect});
    ASSERT_TRUE(isql.waitForStarted());
    isql.write("SELECT KID, KEYWORD FROM KesKeys\n");
    // End of input lets isql finish after the one query; with the channel left open it would wait
    // for more until the 20 seconds ran out.
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(20000));
    const QString out = QString::fromUtf8(isql.readAllStandardOutput());
    EXPECT_EQ(isql.exitCode(), 0) << out.toStdString() << isql.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Bob's café"))) << out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, IsqlReads, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
