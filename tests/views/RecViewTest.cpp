// The Info Sheet offscreen on both engines: what a save writes (and what it leaves to other
// users), every way out of a sheet keeping or saving the edits, the field rows and keys, the
// keyword entry, the command states, and one sheet printed and read back.

#include "tests/document/DocumentTestSupport.h"
#include "tests/document/ThumbTestSupport.h"
#include "tests/views/PrintTestSupport.h"
#include "tests/views/SettingsFolderTest.h"

#include "app/KesApp.h"
#include "database/DirectQuery.h"
#include "database/KeywordOperations.h"
#include "document/KeywordClipboard.h"
#include "document/RangeHint.h"
#include "views/GridView.h"
#include "views/RecFrame.h"
#include "views/RecView.h"
#include "views/SheetEdits.h"
#include "views/RecordThumbWnd.h"

#include "platform/framework/Beep.h"
#include "platform/framework/CommandTarget.h"
#include "platform/framework/DocTemplate.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QPointer>
#include <QPrinter>
#include <QScrollBar>
#include <QWindow>

using namespace kes::test;
namespace fw = platform::framework;

namespace {

// Each test runs once per engine on a fresh collection of four records with the IDs 1 to 4. The
// fixture finds usable columns by kind, opens sheets through the document, and checks results by
// reading the database apart from the sheet.
class RecViewTest : public SettingsFolderTest, public ::testing::WithParamInterface<Engine> {
protected:
    void SetUp() override
    {
        SettingsFolderTest::SetUp();
        theApp.m_bDarkBackground = false;
        theApp.m_bScaleFont = false;
        // Off by default so that a save asks no questions; the test about watching turns it on for
        // itself.
        theApp.m_bWatchOtherUsersChanges = false;
        theApp.m_bMultiRecords = true;
        theApp.SetColors();
        theApp.LoadSharedResources();  // the form's font and the thumbnail's pictures
        m_template = std::make_unique<fw::DocTemplate>(
            INFOSHEET_TEMPLATE_ID, [] { return new CKesDoc; }, [] { return new CRecFrame; }, [] { return new CRecView; });
        // theApp gets only a raw pointer; m_template owns the object, so TearDown has to clear the
        // pointer before the fixture goes.
        theApp.m_pInfoSheetTemplate = m_template.get();
        const QString path = CreateCollection(GetParam());
        m_doc = Open(path);
        ASSERT_TRUE(m_doc);
        ASSERT_TRUE(AddThumbRecords(m_doc, 4, [](int) { return QSize(20, 20); }));
        const CKesSet& set = m_doc->m_mainSet;
        // Takes the first two writable text columns and the first date column. With texts at 3 and
        // 5 and a date at 4, m_nText is 3, m_nDate 4 and m_nText2 5. Without a date column m_nDate
        // stays -1, and the tests check for that.
        for (int i = 1; i < set.GetColumnCount(); ++i) {
            if (set.IsSystemColumn(i) || set.Column(i)->m_bHidden)
                continue;
            if (set.IsTextColumn(i) && m_nText < 0)
                m_nText = i;
            else if (set.IsTextColumn(i) && m_nText2 < 0)
                m_nText2 = i;
            else if (set.IsDateColumn(i) && m_nDate < 0)
                m_nDate = i;
        }
        // The second text is filled only after the first, so this one check covers both.
        ASSERT_GE(m_nText2, 0);
    }
    void TearDown() override
    {
        // The hook is static and may hold a lambda that refers to locals of a finished test, so it
        // is cleared before anything else.
        CRecView::s_askRecordNumber = {};
        theApp.CloseAllDocuments(false);
        // Closed windows are deleted later by Qt; sending those deletions now lets them go while
        // the template still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        theApp.m_pInfoSheetTemplate = nullptr;
        SettingsFolderTest::TearDown();
    }
    // Handling one event can post another, hence several rounds. Deferred deletions are sent
    // explicitly because processEvents alone does not deliver them.
    static void Settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // The Info Sheet of the record at a list position, shown and loaded.
    CRecView* OpenSheet(int position, QSize size = QSize(640, 420))
    {
        // The sheet is looked up by record ID, not by position, so the ID is taken first; position
        // 0 is record 1 here.
        const std::int32_t id = m_doc->m_mainSet.GetIDAt(position);
        m_doc->OpenInfoSheetAt(position);
        CRecView* view = SheetOf(id);
        if (!view)
            return nullptr;
        fw::ChildFrame* frame = view->GetParentFrame();
        frame->show();
        frame->resize(size);
        // Waits for the window to be exposed, but for at most 100 rounds, so a window that never
        // appears cannot hang the test.
        for (int i = 0; i < 100 && !(frame->windowHandle() && frame->windowHandle()->isExposed()); ++i)
            QCoreApplication::processEvents();
        Settle();
        // If the load is still pending it is finished here, so callers find the boxes filled.
        if (view->m_bDeferredLoad)
            view->CompleteDeferredLoad();
        Settle();
        return view;
    }
    // Gives null when no sheet shows the record. The cast passes over list entries that are not a
    // CRecView.
    static CRecView* SheetOf(std::int32_t id)
    {
        for (QWidget* w : theApp.m_infoSheetViews)
            if (auto* v = dynamic_cast<CRecView*>(w); v && v->GetRecordID() == id)
                return v;
        return nullptr;
    }
    // The box of a field, brought into view.
    static CSheetFieldEdit* Box(CRecView* view, int field)
    {
        // The edits are a window onto the rows: with scroll position 5, row 7 is in m_edits[2]. A
        // field without a row gives null.
        const int row = int(view->m_fieldRows.indexOf(field));
        if (row < 0)
            return nullptr;
        // Scrolling is capped at the maximum: with a maximum of 6, row 9 scrolls to 6 and lands in
        // box 3. A returned box stands for its field only until the next scroll, so ask again
        // after one.
        if (row < view->m_nScrollPos || row >= view->m_nScrollPos + view->m_nVisibleRows)
            view->ShowRows(std::min(row, view->m_nScrollMax));
        return view->m_edits[size_t(row - view->m_nScrollPos)];
    }
    // What a user's typing leaves: the new text, marked changed.
    static void Type(CRecView* view, int field, const QString& text)
    {
        CSheetFieldEdit* edit = Box(view, field);
        ASSERT_TRUE(edit);
        // The text goes first: setting text from code clears a line edit's modified flag, and the
        // save would then not see a change.
        edit->setText(text);
        edit->setModified(true);
    }
    // The stored text of a column, read afresh.
    QString Stored(std::int32_t id, int field)
    {
        // Uses a record set of its own, so the result comes from the database and not from what
        // the document has already read. The column is found by name because the field number
        // belongs to the main set.
        CKesSet set(m_doc->GetRootDatabase());
        EXPECT_TRUE(set.Open(platform::odbc::OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData WHERE ID = %1").arg(id),
                             platform::odbc::kReadOnly));
        EXPECT_TRUE(set.MoveToID(id));
        return set.GetFieldText(set.FindColumn(m_doc->m_mainSet.Column(field)->m_strName));
    }
    QString Caption(std::int32_t id)
    {
        bool sound = false, video = false;
        return m_doc->GetCaption(id, &sound, &video);
    }
    QString Sql(int field) const { return m_doc->m_mainSet.Column(field)->m_strSqlName; }
    // Sends an update request down the same route that Run uses for the command itself.
    bool Enabled(CRecView* view, unsigned id)
    {
        fw::CmdUI ui(id);
        view->OnCmdMsg(id, fw::CmdCode::Update, &ui);
        return ui.m_bEnabled;
    }
    void Run(CRecView* view, unsigned id) { view->OnCmdMsg(id, fw::CmdCode::Command, nullptr); }
    // Counts the message boxes whose text contains the part, which tolerates other text around it.
    int Count(const QString& part) const
    {
        int n = 0;
        for (const QString& t : BoxTexts())
            n += t.contains(part) ? 1 : 0;
        return n;
    }
    // The engine refuses every change of KesData from now on.
    void RefuseUpdates()
    {
        // SQLite takes the refusal inside the trigger, while PostgreSQL needs a function for it.
        // Both raise the same text, which the failed save test looks for in the message shown to
        // the user. Reading and deleting still work.
        if (GetParam() == Engine::SQLite) {
            Exec(m_doc, QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON KesData BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
        } else {
            Exec(m_doc, QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused by the test'; END $$ LANGUAGE plpgsql"));
            Exec(m_doc, QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON KesData FOR EACH ROW EXECUTE FUNCTION refuse()"));
        }
    }

    std::unique_ptr<fw::DocTemplate> m_template;
    CKesDoc* m_doc = nullptr;
    int m_nText = -1, m_nText2 = -1, m_nDate = -1;
};

// The sheet keeps showing the old second text while the database already holds another one. A save
// that wrote every box would put the old value back.
TEST_P(RecViewTest, ASaveWritesOnlyWhatTheUserChangedAndMovesOn)
{
    CRecView* view = OpenSheet(0);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->GetRecFrame()->windowTitle(), QLatin1String(kInfoSheetTitle) + Caption(1));
    // Another user changes the second text (and a date with its time) after the sheet was read.
    Exec(m_doc, QStringLiteral("UPDATE KesData SET %1 = 'theirs' WHERE ID = 1").arg(Sql(m_nText2)));
    if (m_nDate >= 0)
        Exec(m_doc, QStringLiteral("UPDATE KesData SET %1 = {ts '2020-05-06 07:08:09'} WHERE ID = 1").arg(Sql(m_nDate)));
    // Read back instead of compared with the literal, so the check does not depend on how an
    // engine's date is turned into text.
    const QString theirDate = m_nDate >= 0 ? Stored(1, m_nDate) : QString();
    // The document reads its records again, as it does when it notices another user's change.
    ASSERT_TRUE(m_doc->m_mainSet.Requery());
    Type(view, m_nText, QStringLiteral("mine"));
    // Moving to the next record is what triggers the save; no save command is given.
    Run(view, fw::ID_RECORD_NEXT);
    EXPECT_EQ(view->GetRecordID(), 2);
    EXPECT_EQ(Stored(1, m_nText), QStringLiteral("mine"));
    EXPECT_EQ(Stored(1, m_nText2), QStringLiteral("theirs"));
    if (m_nDate >= 0)
        EXPECT_EQ(Stored(1, m_nDate), theirDate);
    EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join('|').toStdString();
    // The sheet shows record 2 now, and the document's current record follows.
    EXPECT_EQ(m_doc->m_selection.m_nCurrent, 1);
    EXPECT_EQ(view->GetRecFrame()->windowTitle(), QLatin1String(kInfoSheetTitle) + Caption(2));
}

// Nothing is typed here: the difference between the sheet and the database is enough to raise the
// question on closing. No keeps the other user's text, Yes writes the sheet's empty one over it.
TEST_P(RecViewTest, WatchingOtherUsersAsksAndNoKeepsTheirChange)
{
    theApp.m_bWatchOtherUsersChanges = true;
    for (const int answer : {fw::IDNO, fw::IDYES}) {
        SCOPED_TRACE(answer);
        CRecView* view = OpenSheet(0);
        ASSERT_TRUE(view);
        // Changed after the sheet was loaded and without a Requery, so the closing sheet has to
        // find the difference in the database itself.
        Exec(m_doc, QStringLiteral("UPDATE KesData SET %1 = 'theirs' WHERE ID = 1").arg(Sql(m_nText)));
        m_boxes.clear();
        m_nAnswer = answer;
        // A QPointer turns null when the frame is deleted, which is how the test tells closed from
        // still open.
        QPointer<fw::ChildFrame> frame = view->GetParentFrame();
        frame->close();
        Settle();
        EXPECT_FALSE(frame);
        EXPECT_GE(Count(fw::LoadResourceString(IDS_FIELDS_CHANGED_ELSEWHERE)), 1);
        EXPECT_EQ(Stored(1, m_nText), answer == fw::IDNO ? QStringLiteral("theirs") : QString());
        // The answer goes back to OK and the field to NULL, so the second round starts like the
        // first.
        m_nAnswer = fw::IDOK;
        Exec(m_doc, QStringLiteral("UPDATE KesData SET %1 = NULL WHERE ID = 1").arg(Sql(m_nText)));
    }
}

// Each row types into record 1, leaves the sheet in one way, and expects the text in the database
// with no message box.
TEST_P(RecViewTest, EveryWayOutOfTheSheetSavesTheEdits)
{
    struct Way {
        const char* name;
        std::function<void(CRecView*)> leave;
    };
    const Way ways[] = {
        {"next record", [&](CRecView* v) { Run(v, fw::ID_RECORD_NEXT); }},
        {"last record", [&](CRecView* v) { Run(v, fw::ID_RECORD_LAST); }},
        {"save command", [&](CRecView* v) { Run(v, ID_SAVE_RECORD); }},
        {"go to record", [&](CRecView* v) {
             // Stands in for the dialog that asks for the number, so the command runs through
             // without a user.
             CRecView::s_askRecordNumber = [](CRecView*, int) { return 3; };
             Run(v, ID_RECORD_GOTO);
         }},
        {"another window shows another record here", [&](CRecView*) {
             // The hint names record 4 and has no sending view, so the open sheet receives it like
             // any other view.
             CRangeHint hint(HINT_SHOW_RECORD, 4, 4);
             m_doc->NotifyViews(nullptr, 0, &hint);
         }},
        {"frame closed", [&](CRecView* v) { v->GetParentFrame()->close(); }},
        {"record windows closed before a search", [&](CRecView*) { EXPECT_TRUE(m_doc->CloseRecordWindows()); }},
        {"document or program closing", [&](CRecView*) { EXPECT_TRUE(m_doc->SaveModified()); }},
        {"printing", [&](CRecView* v) {
             // Preparing alone has to save; nothing is printed in this row.
             fw::PrintInfo info;
             EXPECT_TRUE(v->OnPreparePrinting(info));
         }},
        {"field layout changed", [&](CRecView*) {
             CRangeHint hint(HINT_FIELD_LAYOUT_CHANGED, HINT_ALL, HINT_ALL);
             m_doc->NotifyViews(nullptr, 0, &hint);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        CRecView* view = OpenSheet(0);
        ASSERT_TRUE(view);
        // The text names the way, so a value stored by an earlier row cannot make a later one
        // pass.
        const QString text = QStringLiteral("kept ") + QLatin1String(way.name);
        Type(view, m_nText, text);
        way.leave(view);
        Settle();
        EXPECT_EQ(Stored(1, m_nText), text);
        EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join('|').toStdString();
        // Walks over a copy because closing a frame takes its view out of m_infoSheetViews. Some
        // rows leave the sheet open, others have closed it already.
        for (QWidget* w : std::list<QWidget*>(theApp.m_infoSheetViews))
            if (auto* v = dynamic_cast<CRecView*>(w))
                v->GetParentFrame()->close();
        Settle();
        // An open sheet left behind would be found again by the next OpenSheet, so the rows stop
        // here if one remains.
        ASSERT_TRUE(theApp.m_infoSheetViews.empty());
    }
}

// One sheet goes through all the rows. Each attempt has to be refused and leave the sheet as it
// was, ready for the next.
TEST_P(RecViewTest, AnInvalidDateKeepsTheSheetOnEveryWayOut)
{
    if (m_nDate < 0)
        GTEST_SKIP() << "no date field";
    CRecView* view = OpenSheet(0);
    ASSERT_TRUE(view);
    // A valid text is typed next to the bad date to show that the save is held back as a whole and
    // not field by field.
    Type(view, m_nText, QStringLiteral("typed"));
    Type(view, m_nDate, QStringLiteral("not a date"));
    EXPECT_EQ(Box(view, m_nDate)->m_nEditMode, EDIT_DATE);
    QPointer<fw::ChildFrame> frame = view->GetParentFrame();
    const QString invalid = fw::LoadResourceString(IDS_ENTRY_NOT_VALID);
    struct Way {
        const char* name;
        std::function<void()> leave;
    };
    const Way ways[] = {
        {"frame closed", [&] { frame->close(); }},
        {"next record", [&] { Run(view, fw::ID_RECORD_NEXT); }},
        {"record windows closed before a search", [&] { EXPECT_FALSE(m_doc->CloseRecordWindows()); }},
        {"document closing", [&] { EXPECT_FALSE(m_doc->SaveModified()); }},
        {"another window shows another record here", [&] {
             // Another record than the one shown, so obeying the hint would throw away the entry.
             CRangeHint hint(HINT_SHOW_RECORD, 3, 3);
             m_doc->NotifyViews(nullptr, 0, &hint);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        m_boxes.clear();
        way.leave();
        Settle();
        ASSERT_TRUE(frame);
        EXPECT_EQ(view->GetRecordID(), 1);
        // Exactly one message for each attempt: none would leave the user guessing, two would nag.
        EXPECT_EQ(Count(invalid), 1);
        EXPECT_EQ(Box(view, m_nDate)->text(), QStringLiteral("not a date"));
    }
    // Checked after all the refusals, so none of them has written the valid field behind the
    // user's back.
    EXPECT_NE(Stored(1, m_nText), QStringLiteral("typed"));
    // Corrected, the sheet closes and both values are stored.
    Type(view, m_nDate, QString());
    // An empty date is accepted, so this close goes through and saves the text typed at the start.
    frame->close();
    Settle();
    EXPECT_FALSE(frame);
    EXPECT_EQ(Stored(1, m_nText), QStringLiteral("typed"));
}

// The entry itself is valid here and the database refuses it, so this covers the path after
// validation.
TEST_P(RecViewTest, AFailedSaveKeepsTheValuesSaysWhyAndStays)
{
    CRecView* view = OpenSheet(0);
    ASSERT_TRUE(view);
    // Set up after the sheet has loaded, so only the save meets the refusal.
    RefuseUpdates();
    Type(view, m_nText, QStringLiteral("typed"));
    QPointer<fw::ChildFrame> frame = view->GetParentFrame();
    Run(view, fw::ID_RECORD_NEXT);
    Settle();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_TRUE(m_boxes[0].text.startsWith(QStringLiteral("The record could not be saved."))) << m_boxes[0].text.toStdString();
    // The engine's own words must reach the message, not only the general sentence before them.
    EXPECT_TRUE(m_boxes[0].text.contains(QStringLiteral("refused by the test"))) << m_boxes[0].text.toStdString();
    EXPECT_EQ(view->GetRecordID(), 1);
    EXPECT_EQ(Box(view, m_nText)->text(), QStringLiteral("typed"));
    // Closing is refused the same way, and the value is still there to be saved later.
    frame->close();
    Settle();
    ASSERT_TRUE(frame);
    // The document may not close either while a sheet holds a value it cannot store.
    EXPECT_FALSE(m_doc->SaveModified());
    EXPECT_EQ(Box(view, m_nText)->text(), QStringLiteral("typed"));
    // PostgreSQL wants the table named when a trigger is dropped, SQLite does not accept it.
    Exec(m_doc, QStringLiteral("DROP TRIGGER refuse") + (GetParam() == Engine::PostgreSQL ? QStringLiteral(" ON KesData") : QString()));
    m_boxes.clear();
    // With the trigger gone, the same close saves the kept text without typing it again.
    frame->close();
    Settle();
    EXPECT_FALSE(frame);
    EXPECT_EQ(Stored(1, m_nText), QStringLiteral("typed"));
}

TEST_P(RecViewTest, LongTextIsKeptWholeAndRevertAsksForIt)
{
    CRecView* view = OpenSheet(0);
    ASSERT_TRUE(view);
    // Longer than the old buffer, with characters of two to four bytes.
    QString text;
    // Each pass adds 10 UTF-16 units, so 7000 passes give exactly 70000. In UTF-8 a pass takes 15
    // bytes, 105000 in all, so a limit counted in bytes would show too.
    while (text.size() < 70000)
        text += QStringLiteral("é€ line\n") + QString::fromUtf8("\xF0\x9F\x90\xA6");
    view->m_pLongText->setPlainText(text);
    view->m_pLongText->SetModified(true);
    Run(view, ID_SAVE_RECORD);
    QString stored;
    ASSERT_TRUE(m_doc->m_mainSet.ReadLongText(1, 0, stored));
    // The size is compared on its own because a failure then prints two numbers; the full
    // comparison uses EXPECT_TRUE to keep 70000 characters out of the log.
    EXPECT_EQ(stored.size(), text.size());
    EXPECT_TRUE(stored == text);
    EXPECT_TRUE(view->m_pLongText->toPlainText() == text);

    // Only the long text changed: Revert asks; No keeps it, Yes shows the stored text.
    view->m_pLongText->setPlainText(QStringLiteral("draft"));
    // The flag is set by hand because text set from code does not count as the user's change.
    view->m_pLongText->SetModified(true);
    m_nAnswer = fw::IDNO;
    Run(view, ID_REVERT_RECORD);
    EXPECT_EQ(Count(fw::LoadResourceString(IDS_CONFIRM_REVERT)), 1);
    EXPECT_EQ(view->m_pLongText->toPlainText(), QStringLiteral("draft"));
    m_nAnswer = fw::IDYES;
    Run(view, ID_REVERT_RECORD);
    EXPECT_TRUE(view->m_pLongText->toPlainText() == text);
    // The answer is put back so that closing the sheet in TearDown does not meet a Yes.
    m_nAnswer = fw::IDOK;
}

TEST_P(RecViewTest, MoveCommandStatesFollowThePosition)
{
    CRecView* view = OpenSheet(0);
    ASSERT_TRUE(view);
    using fw::ID_RECORD_FIRST, fw::ID_RECORD_LAST, fw::ID_RECORD_NEXT, fw::ID_RECORD_PREV;
    // One row for each kind of position in the list of four: at the start, inside, and at the end.
    struct {
        const char* name;
        std::int32_t id;
        bool first, prev, next, last;
    } cases[] = {
        {"first record", 1, false, false, true, true},
        {"middle", 2, true, true, true, true},
        {"last record", 4, true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view->GoToRecord(c.id);
        EXPECT_EQ(Enabled(view, ID_RECORD_FIRST), c.first);
        EXPECT_EQ(Enabled(view, ID_RECORD_PREV), c.prev);
        EXPECT_EQ(Enabled(view, ID_RECORD_NEXT), c.next);
        EXPECT_EQ(Enabled(view, ID_RECORD_LAST), c.last);
    }
    // Not in the visible list: first and last stay, next and previous go.
    view->GoToRecord(2);
    // Record 2 is left out while its sheet stays open, so the shown record has no place in the
    // list.
    CRecordIDList others;
    for (std::int32_t id : {1, 3, 4})
        others.Add(id);
    m_doc->m_mainSet.IntersectVisible(others);
    EXPECT_TRUE(Enabled(view, ID_RECORD_FIRST));
    EXPECT_TRUE(Enabled(view, ID_RECORD_LAST));
    EXPECT_FALSE(Enabled(view, ID_RECORD_NEXT));
    EXPECT_FALSE(Enabled(view, ID_RECORD_PREV));
    // A record outside the list has no neighbour, hence -1. Going back from 3 skips the hidden 2
    // and gives 1.
    EXPECT_EQ(m_doc->GetNextId(2), -1);
    EXPECT_EQ(m_doc->GetPrevId(3), 1);
    EXPECT_EQ(m_doc->GetFirstId(), 1);
    EXPECT_EQ(m_doc->GetLastId(), 4);
    // The last record can still be reached from a record that is not in the list.
    Run(view, ID_RECORD_LAST);
    EXPECT_EQ(view->GetRecordID(), 4);
    // A record can be copied; pasting one waits for a record on the clipboard.
    QApplication::clipboard()->clear();
    // The clipboard was cleared just above, so the paste commands have nothing left from another
    // test to go by.
    EXPECT_TRUE(Enabled(view, ID_COPY_RECORD));
    for (unsigned id : {ID_PASTE_RECORD_NON_EMPTY, ID_PASTE_RECORD_OVERWRITE, ID_PASTE_RECORD_INTO_EMPTY})
        EXPECT_FALSE(Enabled(view, id)) << id;
}

TEST_P(RecViewTest, GoToRecordStartsAtItsOwnNumberAndNeverMakesTwoSheetsOfOne)
{
    // Positions 1 and 2, so these are the sheets of records 2 and 3.
    CRecView* second = OpenSheet(1);
    CRecView* view = OpenSheet(2);
    ASSERT_TRUE(second && view);
    int asked = 0;
    // Notes the number the command offers and gives it back unchanged, which must leave the sheet
    // on its record.
    CRecView::s_askRecordNumber = [&](CRecView*, int initial) {
        asked = initial;
        return initial;
    };
    Run(view, ID_RECORD_GOTO);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(view->GetRecordID(), 3);
    for (const int n : {5}) {
        m_boxes.clear();
        // 5 is the first number past the four records; the message has to name it.
        CRecView::s_askRecordNumber = [n](CRecView*, int) { return n; };
        Run(view, ID_RECORD_GOTO);
        EXPECT_EQ(BoxTexts(), QStringList{fw::FormatString(IDS_GOTO_OUT_OF_RANGE, n)});
    }
    // Record 2 has its sheet already: that one comes forward, this one closes (and saves).
    Type(view, m_nText, QStringLiteral("saved on the way"));
    QPointer<fw::ChildFrame> frame = view->GetParentFrame();
    CRecView::s_askRecordNumber = [](CRecView*, int) { return 2; };
    Run(view, ID_RECORD_GOTO);
    Settle();
    EXPECT_FALSE(frame);
    EXPECT_EQ(Stored(3, m_nText), QStringLiteral("saved on the way"));
    EXPECT_EQ(theApp.m_infoSheetViews.size(), 1u);
    // The same object as before, so the existing sheet was used and no new one took its place.
    EXPECT_EQ(SheetOf(2), second);
}

TEST_P(RecViewTest, FieldRowsScrollKeepEditsAndEnterWalksThem)
{
    // A short sheet: not every field fits.
    CRecView* view = OpenSheet(0, QSize(420, 300));
    ASSERT_TRUE(view);
    // Without hidden rows there would be nothing to scroll, and the rest of the test would prove
    // nothing.
    ASSERT_LT(view->m_nVisibleRows, view->m_fieldRows.size());
    EXPECT_TRUE(view->m_pScrollBar->isVisible());
    Type(view, view->m_fieldRows[0], QStringLiteral("scrolled away"));
    // Scrolling to the end and back reuses the boxes for other fields, so the typed text has to be
    // kept outside them.
    view->OnVScroll(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(view->m_nScrollPos, view->m_nScrollMax);
    view->OnVScroll(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(view->m_edits[0]->text(), QStringLiteral("scrolled away"));

    // Looks up the focused widget on each press, because the press before may have moved the
    // focus.
    const auto enter = [&] {
        QWidget* focused = QApplication::focusWidget();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(focused, &press);
    };
    view->GetParentFrame()->activateWindow();
    const int last = view->m_nVisibleRows - 1;
    view->m_edits[size_t(last)]->setFocus();
    Settle();
    ASSERT_TRUE(view->m_edits[size_t(last)]->hasFocus());
    enter();
    // On the last visible row Enter scrolls by one and keeps the focus in the same box, which now
    // shows the next field.
    EXPECT_EQ(view->m_nScrollPos, 1);
    EXPECT_TRUE(view->m_edits[size_t(last)]->hasFocus());
    // At the very last field Enter stays there.
    for (int i = 0; i < view->m_fieldRows.size(); ++i)
        enter();
    // The presses outnumber the rows left. With 12 fields and 8 visible, the first Enter and three
    // more reach scroll position 4; the remaining ones must change nothing.
    EXPECT_EQ(view->m_nScrollPos, view->m_nScrollMax);
    EXPECT_TRUE(view->m_edits[size_t(last)]->hasFocus());
    Run(view, ID_SAVE_RECORD);
    // The field was out of sight again when the save ran, so it was stored from the kept edits.
    EXPECT_EQ(Stored(1, view->m_fieldRows[0]), QStringLiteral("scrolled away"));
}

// Follows the keyword list through three stages: finding while typing, attaching with Enter, and a
// delete command whose effect depends on the focus.
TEST_P(RecViewTest, KeywordEntrySelectsAttachesAndDeleteDetaches)
{
    ASSERT_TRUE(m_doc->AddKeywordToRecord(1, QStringLiteral("Sunset"), false));
    ASSERT_TRUE(m_doc->AddKeywordToRecord(1, QStringLiteral("Sea"), false));
    CRecView* view = OpenSheet(0);
    ASSERT_TRUE(view);
    QListWidget* list = view->m_pKeywordList;
    ASSERT_EQ(list->count(), 2);
    view->m_pKeywordEntry->setFocus();
    // The signal is emitted by hand because setText does not raise textEdited. The lower case "su"
    // has to find "Sunset".
    view->m_pKeywordEntry->textEdited(QStringLiteral("su"));
    ASSERT_TRUE(list->currentItem());
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("Sunset"));
    view->m_pKeywordEntry->textEdited(QStringLiteral("x"));
    // With no match the selection is dropped, so no unrelated keyword stays selected.
    EXPECT_FALSE(list->currentItem());

    // Enter attaches the typed text, not the selected keyword; the exact text again does nothing.
    view->m_pKeywordEntry->setText(QStringLiteral("Sun"));
    // The key release is what makes the entry act on Enter, so no press is sent.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(view->m_pKeywordEntry, &release);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("Sun"));
    // The attached text stays selected, so the next typing replaces it.
    EXPECT_EQ(view->m_pKeywordEntry->selectedText(), QStringLiteral("Sun"));
    QApplication::sendEvent(view->m_pKeywordEntry, &release);
    EXPECT_EQ(list->count(), 3);
    EXPECT_TRUE(BoxTexts().isEmpty());
    // A keyword longer than the keyword column is not made, and the user hears of it.
    const QString tooLong(70, QLatin1Char('k'));
    view->m_pKeywordEntry->setText(tooLong);
    QApplication::sendEvent(view->m_pKeywordEntry, &release);
    EXPECT_EQ(list->count(), 3);
    // Both the unchanged count and this message matter: the refusal must not pass in silence.
    EXPECT_EQ(BoxTexts(), QStringList{fw::FormatString(IDS_KEYWORD_NOT_LINKED, tooLong)});

    // Delete in a field removes the character after the caret and detaches nothing.
    CSheetFieldEdit* edit = Box(view, m_nText);
    edit->setText(QStringLiteral("abc"));
    edit->setFocus();
    edit->setCursorPosition(1);
    // The command is the same as below for the list. With the caret at 1 in "abc" it takes the "b"
    // and leaves the keywords alone.
    Run(view, ID_RECORD_DELETE);
    EXPECT_EQ(edit->text(), QStringLiteral("ac"));
    EXPECT_EQ(list->count(), 3);
    // In the keyword list it detaches the selected one.
    list->setFocus();
    list->setCurrentRow(0);
    // The text is copied before the command removes the item it belongs to.
    const QString first = list->item(0)->text();
    Run(view, ID_RECORD_DELETE);
    EXPECT_EQ(list->count(), 2);
    QString keywords;
    GetRecordKeywords(m_doc->m_mainSet, keywords, 1);
    // The tab is part of the search because a plain "Sun" would also be found inside "Sunset".
    EXPECT_FALSE(keywords.contains(first + QLatin1Char('\t'))) << keywords.toStdString();
}

// The sheet's clipboard: the shown record copied (saved first) and pasted into another sheet
// record by mode, the form loaded again; keywords pasted while the keyword list has the focus
// join the shown record.
TEST_P(RecViewTest, RecordsAndKeywordsPasteIntoTheShownRecord)
{
    CRecView* view = OpenSheet(0);
    ASSERT_TRUE(view);
    // Gives record 3 a second text of its own, which tells the two paste modes apart.
    Exec(m_doc, QStringLiteral("UPDATE KesData SET %1 = 'kept' WHERE ID = 3").arg(Sql(m_nText2)));
    ASSERT_TRUE(m_doc->m_mainSet.Requery());
    Type(view, m_nText, QStringLiteral("from one"));
    Type(view, m_nText2, QStringLiteral("second"));
    Run(view, ID_COPY_RECORD);
    EXPECT_EQ(Stored(1, m_nText), QStringLiteral("from one"));
    // Overwrite replaces both texts in record 2. Into-empty fills the blank first text of record 3
    // but has to leave its "kept".
    struct {
        unsigned command;
        std::int32_t id;
        const char *text, *text2;
    } cases[] = {
        {ID_PASTE_RECORD_OVERWRITE, 2, "from one", "second"},
        {ID_PASTE_RECORD_INTO_EMPTY, 3, "from one", "kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The sheet moves to the target first, since a paste goes into the record shown.
        view->GoToRecord(c.id);
        EXPECT_TRUE(Enabled(view, c.command));
        Run(view, c.command);
        EXPECT_EQ(Stored(c.id, m_nText), QString::fromLatin1(c.text));
        EXPECT_EQ(Stored(c.id, m_nText2), QString::fromLatin1(c.text2));
        ASSERT_TRUE(Box(view, m_nText2));
        EXPECT_EQ(Box(view, m_nText2)->text(), QString::fromLatin1(c.text2)) << "the form shows what was stored";
    }

    CopyKeywordsToClipboard({QStringLiteral("lake"), QStringLiteral("summer")});
    // The focus decides what Paste means here: in the keyword list it attaches keywords. The sheet
    // still shows record 3 from the last row.
    view->m_pKeywordList->setFocus();
    ASSERT_TRUE(view->m_pKeywordList->hasFocus());
    EXPECT_TRUE(Enabled(view, fw::ID_EDIT_PASTE));
    Run(view, fw::ID_EDIT_PASTE);
    QString keywords;
    GetRecordKeywords(m_doc->m_mainSet, keywords, 3);
    EXPECT_TRUE(keywords.contains(QStringLiteral("lake")) && keywords.contains(QStringLiteral("summer"))) << keywords.toStdString();
}

TEST_P(RecViewTest, ReadOnlyFieldsShowBlueAndRefuseTextCommands)
{
    CRecView* view = OpenSheet(0);
    ASSERT_TRUE(view);
    // A column that the program fills itself, looked up by name because its number depends on the
    // collection.
    const int system = m_doc->m_mainSet.FindColumn(QStringLiteral("FileName"));
    CSheetFieldEdit* edit = Box(view, system);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->m_nEditMode, EDIT_NOTYPING);
    EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(0, 0, 255));
    // With text on the clipboard, Paste can only be disabled because of the field and not for want
    // of something to paste.
    QApplication::clipboard()->setText(QStringLiteral("clip"));
    view->GetParentFrame()->activateWindow();
    edit->setFocus();
    // A selection is needed for the same reason: without one, Cut and Copy would have nothing to
    // work on in any field.
    edit->selectAll();
    Settle();
    ASSERT_EQ(view->GetFocusedEdit(), edit);
    for (unsigned id : {fw::ID_EDIT_CUT, ID_EDIT_CLEAR_TEXT, fw::ID_EDIT_PASTE, fw::ID_EDIT_UNDO})
        EXPECT_FALSE(Enabled(view, id)) << id;
    EXPECT_TRUE(Enabled(view, fw::ID_EDIT_COPY));
    // A writable field takes them.
    CSheetFieldEdit* text = Box(view, m_nText);
    EXPECT_EQ(text->m_nEditMode, EDIT_ANY);
    // The same commands are asked again in a writable field, so the refusals above are shown to
    // come from the field's mode.
    text->setFocus();
    text->setText(QStringLiteral("word"));
    text->selectAll();
    Settle();
    EXPECT_TRUE(Enabled(view, fw::ID_EDIT_CUT));
    EXPECT_TRUE(Enabled(view, fw::ID_EDIT_PASTE));
    // In the dark scheme read-only text is light cyan.
    theApp.m_bDarkBackground = true;
    theApp.SetColors();
    // Another record is opened after the switch, so this sheet is built with the new colours from
    // the start.
    CRecView* dark = OpenSheet(1);
    ASSERT_TRUE(dark);
    EXPECT_EQ(Box(dark, system)->palette().color(QPalette::Text), QColor(128, 255, 255));
    EXPECT_NE(Box(dark, m_nText)->palette().color(QPalette::Text), QColor(128, 255, 255));
}

TEST_P(RecViewTest, DroppedFilesAndAPrintedSheet)
{
    CRecView* view = OpenSheet(0);
    ASSERT_TRUE(view);
    // Neither file exists, yet the only message is about their number: the count is checked before
    // the files are.
    view->OnDroppedFiles({m_dir.filePath(QStringLiteral("a.jpg")), m_dir.filePath(QStringLiteral("b.jpg"))});
    EXPECT_EQ(BoxTexts(), QStringList{fw::LoadResourceString(IDS_SEVERAL_FILES_DROPPED)});
    m_boxes.clear();
    const QString missing = m_dir.filePath(QStringLiteral("missing.jpg"));
    view->OnDroppedFiles({missing});
    ASSERT_EQ(BoxTexts().size(), 1);
    // Built with an empty reason, so the check covers the fixed start of the message and leaves
    // the reason after it open.
    EXPECT_TRUE(BoxTexts().front().startsWith(fw::FormatString(IDS_RECORD_NOT_UPDATED, missing, QString()))) << BoxTexts().front().toStdString();
    m_boxes.clear();
    // A drop takes only files of this machine: one such file and a web address is one file.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(missing), QUrl(QStringLiteral("https://example.org/c.jpg"))});
    EXPECT_EQ(CRecView::DroppedPaths(&data), QStringList{missing});
    // A double click on the thumbnail makes the record current and opens it.
    m_doc->m_selection.SetCurrent(3);
    // The current position was moved to 3 just above, so the 0 expected after the click can only
    // come from the click.
    QWidget* thumb = view->m_pThumbWnd;
    const QPointF centre(thumb->width() / 2.0, thumb->height() / 2.0);
    QMouseEvent click(QEvent::MouseButtonDblClick, centre, thumb->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(thumb, &click);
    EXPECT_EQ(m_doc->m_selection.m_nCurrent, 0);

    // The sheet as printed: the unsaved value is saved and printed.
    Type(view, m_nText, QStringLiteral("Printed value"));
    const QString pdf = m_dir.filePath(QStringLiteral("sheet.pdf"));
    auto printer = PdfPrinter(pdf);
    fw::PrintInfo info;
    ASSERT_TRUE(view->OnPreparePrinting(info));
    EXPECT_TRUE(view->DoPrint(*printer, info));
    // The printer is destroyed before the file is read, so that the PDF is finished and closed.
    printer.reset();
    const QString printed = PdfPageTexts(pdf).join('\n');
    EXPECT_TRUE(printed.contains(QStringLiteral("Printed value"))) << printed.toStdString();
    // The field's label has to be on the page too, not only its value.
    EXPECT_TRUE(printed.contains(m_doc->m_mainSet.Column(m_nText)->m_strLabel)) << printed.toStdString();
    EXPECT_EQ(Stored(1, m_nText), QStringLiteral("Printed value"));
}

TEST_P(RecViewTest, AStoredValueLongerThanTheTypingLimitStaysWhole)
{
    Exec(m_doc, QStringLiteral("ALTER TABLE KesData ADD Notes VARCHAR(400)"));
    // 300 characters fit the column of 400 but test the box, which otherwise has a typing limit.
    Exec(m_doc, QStringLiteral("UPDATE KesData SET Notes = '%1' WHERE ID = 1").arg(QString(300, QLatin1Char('w'))));
    // The record set is closed and opened again so that it learns of the column just added.
    m_doc->m_mainSet.Close();
    ASSERT_TRUE(m_doc->m_mainSet.Open());
    const int notes = m_doc->m_mainSet.FindColumn(QStringLiteral("Notes"));
    ASSERT_GE(notes, 0);
    CRecView* view = OpenSheet(0);
    ASSERT_TRUE(view);
    // The box shows what the record set read, whatever the typing limit.
    CSheetFieldEdit* box = Box(view, notes);
    EXPECT_EQ(box->text(), m_doc->m_mainSet.GetFieldText(notes));
    // The limit has to give way to the stored text, because a line edit cuts off what exceeds its
    // maximum length.
    EXPECT_GE(box->maxLength(), int(box->text().size()));
    // A field with a short value keeps the normal limit, so the wider one applies to the long
    // value's box alone.
    EXPECT_EQ(Box(view, m_nText)->maxLength(), kSheetTextLimit);
    // Saving another field leaves it as stored.
    Type(view, m_nText, QStringLiteral("other"));
    Run(view, ID_SAVE_RECORD);
    std::int32_t length = 0;
    // The length is computed by the database, so a record set that reads only part of the value
    // cannot hide a loss.
    ASSERT_TRUE(QueryNumber(m_doc->GetRootDatabase(), QStringLiteral("SELECT LENGTH(Notes) FROM KesData WHERE ID = 1"), &length));
    EXPECT_EQ(length, 300);
    EXPECT_EQ(Stored(1, m_nText), QStringLiteral("other"));
}

TEST_P(RecViewTest, AnotherUsersChangeArrivesWhileEditingAndARecordThatWentIsReported)
{
    CRecView* view = OpenSheet(0);
    ASSERT_TRUE(view);
    Type(view, m_nText, QStringLiteral("mine"));
    // Another user changes another field and the record's stamp; the document notices.
    Exec(m_doc, QStringLiteral("UPDATE KesData SET %1 = 'theirs', RecModTime = {ts '2031-01-02 03:04:05'} WHERE ID = 1").arg(Sql(m_nText2)));
    // The main set is read again before the views are told, so the sheet meets the new values when
    // the hint arrives.
    ASSERT_TRUE(m_doc->m_mainSet.Requery());
    CRangeHint changed(HINT_DATABASE_CHANGED, HINT_ALL, HINT_ALL);
    m_doc->NotifyViews(nullptr, 0, &changed);
    // The notification alone makes the sheet save its own edit; after that it shows both users'
    // changes together.
    EXPECT_EQ(Stored(1, m_nText), QStringLiteral("mine"));
    EXPECT_EQ(Stored(1, m_nText2), QStringLiteral("theirs"));
    EXPECT_EQ(Box(view, m_nText2)->text(), QStringLiteral("theirs"));
    EXPECT_EQ(Box(view, m_nText)->text(), QStringLiteral("mine"));

    // The record goes while the user types: the sheet closes and says what was not saved.
    Type(view, m_nText, QStringLiteral("nowhere to go"));
    QPointer<fw::ChildFrame> frame = view->GetParentFrame();
    Exec(m_doc, QStringLiteral("DELETE FROM KesData WHERE ID = 1"));
    ASSERT_TRUE(m_doc->m_mainSet.Requery());
    // The same hint is sent again, but now the record behind the sheet is missing from the
    // reloaded set.
    m_doc->NotifyViews(nullptr, 0, &changed);
    Settle();
    EXPECT_FALSE(frame);
    // The first notification raised no box, so this single one belongs to the lost record.
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, fw::FormatString(IDS_RECORD_NOT_SAVED, fw::LoadResourceString(IDS_RECORD_GONE)));
}

// Runs the whole set for SQLite and for PostgreSQL; GetParam() gives the engine, and EngineName
// puts it into the test names.
INSTANTIATE_TEST_SUITE_P(Engines, RecViewTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);

}  // namespace
