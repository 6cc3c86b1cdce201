// Creating and deleting records through the document, and appending records to a portfolio
// document: identifiers, the tables touched, the hints the windows receive, the messages.

#include "DocumentTestSupport.h"

#include "app/KesApp.h"
#include "app/MainFrm.h"
#include "database/DirectQuery.h"
#include "document/RangeHint.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/FormatMessage.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

using namespace kes::test;
using platform::framework::FormatString;
using Hints = std::vector<std::pair<int, int>>;

namespace {

// A collection of records 1..5, each with a thumbnail, a location, a description and a
// keyword; portfolio "Best" (PID 1) holds 2 and 4, portfolio "Other" (PID 2) holds 4.
class RecordsTest : public DocumentTest, public ::testing::WithParamInterface<Engine> {
protected:
    // Writes the rows by SQL and through m_mainSet, then opens the set again so that it lists
    // them. Position p of the collection then holds record p + 1.
    void SetUp() override
    {
        DocumentTest::SetUp();
        m_path = CreateCollection(GetParam());
        m_c = Open(m_path);
        ASSERT_TRUE(m_c) << BoxTexts().join('\n').toStdString();
        Exec(m_c, QStringLiteral("INSERT INTO KesKeys (KID, KEYWORD) VALUES (1, 'sea')"));
        // Every record gets a row in each of the tables that a deletion has to clear, so a table
        // that is forgotten shows up in the test.
        for (int id = 1; id <= 5; ++id) {
            Exec(m_c, QStringLiteral("INSERT INTO KesData (ID, TAGS) VALUES (%1, -1)").arg(id));
            Exec(m_c, QStringLiteral("INSERT INTO KesK2ID (ID, KID) VALUES (%1, 1)").arg(id));
            ASSERT_TRUE(m_c->m_mainSet.WritePath(id, QStringLiteral("/pics/%1.jpg").arg(id)));
            ASSERT_TRUE(m_c->m_mainSet.WriteThumbnail(id, "BM", 2));
            ASSERT_TRUE(m_c->m_mainSet.WriteLongText(id, 0, QStringLiteral("text")));
        }
        // SEQNO is the place within a portfolio, counted from 0. "Best" uses 0 and 1, so the next
        // record appended to it gets 2.
        for (const char* sql : {"INSERT INTO KesFols (PID, PORTFOLIO) VALUES (1, 'Best')",
                                "INSERT INTO KesFols (PID, PORTFOLIO) VALUES (2, 'Other')",
                                "INSERT INTO KesP2ID (ID, PID, SEQNO, RFE) VALUES (2, 1, 0, 0)",
                                "INSERT INTO KesP2ID (ID, PID, SEQNO, RFE) VALUES (4, 1, 1, 0)",
                                "INSERT INTO KesP2ID (ID, PID, SEQNO, RFE) VALUES (4, 2, 0, 0)"})
            Exec(m_c, QString::fromLatin1(sql));
        ASSERT_TRUE(m_c->m_mainSet.Open());
        // Message boxes are answered with Yes unless a test sets another answer.
        m_nAnswer = platform::framework::IDYES;
    }
    // A portfolio is opened as a document of its own, by the collection's path with the portfolio
    // name in parentheses behind it.
    CKesDoc* Portfolio(const char* name)
    {
        return Open(m_path + QStringLiteral("(Portfolio %1)").arg(QLatin1String(name)));
    }
    // Sorts the result, because the queries name no order and the engines may differ. Expected
    // lists must therefore be ascending, and the sequence of records has to be checked in another
    // way, as with GetIDAt().
    std::vector<std::int32_t> Ids(const QString& sql)
    {
        std::vector<std::int32_t> ids = QueryIds(m_c, sql);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    QString m_path;
    CKesDoc* m_c = nullptr;
};

const std::vector<std::int32_t> kAll{1, 2, 3, 4, 5};

}  // namespace

// Deleting record 5 leaves 4 as the highest identifier, so three new records become 5, 6 and 7 and
// the count goes from 4 to 7. AddNewRecords() returns the first of them.
TEST_P(RecordsTest, NewRecordsFollowTheHighestAndArriveCurrent)
{
    // A stale picture under the identifier the next record gets must not show for it.
    Exec(m_c, QStringLiteral("DELETE FROM KesData WHERE ID = 5"));
    ASSERT_TRUE(m_c->m_mainSet.Open());
    m_c->FillCacheEntry(m_c->FindCacheSlot(5, true), 5, new DIB, nullptr);
    ASSERT_TRUE(m_c->FindCacheSlot(5, false));

    RecordHintView& view = WatchRecordHints(m_c);
    EXPECT_EQ(m_c->AddNewRecords(3), 5);
    EXPECT_FALSE(m_c->FindCacheSlot(5, false));
    EXPECT_EQ(m_c->m_mainSet.GetCount(), 7);
    EXPECT_EQ(m_c->m_mainSet.m_ID, 5);  // the first new record is current
    // AddNewRecords() tells the windows nothing; the hints checked further down come from
    // NewRecord().
    EXPECT_TRUE(view.hints.empty());

    // A selection is made only to show that NewRecord() clears it.
    m_c->m_selection.AddRange(0, 1);
    m_c->NewRecord();
    EXPECT_EQ(m_c->m_mainSet.GetCount(), 8);
    EXPECT_EQ(m_c->m_selection.RangeCount(), 0);
    EXPECT_EQ(view.hints, (Hints{{HINT_RECORD_ADDED, 8}, {HINT_MAKE_CURRENT, 8}}));
    EXPECT_TRUE(m_boxes.empty());
}

// Three documents on the same collection are open. The new record 6 must appear in the collection
// and in "Best", while "Other" keeps its single record.
TEST_P(RecordsTest, NewRecordOfAPortfolioJoinsTheCollectionAndEndsThePortfolio)
{
    CKesDoc* best = Portfolio("Best");
    CKesDoc* other = Portfolio("Other");
    ASSERT_TRUE(best && other);
    RecordHintView& inBest = WatchRecordHints(best);
    best->NewRecord();

    EXPECT_EQ(Ids(QStringLiteral("SELECT ID FROM KesData")), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Ids(QStringLiteral("SELECT SEQNO FROM KesP2ID WHERE PID = 1 AND ID = 6")), std::vector<std::int32_t>{2});
    EXPECT_EQ(Ids(QStringLiteral("SELECT ID FROM KesP2ID WHERE PID = 2")), std::vector<std::int32_t>{4});
    EXPECT_EQ(best->m_mainSet.GetCount(), 3);
    // Position 2 is the end of the portfolio, behind records 2 and 4.
    EXPECT_EQ(best->m_mainSet.GetIDAt(2), 6);
    // The collection's own document counts the record although the command was given in the
    // portfolio window.
    EXPECT_EQ(m_c->m_mainSet.GetCount(), 6);
    EXPECT_EQ(other->m_mainSet.GetCount(), 1);
    // The record arrives in the portfolio (appending it), then the command announces it.
    EXPECT_EQ(inBest.hints, (Hints{{HINT_RECORD_ADDED, 6}, {HINT_MAKE_CURRENT, 6}, {HINT_RECORD_ADDED, 6}, {HINT_MAKE_CURRENT, 6}}));
}

TEST_P(RecordsTest, WithoutAListWindowTheCurrentRecordAloneIsDeleted)
{
    m_c->m_selection.AddRange(0, 3);  // counts as empty: no thumbnail or grid window is active
    // Position 2 is record 3. The confirmation therefore speaks of 1 record, not of the 4 in the
    // range.
    m_c->m_selection.SetCurrent(2);
    RecordHintView& view = WatchRecordHints(m_c);

    // With No as the answer the call returns false and the tables stay as they are.
    m_nAnswer = platform::framework::IDNO;
    EXPECT_FALSE(m_c->DeleteSelectedRecords(true));
    EXPECT_EQ(BoxTexts(), QStringList{FormatString(IDS_CONFIRM_DELETE, 1)});
    EXPECT_EQ(Ids(QStringLiteral("SELECT ID FROM KesData")), kAll);

    m_nAnswer = platform::framework::IDYES;
    m_boxes.clear();
    EXPECT_TRUE(m_c->DeleteSelectedRecords(true));
    EXPECT_EQ(BoxTexts(), QStringList{FormatString(IDS_CONFIRM_DELETE, 1)});
    const std::vector<std::int32_t> left{1, 2, 4, 5};
    for (const char* table : {"KesData", "KesThum", "KesPath", "KesText", "KesK2ID"})
        EXPECT_EQ(Ids(QStringLiteral("SELECT ID FROM %1").arg(QLatin1String(table))), left) << table;
    // Record 3 is in no portfolio, so these rows remain as the fixture made them, with 4 listed
    // twice.
    EXPECT_EQ(Ids(QStringLiteral("SELECT ID FROM KesP2ID")), (std::vector<std::int32_t>{2, 4, 4}));
    EXPECT_EQ(m_c->m_mainSet.GetCount(), 4);
    EXPECT_EQ(m_c->m_selection.RangeCount(), 0);
    // The current position was 2 and starts again at 0 after the deletion.
    EXPECT_EQ(m_c->m_selection.m_nCurrent, 0);
    // The reload hint comes first, with -1 for no particular record, and the deleted identifier
    // follows.
    EXPECT_EQ(view.hints, (Hints{{HINT_RELOAD_ALL, -1}, {HINT_RECORD_DELETED, 3}}));

    // Nothing current, nothing selected: nothing is processed, and the user hears so.
    m_c->m_selection.SetCurrent(-1);
    m_boxes.clear();
    view.hints.clear();
    // The argument false drops the confirmation, so the only box is the one with the count of 0.
    EXPECT_FALSE(m_c->DeleteSelectedRecords(false));
    EXPECT_EQ(BoxTexts(), QStringList{FormatString(IDS_RECORDS_PROCESSED, 0)});
    EXPECT_EQ(m_c->m_mainSet.GetCount(), 4);
    EXPECT_EQ(view.hints, (Hints{{HINT_RELOAD_ALL, -1}}));
}

// With a list window active the selection counts. The ranges are added as 3 to 4 and then 0, yet
// the records go in list order: 1, 4, 5.
TEST_P(RecordsTest, SelectedRecordsGoInListOrderAndEscDeletesNothing)
{
    ASSERT_TRUE(ActivateListWindow(m_c));
    RecordHintView& view = WatchRecordHints(m_c);
    m_c->m_selection.AddRange(3, 4);
    m_c->m_selection.AddRange(0, 0);
    ASSERT_EQ(m_c->m_selection.Count(), 3);

    // Esc while the records are collected: nothing is deleted and no count is shown; the
    // windows reload, and hear of no deletion.
    theApp.m_bAbort = true;
    // The flag is set beforehand, so the confirmation still appears and the abort takes effect
    // after it. It must be cleared again, or the second deletion below would stop as well.
    EXPECT_FALSE(m_c->DeleteSelectedRecords(true));
    theApp.m_bAbort = false;
    EXPECT_EQ(BoxTexts(), QStringList{FormatString(IDS_CONFIRM_DELETE, 3)});
    EXPECT_EQ(Ids(QStringLiteral("SELECT ID FROM KesData")), kAll);
    EXPECT_EQ(view.hints, (Hints{{HINT_RELOAD_ALL, -1}}));
    // An aborted run clears the selection too, which is why the same ranges are added again below.
    EXPECT_EQ(m_c->m_selection.RangeCount(), 0);
    // The busy state and the modal depth must be back to their resting values on the aborted path
    // as well.
    EXPECT_FALSE(theApp.IsBusy());
    EXPECT_EQ(theApp.m_nModalDepth, 0);

    m_c->m_selection.AddRange(3, 4);
    m_c->m_selection.AddRange(0, 0);
    view.hints.clear();
    m_boxes.clear();
    EXPECT_TRUE(m_c->DeleteSelectedRecords(false));
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(Ids(QStringLiteral("SELECT ID FROM KesData")), (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(view.hints, (Hints{{HINT_RELOAD_ALL, -1}, {HINT_RECORD_DELETED, 1}, {HINT_RECORD_DELETED, 4}, {HINT_RECORD_DELETED, 5}}));
    EXPECT_FALSE(theApp.IsBusy());
}

// The same command does two things: in a portfolio it removes only the row that ties the record to
// that portfolio, and in the collection it removes the record itself along with its portfolio
// rows.
TEST_P(RecordsTest, DeletingInAPortfolioDetachesOnly)
{
    CKesDoc* best = Portfolio("Best");
    CKesDoc* other = Portfolio("Other");
    ASSERT_TRUE(best && other);
    best->m_selection.SetCurrent(1);  // record 4
    RecordHintView& view = WatchRecordHints(best);
    EXPECT_TRUE(best->DeleteSelectedRecords(true));
    // A portfolio asks with a text of its own, since the record itself is kept.
    EXPECT_EQ(BoxTexts(), QStringList{FormatString(IDS_CONFIRM_DETACH, 1)});
    EXPECT_EQ(Ids(QStringLiteral("SELECT ID FROM KesP2ID WHERE PID = 1")), std::vector<std::int32_t>{2});
    EXPECT_EQ(Ids(QStringLiteral("SELECT ID FROM KesP2ID WHERE PID = 2")), std::vector<std::int32_t>{4});
    EXPECT_EQ(Ids(QStringLiteral("SELECT ID FROM KesData")), kAll);
    EXPECT_EQ(best->m_mainSet.GetCount(), 1);
    EXPECT_EQ(view.hints, (Hints{{HINT_RELOAD_ALL, -1}, {HINT_RECORD_DELETED, 4}}));

    // Deleting from the collection takes the record out of every portfolio window as well.
    m_c->m_selection.SetCurrent(3);  // record 4
    EXPECT_TRUE(m_c->DeleteSelectedRecords(false));
    // "Other" held nothing but record 4, so its open document is now empty.
    EXPECT_EQ(other->m_mainSet.GetCount(), 0);
    EXPECT_EQ(Ids(QStringLiteral("SELECT ID FROM KesP2ID")), std::vector<std::int32_t>{2});
}

// Of {5, 4, 1, 5} only 5 and 1 are appended, in the order given, to positions 2 and 3 behind
// records 2 and 4.
TEST_P(RecordsTest, AppendedToAPortfolioOnceAndAtItsEnd)
{
    CKesDoc* best = Portfolio("Best");
    ASSERT_TRUE(best);
    RecordHintView& view = WatchRecordHints(best);

    // 4 is in already; 5 is named twice.
    EXPECT_TRUE(best->AddIdsToPortfolio(m_c, {5, 4, 1, 5}, false));
    EXPECT_EQ(Ids(QStringLiteral("SELECT ID FROM KesP2ID WHERE PID = 1")), (std::vector<std::int32_t>{1, 2, 4, 5}));
    // The sorted numbers show only that 2 and 3 are both used; which record has which place is
    // settled by GetIDAt() below.
    EXPECT_EQ(Ids(QStringLiteral("SELECT SEQNO FROM KesP2ID WHERE PID = 1 AND ID IN (5, 1)")), (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(best->m_mainSet.GetCount(), 4);
    EXPECT_EQ(best->m_mainSet.GetIDAt(2), 5);
    EXPECT_EQ(best->m_mainSet.GetIDAt(3), 1);
    // Each record really added sends its own pair of hints; the skipped ones send none.
    EXPECT_EQ(view.hints, (Hints{{HINT_RECORD_ADDED, 5}, {HINT_MAKE_CURRENT, 5}, {HINT_RECORD_ADDED, 1}, {HINT_MAKE_CURRENT, 1}}));

    // Quietly, from a portfolio window of the same collection.
    view.hints.clear();
    CKesDoc* other = Portfolio("Other");
    ASSERT_TRUE(other);
    // The source portfolio does not contain record 3 itself, and the call still succeeds. The
    // argument true suppresses the hints, not the appending.
    EXPECT_TRUE(best->AddIdsToPortfolio(other, {3}, true));
    EXPECT_TRUE(view.hints.empty());
    EXPECT_EQ(best->m_mainSet.GetIDAt(4), 3);

    // A refused call returns false and writes no row, as the unchanged list for "Best" shows.
    EXPECT_FALSE(m_c->AddIdsToPortfolio(m_c, {1}, false));  // a collection is no portfolio
    EXPECT_EQ(Ids(QStringLiteral("SELECT ID FROM KesP2ID WHERE PID = 1")), (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
}

// Each test above runs once per engine, against a collection created on that engine.
INSTANTIATE_TEST_SUITE_P(Engines, RecordsTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
