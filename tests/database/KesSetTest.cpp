/*
 * Checks CKesSet against a real collection on each engine: opening with a sort or a portfolio,
 * moving by identifier and position, reading and parsing fields, saving, field settings and change
 * detection. The fixture makes four fixed records, and most expected lists are worked out from
 * those rows. An edit runs through a move, Edit, SetFieldText and then Update or CancelUpdate.
 * What was saved is checked through a second set, since the first could be showing its own
 * buffers. The last test needs no database and checks a statement rewrite as plain text.
 */
#include "DatabaseTestSupport.h"

#include "app/DateTimeValue.h"
#include "app/KesAppBase.h"
#include "app/Log.h"
#include "database/FieldDesign.h"
#include "database/Info.h"
#include "database/KesSet.h"
#include "database/P2D.h"

#include <gtest/gtest.h>

#include <QFile>

#include <set>

using namespace kes::test;
using platform::odbc::OpenType;

namespace {

// A collection of 45 columns (ID, TAGS, 30 user fields, 13 system fields), so that edits take
// the route by identifier, with a field of every type.
class KesSetTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        m_db = ConnectedDatabase();
        ASSERT_TRUE(m_db->IsOpen());
        // Four typed fields and T5 to T30 make 4 + 26 = 30 user fields. The tests count on this:
        // TAGS is column 0, the user fields are columns 1 to 30 and the system fields 31 to 43, so
        // a field added here moves the expected 35 and 44.
        CFieldDesign design;
        design.Append(QStringLiteral("Title"), FIELD_TYPE_TEXT, 20, true);
        design.Append(QStringLiteral("Amount"), FIELD_TYPE_LONG, 0, false);
        design.Append(QStringLiteral("Taken"), FIELD_TYPE_DATETIME, 0, false);
        design.Append(QStringLiteral("Flag"), FIELD_TYPE_BIT, 0, false);
        for (int i = 5; i <= 30; ++i)
            design.Append(QStringLiteral("T%1").arg(i), FIELD_TYPE_TEXT, 10, false);
        FieldLayout layout;
        ASSERT_TRUE(design.BuildColumnsSql(&layout));
        ASSERT_TRUE(m_db->CreateSchema(layout)) << CCollectionDatabase::LastError().toStdString();
        // Inserted out of identifier order, with two equal titles.
        Insert(3, "beta", "5", "{ts '2001-02-03 04:05:06'}", "1");
        Insert(1, "gamma", "7", "NULL", "0");
        Insert(2, "beta", "NULL", "NULL", "NULL");
        // A date in year 321 stands for the empty date: the tests expect it to read as no text,
        // just like a null, although it is stored as a value.
        Insert(4, "alpha", "-2", "{ts '0321-01-01 01:01:01'}", "1");
    }
    // Only the title is put between quotes; count, taken and flag go in as SQL, so a caller can
    // pass NULL or an ODBC timestamp escape. The identifier fills both places marked %1, which
    // gives record 3 the name file3.jpg, and the tests use that name to tell whose row they are
    // on.
    void Insert(int id, const char* title, const char* count, const char* taken, const char* flag)
    {
        const bool pg = GetParam() == Engine::PostgreSQL;
        // PostgreSQL does not take the integers 1 and 0 for a boolean column, so there they become
        // TRUE and FALSE; NULL passes unchanged on both engines.
        const QString flagValue = !pg || QLatin1String(flag) == QLatin1String("NULL")
                                      ? QLatin1String(flag)
                                      : (QLatin1String(flag) == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        const QString sql = QStringLiteral("INSERT INTO KesData (ID, TAGS, Title, Amount, Taken, Flag, FileName) "
                                           "VALUES (%1, -1, '%2', %3, %4, %5, 'file%1.jpg')")
                                .arg(id).arg(QLatin1String(title), QLatin1String(count), QLatin1String(taken), flagValue);
        ASSERT_TRUE(m_db->Execute(sql)) << sql.toStdString() << CCollectionDatabase::LastError().toStdString();
    }
    std::vector<int> Visible(const CKesSet& set) const
    {
        std::vector<int> ids;
        for (int i = 0; i < set.GetCount(); ++i)
            ids.push_back(set.GetIDAt(i));
        return ids;
    }

    // Owns the database for the whole test. The sets in the test bodies are given the plain
    // pointer; being locals, they are gone before the fixture releases it.
    std::unique_ptr<CCollectionDatabase> m_db;
};

}  // namespace

TEST_P(KesSetTest, OpensWithTheColumnsAndTheOrderOfTheSortAndKeepsTheCallersSortText)
{
    CKesSet set(m_db.get());
    set.m_strSort = QStringLiteral("Title");
    ASSERT_TRUE(set.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData"))) << set.LastError().toStdString();
    EXPECT_EQ(set.m_strSort, QStringLiteral("Title"));
    // The 45 columns less ID, which is kept in m_ID and is not counted.
    EXPECT_EQ(set.GetColumnCount(), 44);
    EXPECT_EQ(set.Column(0)->m_strName, QStringLiteral("TAGS"));
    EXPECT_TRUE(set.IsSystemColumn(0));
    EXPECT_EQ(set.FindSystemColumn(SYSFIELD_FILENAME), 35);  // found also where the engine folds names
    EXPECT_EQ(set.m_nThumbLabelColumn, 35);
    const int title = set.FindColumn(QStringLiteral("Title"));
    const int count = set.FindColumn(QStringLiteral("Amount"));
    const int taken = set.FindColumn(QStringLiteral("Taken"));
    const int flag = set.FindColumn(QStringLiteral("Flag"));
    EXPECT_TRUE(set.IsTextColumn(title));
    EXPECT_TRUE(set.IsNumericColumn(count));
    EXPECT_TRUE(set.IsDateColumn(taken));
    EXPECT_FALSE(set.IsTextColumn(flag) || set.IsNumericColumn(flag) || set.IsDateColumn(flag));
    EXPECT_FALSE(set.IsTextColumn(-1));
    EXPECT_EQ(set.m_strLongTextLabels, QStringList{QStringLiteral("Description")});

    // Equal titles are ordered by identifier.
    EXPECT_EQ(Visible(set), (std::vector<int>{4, 2, 3, 1}));
    EXPECT_EQ(set.GetIDAt(4), -1);
    // The inverse of GetIDAt: record 3 is third in the order alpha, beta, beta, gamma, hence
    // position 2.
    EXPECT_EQ(set.FindID(3), 2);
    EXPECT_EQ(set.FindID(9), -1);
    EXPECT_FALSE(set.IsFiltered());

    // Every identifier leads to its own row.
    for (int id : {1, 2, 3, 4}) {
        // The order here is 4, 2, 3, 1, so an identifier taken for a position, or rows fetched in
        // another order than the list, would lead to a different record, and its file name would
        // not match.
        ASSERT_TRUE(set.MoveToID(id));
        EXPECT_EQ(set.m_ID, id);
        EXPECT_EQ(set.GetFieldText(set.FindSystemColumn(SYSFIELD_FILENAME)), QStringLiteral("file%1.jpg").arg(id));
    }
    // The loop ended on record 4. These three refused moves must leave it current, or an edit
    // after a failed move would go to another record.
    EXPECT_FALSE(set.MoveToID(0));
    EXPECT_FALSE(set.MoveToID(99));
    EXPECT_FALSE(set.MoveToPosition(-1));
    EXPECT_EQ(set.m_ID, 4);  // no move

    CKesSet wrong(m_db.get());
    wrong.m_strSort = QStringLiteral("Title");
    // A failed open must leave the set closed, with no identifier at position 0, and hand back the
    // sort text as the caller set it.
    EXPECT_FALSE(wrong.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesInfo")));
    EXPECT_FALSE(wrong.IsOpen());
    EXPECT_EQ(wrong.m_strSort, QStringLiteral("Title"));
    EXPECT_EQ(wrong.GetIDAt(0), -1);
}

TEST_P(KesSetTest, WithoutASortBothQueriesFollowTheIdentifier)
{
    CKesSet set(m_db.get());
    ASSERT_TRUE(set.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData"))) << set.LastError().toStdString();
    EXPECT_EQ(Visible(set), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(set.m_strSort.isEmpty());
    for (int position = 3; position >= 0; --position) {
        ASSERT_TRUE(set.MoveToPosition(position));
        EXPECT_EQ(set.m_ID, position + 1);
    }

    // A search result shows the found records, and clearing it shows all again.
    CRecordIDList found;
    // Added as 3, 1 but shown as 1, 3: a search narrows the list and keeps the order of the set,
    // not that of the adding.
    found.Add(3);
    found.Add(1);
    set.IntersectVisible(found);
    EXPECT_EQ(Visible(set), (std::vector<int>{1, 3}));
    EXPECT_TRUE(set.IsFiltered());
    set.ClearSearch();
    EXPECT_EQ(Visible(set), (std::vector<int>{1, 2, 3, 4}));

    // The field search reads identifiers only.
    CKesSet search(m_db.get());
    ASSERT_TRUE(search.Open(OpenType::Snapshot, QStringLiteral("SELECT ID FROM KesData WHERE Title = 'beta'")));
    EXPECT_EQ(Visible(search), (std::vector<int>{2, 3}));
    EXPECT_EQ(search.GetColumnCount(), 0);
}

TEST_P(KesSetTest, ReadsAndParsesFieldsByTheirType)
{
    // These settings belong to the application object and not to the set, so the test fixes them
    // itself before it compares date texts.
    KesApp().m_nTimeFormat = 1;
    KesApp().m_bTime = false;
    CKesSet set(m_db.get());
    ASSERT_TRUE(set.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData"))) << set.LastError().toStdString();
    const int title = set.FindColumn(QStringLiteral("Title"));
    const int count = set.FindColumn(QStringLiteral("Amount"));
    const int taken = set.FindColumn(QStringLiteral("Taken"));
    const int flag = set.FindColumn(QStringLiteral("Flag"));

    ASSERT_TRUE(set.MoveToID(3));
    EXPECT_EQ(set.GetFieldText(title), QStringLiteral("beta"));
    EXPECT_EQ(set.GetFieldText(count), QStringLiteral("5"));
    EXPECT_EQ(set.GetFieldText(taken), CDateTimeValue(2001, 2, 3).Format(1, false));
    EXPECT_EQ(set.GetFieldText(flag), QStringLiteral("1"));
    // The text leaves out the time, but the value keeps it: the stored 04:05:06 still gives hour
    // 4.
    EXPECT_EQ(set.GetFieldDate(taken).hour, 4);
    ASSERT_TRUE(set.MoveToID(2));
    for (int column : {count, taken, flag})
        EXPECT_EQ(set.GetFieldText(column), QString()) << column;  // null values
    EXPECT_TRUE(set.GetFieldDate(taken).IsEmptyDate());
    ASSERT_TRUE(set.MoveToID(4));
    EXPECT_EQ(set.GetFieldText(taken), QString());  // the stored empty date
    EXPECT_EQ(set.GetFieldText(count), QStringLiteral("-2"));

    // Each case is one text tried on record 1, which starts with title gamma, amount 7, no date
    // and flag 0. A number is read from its leading digits, so "12abc" gives 12, while "abc" has
    // none and 99999999999 is beyond the 32-bit maximum of 2147483647; both are refused and the 7
    // stays.
    struct Case {
        int column;
        const char* text;
        bool accepted;
        const char* reads;  // after the change; null: unchanged
    };
    const Case cases[] = {
        {count, "12abc", true, "12"},   {count, "  -7", true, "-7"},   {count, "abc", false, nullptr},
        {count, "99999999999", false, nullptr},                         {count, "", true, ""},
        {flag, "Yes", true, "1"},       {flag, "No", true, "0"},   {flag, "maybe", false, nullptr},
        {flag, "off", true, "0"},       {flag, "TRUE", true, "1"},      {flag, "", true, ""},
        {taken, "", true, ""},          {taken, "2020/5/6", true, nullptr}, {taken, "not a date", false, nullptr},
        {title, "x", true, "x"},        {title, "", true, ""},
    };
    ASSERT_TRUE(set.MoveToID(1));
    for (const Case& c : cases) {
        const QString before = set.GetFieldText(c.column);
        set.Edit();
        const bool accepted = set.SetFieldText(c.column, QLatin1String(c.text));
        EXPECT_EQ(accepted, c.accepted) << c.text;
        // "2020/5/6" is accepted but has no expected text, so neither branch applies and only its
        // acceptance is checked here; its parts are checked after the loop.
        if (c.reads) {
            EXPECT_EQ(set.GetFieldText(c.column), QLatin1String(c.reads)) << c.text;
        } else if (!accepted) {
            EXPECT_EQ(set.GetFieldText(c.column), before) << c.text;
        }
        set.CancelUpdate();
    }
    // An empty date is stored as the empty date, not as null, and keeps its time of day.
    ASSERT_TRUE(set.MoveToID(3));
    // Record 3 holds 2001-02-03 04:05:06. Clearing the date changes the date part only, which
    // gives year 321 with hour 4 kept, and the date set after it takes up the same 04:05. Code
    // that asks whether a date is missing must therefore test for the empty date as well as for
    // null.
    set.Edit();
    ASSERT_TRUE(set.SetFieldText(taken, QString()));
    EXPECT_FALSE(set.IsFieldNull(&set.Column(taken)->m_dateValue));
    EXPECT_EQ(set.Column(taken)->m_dateValue.year, 321);
    EXPECT_EQ(set.Column(taken)->m_dateValue.hour, 4);
    ASSERT_TRUE(set.SetFieldText(taken, QStringLiteral("2020/5/6")));
    EXPECT_EQ(set.GetFieldDate(taken).day, 6);
    EXPECT_EQ(set.GetFieldDate(taken).minute, 5);  // the time of day stays while "Time" is off
    set.CancelUpdate();
}

TEST_P(KesSetTest, SavesAnEditByIdentifierAndStaysOnTheRecord)
{
    KesApp().m_nTimeFormat = 1;
    CKesSet set(m_db.get());
    set.m_strSort = QStringLiteral("Title");
    ASSERT_TRUE(set.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData"))) << set.LastError().toStdString();
    // An edit goes by identifier once the number of columns, with ID added back, reaches this
    // limit: here 1 + 44 = 45. With fewer columns in the fixture the test could pass on the other
    // route without checking this one, so it stops here instead.
    ASSERT_GE(1 + set.GetColumnCount(), CKesSet::UPDATE_BY_ID_FIELDS);
    const int title = set.FindColumn(QStringLiteral("Title"));
    const int taken = set.FindColumn(QStringLiteral("Taken"));
    const int flag = set.FindColumn(QStringLiteral("Flag"));
    ASSERT_TRUE(set.MoveToID(2));
    set.Edit();
    ASSERT_TRUE(set.SetFieldText(title, QStringLiteral("zeta")));
    ASSERT_TRUE(set.SetFieldText(flag, QStringLiteral("y")));
    ASSERT_TRUE(set.SetFieldText(taken, QStringLiteral("1999/12/31")));
    // Called inside the edit, so that the modification time is saved by the same Update as the
    // fields; the second set below finds it filled.
    set.TouchModTime();
    EXPECT_TRUE(set.Update());
    EXPECT_EQ(set.m_ID, 2);
    EXPECT_EQ(set.GetFieldText(title), QStringLiteral("zeta"));
    // By its new title the record would now be last, giving 4, 3, 1, 2. A save does not sort
    // again, so positions stay as they were until the next open.
    EXPECT_EQ(Visible(set), (std::vector<int>{4, 2, 3, 1}));  // the order of the open stays

    // An edit without a change is no failure: Update returns false and does not throw, in contrast
    // to a record that has disappeared.
    set.Edit();
    EXPECT_FALSE(set.Update());  // nothing changed

    CKesSet other(m_db.get());
    ASSERT_TRUE(other.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData")));
    ASSERT_TRUE(other.MoveToID(2));
    EXPECT_EQ(other.GetFieldText(title), QStringLiteral("zeta"));
    EXPECT_EQ(other.GetFieldText(flag), QStringLiteral("1"));
    EXPECT_EQ(other.GetFieldDate(taken).year, 1999);
    EXPECT_FALSE(other.GetFieldDate(other.FindSystemColumn(SYSFIELD_RECMODTIME)).IsEmptyDate());
    ASSERT_TRUE(other.MoveToID(3));
    EXPECT_EQ(other.GetFieldText(title), QStringLiteral("beta"));  // no other record touched
}

// A text longer than its column is cut after whole characters (not halves of one, not a letter
// without its accent), and the cut is told; what fits is stored and read back whole.
TEST_P(KesSetTest, ALongTextIsCutBetweenCharactersAndTheCutIsTold)
{
    CKesSet set(m_db.get());
    ASSERT_TRUE(set.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData"))) << set.LastError().toStdString();
    const int title = set.FindColumn(QStringLiteral("Title"));  // 20 characters
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");   // one character, two UTF-16 units
    const QString accent = QString::fromUtf8("e\xCC\x81");          // e and a combining accent
    struct Case {
        QString text, stored;
        bool cut;
    };
    // The limit of 20 counts characters, not UTF-16 units: 19 letters and a face are 20 characters
    // in 21 units and fit, and 18 letters with two faces fit in 22 units. After 19 letters only
    // the first of two faces has room. The accented letter counts as two characters; cutting at 20
    // would leave the e without its accent, so both parts go and 19 remain.
    const Case cases[] = {
        {QString(19, 'a') + face, QString(19, 'a') + face, false},
        {QString(18, 'd') + face + face, QString(18, 'd') + face + face, false},
        {QString(20, 'b') + QStringLiteral("x"), QString(20, 'b'), true},
        {QString(19, 'c') + face + face, QString(19, 'c') + face, true},
        {QString(19, 'f') + accent, QString(19, 'f'), true},
    };
    // Removed first, so that what the log holds at the end comes from the cuts made here.
    QFile::remove(LogFilePath());
    for (int id = 1; id <= 4; ++id) {
        const Case& c = cases[id - 1];
        ASSERT_TRUE(set.MoveToID(id));
        set.Edit();
        ASSERT_TRUE(set.SetFieldText(title, c.text));
        EXPECT_EQ(set.LastTextWasCut(), c.cut) << id;
        ASSERT_TRUE(set.Update());
    }
    // There are five cases and four records, so the fifth is tried on record 4 and not saved.
    // CancelUpdate leaves that record with the fourth case, on which the loop below relies.
    ASSERT_TRUE(set.MoveToID(4));
    set.Edit();
    ASSERT_TRUE(set.SetFieldText(title, cases[4].text));
    EXPECT_TRUE(set.LastTextWasCut());
    EXPECT_EQ(set.GetFieldText(title), cases[4].stored);
    set.CancelUpdate();

    CKesSet other(m_db.get());
    ASSERT_TRUE(other.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData")));
    for (int id = 1; id <= 4; ++id) {
        ASSERT_TRUE(other.MoveToID(id));
        EXPECT_EQ(other.GetFieldText(title), cases[id - 1].stored) << id;
    }
    QFile log(LogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logged.contains(QStringLiteral("Title")) && logged.contains(QString(20, 'b'))) << logged.toStdString();
}

TEST_P(KesSetTest, AFailedSaveIsReportedAndTheEditStaysPending)
{
    CKesSet set(m_db.get());
    ASSERT_TRUE(set.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData"))) << set.LastError().toStdString();
    const int title = set.FindColumn(QStringLiteral("Title"));
    ASSERT_TRUE(set.MoveToID(2));
    set.Edit();
    ASSERT_TRUE(set.SetFieldText(title, QStringLiteral("lost?")));
    // The deletion comes after Edit, so Update finds no row with this identifier. That has to be
    // an error: a save that changes nothing would otherwise look like success.
    ASSERT_TRUE(m_db->Execute(QStringLiteral("DELETE FROM KesData WHERE ID = 2")));  // another user
    EXPECT_THROW(set.Update(), platform::odbc::Error);
    // The typed text survives the failure: the edit stays open, and the set stays on record 2,
    // until CancelUpdate. A caller that catches the error has to end the edit before it can move.
    EXPECT_TRUE(set.IsEditing());
    // Moving on would drop the edit: the move is refused and says why.
    EXPECT_FALSE(set.MoveToID(3));
    EXPECT_FALSE(set.LastError().isEmpty());
    EXPECT_EQ(set.m_ID, 2);
    set.CancelUpdate();
    EXPECT_TRUE(set.MoveToID(3));

    // The same on the narrow route, and a read-only set refuses to save at all.
    CKesSet readOnly(m_db.get());
    ASSERT_TRUE(readOnly.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData"), platform::odbc::kReadOnly));
    ASSERT_TRUE(readOnly.MoveToID(3));
    EXPECT_THROW(readOnly.Edit(), platform::odbc::Error);
    EXPECT_THROW(readOnly.UpdateByID(), platform::odbc::Error);
}

TEST_P(KesSetTest, APortfolioShowsItsOrderAndASortRewritesIt)
{
    // Portfolio 7 holds records 3, 1, 4 in this sequence, which is neither the order of the
    // identifiers nor that of the titles; record 2 belongs to portfolio 8 and must not show up.
    for (const char* sql : {"INSERT INTO KesP2ID (ID, PID, SEQNO, RFE) VALUES (3, 7, 0, 0)",
                            "INSERT INTO KesP2ID (ID, PID, SEQNO, RFE) VALUES (1, 7, 1, 0)",
                            "INSERT INTO KesP2ID (ID, PID, SEQNO, RFE) VALUES (4, 7, 2, 0)",
                            "INSERT INTO KesP2ID (ID, PID, SEQNO, RFE) VALUES (2, 8, 0, 0)"})
        ASSERT_TRUE(m_db->Execute(QLatin1String(sql)));
    CKesSet set(m_db.get());
    set.m_lPortfolioID = 7;
    ASSERT_TRUE(set.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData"))) << set.LastError().toStdString();
    EXPECT_EQ(Visible(set), (std::vector<int>{3, 1, 4}));
    for (int id : {3, 1, 4}) {
        ASSERT_TRUE(set.MoveToID(id));
        EXPECT_EQ(set.m_ID, id);
    }

    // Opening a portfolio with a sort also writes: the sorted order is stored in the rows of the
    // portfolio and the earlier order is gone.
    set.m_strSort = QStringLiteral("Title");
    ASSERT_TRUE(set.Open());
    EXPECT_EQ(Visible(set), (std::vector<int>{4, 3, 1}));  // alpha, beta, gamma
    // Read straight from the table and past the set, to show that the new order was stored and not
    // merely displayed.
    CP2D rows(m_db.get(), 7, -1);
    ASSERT_NO_THROW(rows.Open());
    std::vector<int> stored;
    for (rows.MoveFirst(); !rows.IsEOF(); rows.MoveNext())
        stored.push_back(rows.m_ID);
    EXPECT_EQ(stored, (std::vector<int>{4, 3, 1}));

    // Reopened without a sort, the stored order stands.
    set.m_strSort.clear();
    ASSERT_TRUE(set.Open());
    EXPECT_EQ(Visible(set), (std::vector<int>{4, 3, 1}));
}

TEST_P(KesSetTest, FieldSettingsAreWrittenOnceAndReadBack)
{
    CKesSet set(m_db.get());
    ASSERT_TRUE(set.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData"))) << set.LastError().toStdString();
    const int title = set.FindColumn(QStringLiteral("Title"));
    // The apostrophes check that a label is stored as text and does not end a quoted string early.
    set.Column(title)->m_strLabel = QStringLiteral("Caption 'quoted'");
    set.Column(title)->m_bHidden = true;
    set.m_nThumbLabelColumn = title;
    set.m_strLongTextLabels[0] = QStringLiteral("Notes");
    ASSERT_TRUE(set.SaveFieldSettings()) << set.LastError().toStdString();
    ASSERT_TRUE(set.SaveFieldSettings());  // a second save adds no rows

    auto count = [this](int kind) {
        CInfo info(m_db.get());
        info.m_strFilter = QStringLiteral("KIND = %1").arg(kind);
        info.Open();
        return info.GetRecordCount();
    };
    // One row for each column, renamed or not. Two saves would have given twice as many if the
    // second had not found the rows of the first.
    EXPECT_EQ(count(KIND_FIELD_LABEL), set.GetColumnCount());
    EXPECT_EQ(count(KIND_THUMB_LABEL), 1);
    EXPECT_EQ(count(KIND_LONGTEXT_LABEL1), 1);
    EXPECT_EQ(count(KIND_LONGTEXT_LABEL2), 0);

    CKesSet again(m_db.get());
    ASSERT_TRUE(again.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData")));
    EXPECT_EQ(again.Column(title)->m_strLabel, QStringLiteral("Caption 'quoted'"));
    EXPECT_TRUE(again.Column(title)->m_bHidden);
    EXPECT_FALSE(again.Column(title + 1)->m_bHidden);
    EXPECT_EQ(again.m_nThumbLabelColumn, title);
    EXPECT_EQ(again.m_strLongTextLabels, QStringList{QStringLiteral("Notes")});
    EXPECT_EQ(again.FindColumnByLabel(QStringLiteral("Caption 'quoted'")), title);
    // The label of a long text belongs to no column: the search gives the number after the last
    // column, here 44, while an unknown label gives -1. A caller must rule out both before it uses
    // the result as a column.
    EXPECT_EQ(again.FindColumnByLabel(QStringLiteral("Notes")), again.GetColumnCount());
    EXPECT_EQ(again.FindColumnByLabel(QStringLiteral("nothing")), -1);
    // Long texts count from 1 here, and an unknown label gives 1 as well, so the result alone does
    // not tell whether the label was found.
    EXPECT_EQ(again.FindLongTextLabel(QStringLiteral("Notes")), 1);
    EXPECT_EQ(again.FindLongTextLabel(QStringLiteral("nothing")), 1);

    // A second long-text table gets a label of its own, kept across saves.
    ASSERT_TRUE(m_db->ExecuteTranslated(QStringLiteral("CREATE TABLE KesLT01(ID LONG NOT NULL, DESCTEXT LONGBINARY)")));
    CKesSet two(m_db.get());
    ASSERT_TRUE(two.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData")));
    ASSERT_EQ(two.m_strLongTextLabels.size(), 2);
    two.m_strLongTextLabels[1] = QStringLiteral("Second");
    ASSERT_TRUE(two.SaveFieldSettings());
    ASSERT_TRUE(two.SaveFieldSettings());
    EXPECT_EQ(count(KIND_LONGTEXT_LABEL1), 1);
    EXPECT_EQ(count(KIND_LONGTEXT_LABEL2), 1);
    CKesSet three(m_db.get());
    ASSERT_TRUE(three.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData")));
    EXPECT_EQ(three.m_strLongTextLabels, (QStringList{QStringLiteral("Notes"), QStringLiteral("Second")}));
}

TEST_P(KesSetTest, TheChangeStampTellsOneUserOfAnothersChange)
{
    CKesSet mine(m_db.get());
    CKesSet theirs(m_db.get());
    ASSERT_TRUE(mine.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData")));
    ASSERT_TRUE(theirs.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData")));
    // The stamp is watched only in server mode. Elsewhere the call answers false, and the rest of
    // the test would have nothing to observe.
    if (!m_db->m_bServerMode) {
        EXPECT_FALSE(mine.CheckForChanges());  // one user: nothing to watch
        return;
    }
    // Both sets must know the stamp before the change is made, since a change shows only as a
    // difference from the stamp seen last.
    EXPECT_FALSE(mine.CheckForChanges());  // makes the stamp row
    theirs.CheckForChanges();              // reads it
    EXPECT_FALSE(theirs.CheckForChanges());

    const int title = theirs.FindColumn(QStringLiteral("Title"));
    ASSERT_TRUE(theirs.MoveToID(1));
    theirs.Edit();
    ASSERT_TRUE(theirs.SetFieldText(title, QStringLiteral("changed")));
    ASSERT_TRUE(theirs.Update());
    // The saving set must know the stamp of its own save, or it would reopen itself after its own
    // changes.
    EXPECT_FALSE(theirs.CheckForChanges());  // its own change

    // True means that the set was opened anew, so a record has to be chosen again before fields
    // are read. The next call gives false, as the new stamp is then known.
    EXPECT_TRUE(mine.CheckForChanges());     // reopened with the change
    ASSERT_TRUE(mine.MoveToID(1));
    EXPECT_EQ(mine.GetFieldText(title), QStringLiteral("changed"));
    EXPECT_FALSE(mine.CheckForChanges());
}

// A set over whole rows reads each row's fields when it is first shown, many rows at a time:
// every position shows its own record, walked back from the end and forward again, and a record
// deleted elsewhere before its row was read cannot be moved to.
TEST_P(KesSetTest, RowsReadWhenShownAreTheRowsOfTheirPositions)
{
    // Adds records 5 to 1204, 1200 besides the four already there, each with a title and an amount
    // derived from its identifier: record 10 has r10 and 20. A row shown at a wrong position is
    // thus recognised by its fields.
    ASSERT_TRUE(m_db->Execute(QStringLiteral("WITH RECURSIVE g(i) AS (SELECT 5 UNION ALL SELECT i + 1 FROM g WHERE i < 1204) "
                                             "INSERT INTO KesData (ID, TAGS, Title, Amount, FileName) "
                                             "SELECT i, -1, 'r' || i, i * 2, 'file' || i || '.jpg' FROM g")))
        << CCollectionDatabase::LastError().toStdString();
    CKesSet set(m_db.get());
    ASSERT_TRUE(set.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData"))) << set.LastError().toStdString();
    ASSERT_EQ(set.GetCount(), 1204);
    ASSERT_TRUE(m_db->Execute(QStringLiteral("DELETE FROM KesData WHERE ID = 1000")));
    const int title = set.FindColumn(QStringLiteral("Title"));
    const int amount = set.FindColumn(QStringLiteral("Amount"));
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < set.GetCount(); ++i) {
            // The first pass goes from position 1203 down to 0, against the order of the query;
            // the second goes upwards over rows that were shown before.
            const int position = pass == 0 ? set.GetCount() - 1 - i : i;
            const std::int32_t id = set.GetIDAt(position);
            ASSERT_EQ(id, position + 1);
            // The list was made by the open and still holds this identifier at position 999. The
            // missing row must not shift its neighbours or be taken for one of them, in either
            // pass.
            if (id == 1000) {
                EXPECT_FALSE(set.MoveToPosition(position));
                continue;
            }
            ASSERT_TRUE(set.MoveToPosition(position)) << id;
            ASSERT_EQ(set.m_ID, id);
            if (id >= 5) {
                ASSERT_EQ(set.GetFieldText(title), QStringLiteral("r%1").arg(id));
                ASSERT_EQ(set.GetFieldText(amount), QString::number(id * 2));
            }
        }
    }
    ASSERT_TRUE(set.MoveToID(4));
    EXPECT_EQ(set.GetFieldText(title), QStringLiteral("alpha"));
}

INSTANTIATE_TEST_SUITE_P(Engines, KesSetTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);

// The replacement brings a space of its own on either side, hence the double spaces in the
// results. The cursor name goes with the clause, text after it is kept, and a statement without
// the clause comes back unchanged.
TEST(KesSetStatements, ReplaceWhereCurrentOfAddressesTheRecord)
{
    EXPECT_EQ(CKesSet::ReplaceWhereCurrentOf(QStringLiteral("UPDATE KesData SET a = ? WHERE CURRENT OF SQL_CUR4"), 42),
              QStringLiteral("UPDATE KesData SET a = ?  WHERE ID = 42 "));
    EXPECT_EQ(CKesSet::ReplaceWhereCurrentOf(QStringLiteral("UPDATE t SET a = 1 WHERE CURRENT OF c1 AND x"), 7),
              QStringLiteral("UPDATE t SET a = 1  WHERE ID = 7  AND x"));
    EXPECT_EQ(CKesSet::ReplaceWhereCurrentOf(QStringLiteral("UPDATE t SET a = 1"), 7), QStringLiteral("UPDATE t SET a = 1"));
}
