// Copying records between open collections, appending records of another collection to a
// portfolio, and the field labels: the question, what reaches the windows, and the dialog
// driven offscreen.

#include "DocumentTestSupport.h"

#include "app/KesApp.h"
#include "tests/support/PostgresServer.h"
#include "database/DirectQuery.h"
#include "document/ConfirmAllDlg.h"
#include "document/CollectionInfoDlg.h"
#include "document/FieldLabelsDlg.h"
#include "document/FieldMapDlg.h"
#include "document/RangeHint.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/FormatMessage.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace kes::test;
using platform::framework::FormatString;
using platform::framework::LoadResourceString;
using Hints = std::vector<std::pair<int, int>>;
using Ids = std::vector<std::int32_t>;

namespace {

// Two collections: "here" with portfolio "Best" (PID 1, holding record 1) and records 1..2,
// and "there" with records 1..3 carrying a keyword.
class KesDocCopyTest : public DocumentTest, public ::testing::WithParamInterface<Engine> {
protected:
    // The rows are inserted by plain SQL, so both main sets are opened after them. The different
    // TAGS values, -1 here and 7 there, let a test tell copied records from those already present.
    void SetUp() override
    {
        DocumentTest::SetUp();
        m_here = Open(Make(QStringLiteral("here"), false));
        m_there = Open(Make(QStringLiteral("there"), true));
        ASSERT_TRUE(m_here && m_there) << BoxTexts().join('\n').toStdString();
        for (int id = 1; id <= 3; ++id) {
            // The collection "here" stops at ID 2, so the first record copied into it is expected
            // to get ID 3.
            if (id <= 2)
                Exec(m_here, QStringLiteral("INSERT INTO KesData (ID, TAGS, Field1) VALUES (%1, -1, 'h%1')").arg(id));
            Exec(m_there, QStringLiteral("INSERT INTO KesData (ID, TAGS, Field1) VALUES (%1, 7, 't%1')").arg(id));
            Exec(m_there, QStringLiteral("INSERT INTO KesK2ID (ID, KID) VALUES (%1, 1)").arg(id));
        }
        Exec(m_there, QStringLiteral("INSERT INTO KesKeys (KID, KEYWORD) VALUES (1, 'sea')"));
        Exec(m_here, QStringLiteral("INSERT INTO KesFols (PID, PORTFOLIO) VALUES (1, 'Best')"));
        Exec(m_here, QStringLiteral("INSERT INTO KesP2ID (ID, PID, SEQNO, RFE) VALUES (1, 1, 0, 0)"));
        ASSERT_TRUE(m_here->m_mainSet.Open());
        ASSERT_TRUE(m_there->m_mainSet.Open());
        // Stands in for the field mapping dialog and counts how often it is asked for. It captures
        // this, which is why TearDown has to remove it.
        SetFieldMapScript([this](CFieldMapModel& model) {
            ++m_nMappings;
            model.PairByPosition();  // the same layout on both sides
            return true;
        });
        // The default reply to questions; a test that wants a refusal changes it before the call.
        m_nAnswer = platform::framework::IDYES;
    }
    void TearDown() override
    {
        // Both hooks are set outside the fixture object and their lambdas refer to the fixture or
        // to a test's locals, so they are cleared before those references could be used by a later
        // test.
        SetFieldMapScript({});
        CKesDoc::SetFieldLabelsRunner({});
        DocumentTest::TearDown();
    }
    // A new collection; the second one on PostgreSQL in a database of its own.
    QString Make(const QString& name, bool ownDatabase)
    {
        if (GetParam() == Engine::SQLite || !ownDatabase)
            return CreateCollection(GetParam(), name);
        const QString path = m_dir.filePath(name + QStringLiteral(".kes"));
        auto* doc = new CKesDoc;
        s_pTemplate->AddDocument(doc);
        PrepareConnection(*doc, GetParam());
        QString error;
        const QString database = PostgresServer::Shared(&error)->NewDatabase(&error);
        EXPECT_FALSE(database.isEmpty()) << error.toStdString();
        QString items = PostgresServer::Shared()->ConnectItems(QStringLiteral("postgres"), database);
        items.remove(QStringLiteral("DRIVER={PostgreSQL Unicode};"));
        doc->m_db.m_strConnectAttributes = items;
        EXPECT_TRUE(doc->OpenNewDatabase(path)) << CCollectionDatabase::LastError().toStdString();
        doc->OnCloseDocument();
        // Carries out pending deleteLater calls now, since no event loop runs between this point
        // and the caller opening the same path.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return path;
    }

    CKesDoc* m_here = nullptr;
    CKesDoc* m_there = nullptr;
    // Counts runs of the mapping script; it starts at zero for each test because every test gets a
    // fresh fixture.
    int m_nMappings = 0;
};

}  // namespace

TEST_P(KesDocCopyTest, ACopyAsksOnceAndReachesTheWindowsOfTheCollection)
{
    // A portfolio is opened as a document of its own, by the collection's path with the portfolio
    // name in brackets after it.
    CKesDoc* best = Open(m_here->GetPathName() + QStringLiteral("(Portfolio Best)"));
    ASSERT_TRUE(best);
    RecordHintView& view = WatchRecordHints(m_here);
    // Selects a row beforehand so that the later range count of zero shows that the copy cleared
    // the selection.
    m_here->m_selection.AddRange(0, 0);

    Ids out;
    ASSERT_TRUE(m_here->CopyRecordsBetweenDocuments(m_there, {3, 1}, out));
    // These are the IDs given in the target, not the source's 3 and 1: records 1 and 2 exist
    // already, so the two copies become 3 and 4.
    EXPECT_EQ(out, (Ids{3, 4}));
    EXPECT_EQ(BoxTexts(), QStringList{FormatString(IDS_CONFIRM_COPY_RECORDS, 2, m_there->GetPathName(), m_here->GetPathName())});
    // The fields are mapped once for the whole copy, not once for each of the two records.
    EXPECT_EQ(m_nMappings, 1);
    // IDs above 2 are just the copies, and both must have brought their TAGS value of 7 along.
    EXPECT_EQ(QueryIds(m_here, QStringLiteral("SELECT TAGS FROM KesData WHERE ID > 2")), (Ids{7, 7}));
    // This collection had no keyword links before, so both rows come from the copy.
    EXPECT_EQ(QueryIds(m_here, QStringLiteral("SELECT ID FROM KesK2ID ORDER BY ID")), (Ids{3, 4}));
    EXPECT_EQ(m_here->m_mainSet.GetCount(), 4);
    // Each record is announced and then made current before the next one follows; a single reload
    // closes the sequence. The order matters to the comparison, not just the set of hints.
    EXPECT_EQ(view.hints, (Hints{{HINT_RECORD_ADDED, 3}, {HINT_MAKE_CURRENT, 3}, {HINT_RECORD_ADDED, 4}, {HINT_MAKE_CURRENT, 4},
                                 {HINT_RELOAD_ALL, -1}}));
    EXPECT_EQ(m_here->m_selection.RangeCount(), 0);
    // The copies arrive in the collection but do not join the open portfolio, which still holds
    // record 1 alone.
    EXPECT_EQ(best->m_mainSet.GetCount(), 1);

    // From the same collection nothing is copied and nothing is asked.
    m_boxes.clear();
    // The portfolio belongs to the same collection as the source, so record 2 needs no copy and
    // its own ID is returned. The list is replaced, not extended: 3 and 4 from the first call are
    // gone.
    ASSERT_TRUE(best->CopyRecordsBetweenDocuments(m_here, {2}, out));
    EXPECT_EQ(out, Ids{2});
    EXPECT_TRUE(m_boxes.empty());

    // No to the question: nothing.
    m_nAnswer = platform::framework::IDNO;
    EXPECT_FALSE(m_here->CopyRecordsBetweenDocuments(m_there, {2}, out));
    // A refusal also empties the list, which still held 2 from the previous call.
    EXPECT_TRUE(out.empty());
    // Two original records plus the two from the first copy; the refused call added none.
    EXPECT_EQ(QueryIds(m_here, QStringLiteral("SELECT COUNT(*) FROM KesData")), Ids{4});
}

TEST_P(KesDocCopyTest, RecordsOfAnotherCollectionAreCopiedThenAppendedToThePortfolio)
{
    CKesDoc* best = Open(m_here->GetPathName() + QStringLiteral("(Portfolio Best)"));
    ASSERT_TRUE(best);
    RecordHintView& inBest = WatchRecordHints(best);
    EXPECT_TRUE(best->AddIdsToPortfolio(m_there, {2, 3}, false));
    // The question names the collection behind the portfolio as the target, because that is where
    // the records are stored before they are linked.
    EXPECT_EQ(BoxTexts(), QStringList{FormatString(IDS_CONFIRM_COPY_RECORDS, 2, m_there->GetPathName(), m_here->GetPathName())});
    // Sorting by SEQNO checks that the new links follow record 1 instead of being placed before
    // it. The linked IDs are those of the copies, 3 and 4, not the source's 2 and 3.
    EXPECT_EQ(QueryIds(m_here, QStringLiteral("SELECT ID FROM KesP2ID WHERE PID = 1 ORDER BY SEQNO")), (Ids{1, 3, 4}));
    EXPECT_EQ(best->m_mainSet.GetCount(), 3);
    EXPECT_EQ(best->m_mainSet.GetIDAt(2), 4);
    // The portfolio window hears of the records twice: arriving in the collection, then here.
    EXPECT_EQ(inBest.Count(HINT_RECORD_ADDED), 4);
    EXPECT_EQ(inBest.hints.back(), (std::pair<int, int>{HINT_MAKE_CURRENT, 4}));
}

TEST_P(KesDocCopyTest, FieldLabelsAreStoredTogetherAndEveryWindowHears)
{
    CKesDoc* best = Open(m_here->GetPathName() + QStringLiteral("(Portfolio Best)"));
    ASSERT_TRUE(best);
    RecordHintView& inBest = WatchRecordHints(best);
    RecordHintView& inHere = WatchRecordHints(m_here);
    const int field1 = m_here->m_mainSet.FindColumn(QStringLiteral("Field1"));
    // Replaces the modal run of the dialog: the runner fills it in and presses OK by direct calls.
    // Although the command is started from the portfolio, the document passed in must be the
    // collection, whose labels the portfolio shares.
    CKesDoc::SetFieldLabelsRunner([&](CKesDoc* collection) {
        EXPECT_EQ(collection, m_here);
        CFieldLabelsDlg dialog;
        dialog.m_pDoc = collection;
        dialog.OnInitDialog();
        // Rows and caption entries leave out column 0, so the entry for column n has index n - 1.
        dialog.LabelBox(field1 - 1)->setText(QStringLiteral("Headline"));
        dialog.CaptionBox()->setCurrentIndex(field1 - 1);
        dialog.SetDlgItemText(CFieldLabelsDlg::IDC_LONG_TEXT_CAPTION, QStringLiteral("Story"));
        dialog.OnOK();
        return dialog.result() == platform::framework::IDOK;
    });
    EXPECT_TRUE(best->CanEditFieldLabels());
    best->OnFieldLabels();
    EXPECT_TRUE(m_boxes.empty()) << BoxTexts().join('\n').toStdString();

    // Stored: a set opened afresh reads them, the caption included.
    CKesSet fresh(m_here->GetRootDatabase());
    ASSERT_TRUE(fresh.Open(platform::odbc::OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData")));
    EXPECT_EQ(fresh.Column(field1)->m_strLabel, QStringLiteral("Headline"));
    EXPECT_EQ(fresh.m_nThumbLabelColumn, field1);
    EXPECT_EQ(fresh.m_strLongTextCaption, QStringLiteral("Story"));
    // The portfolio has a main set of its own, which must pick up the new label without being
    // reopened by the test.
    EXPECT_EQ(best->m_mainSet.Column(field1)->m_strLabel, QStringLiteral("Headline"));
    EXPECT_EQ(inBest.Count(HINT_CAPTION_FIELD_CHANGED), 1);
    EXPECT_EQ(inBest.Count(HINT_FIELD_LAYOUT_CHANGED), 1);
    EXPECT_EQ(inHere.Count(HINT_FIELD_LAYOUT_CHANGED), 1);

    // A read-only collection file keeps its labels.
    m_here->m_bReadOnly = true;
    EXPECT_FALSE(best->CanEditFieldLabels());
}

// Runs each parameterised test above once per engine; the dialog tests below use SQLite alone.
INSTANTIATE_TEST_SUITE_P(Engines, KesDocCopyTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);

// ---- the field labels dialog --------------------------------------------------------------------

namespace {

// A collection of 30 fields after TAGS.
class FieldLabelsDlgTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        m_doc = Open(CreateCollection(Engine::SQLite));
        ASSERT_TRUE(m_doc);
        for (int i = 1; i <= 5; ++i)
            Exec(m_doc, QStringLiteral("ALTER TABLE KesData ADD COLUMN Extra%1 VARCHAR(64)").arg(i));
        // Opened after the ALTER statements so that the set sees the five added columns.
        ASSERT_TRUE(m_doc->m_mainSet.Open());
        // TAGS at column 0 plus 30 fields: 25 that the collection was created with and the 5 extra
        // ones.
        ASSERT_EQ(m_doc->m_mainSet.GetColumnCount(), 31);
        // Emptied so that a test can see the dialog supply a default caption.
        m_doc->m_mainSet.m_strLongTextCaption.clear();
        m_dialog = std::make_unique<CFieldLabelsDlg>();
        // Must be set before OnInitDialog, which fills the rows from this document's main set.
        m_dialog->m_pDoc = m_doc;
        m_dialog->OnInitDialog();
        m_dialog->show();
        // A widget reports focus only while its window is active, and the scrolling test checks
        // hasFocus.
        QApplication::setActiveWindow(m_dialog.get());
    }
    void TearDown() override
    {
        // The dialog keeps a pointer to the document, so it goes first.
        m_dialog.reset();
        DocumentTest::TearDown();
    }
    // Sends the key straight to the row's box and returns once it has been handled. A character
    // needs its text as well as the key code, because a line edit inserts the text of the event.
    void Press(int row, int key, const QString& text = QString())
    {
        CLabelEdit* box = m_dialog->LabelBox(row);
        box->setFocus();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(box, &press);
    }
    // The description controls have consecutive IDs, one per visible row, so the same row shows
    // another field after scrolling.
    QString Description(int row) const { return m_dialog->GetDlgItemText(CFieldLabelsDlg::IDC_FIRST_DESCRIPTION + row); }

    CKesDoc* m_doc = nullptr;
    std::unique_ptr<CFieldLabelsDlg> m_dialog;
};

}  // namespace

TEST_F(FieldLabelsDlgTest, ThirtyFieldsScrollByRowsAndPages)
{
    const CKesSet& set = m_doc->m_mainSet;
    // With 30 fields and 8 visible rows the last useful position is 30 - 8 = 22.
    EXPECT_EQ(m_dialog->ScrollMaximum(), 22);
    EXPECT_EQ(Description(0), set.Column(1)->m_strName + QLatin1Char(' ') + set.Column(1)->m_strTypeName
                                  + QStringLiteral("(%1)").arg(set.Column(1)->m_nDisplaySize));
    EXPECT_TRUE(Description(0).startsWith(QStringLiteral("Field1 ")));
    EXPECT_EQ(set.m_strLongTextCaption, QStringLiteral("Description"));  // set at once

    m_dialog->ScrollTo(20);
    Press(0, Qt::Key_PageDown);
    // A full page from 20 would pass the end, so the position stops at 22.
    EXPECT_EQ(m_dialog->Position(), 22);
    // The last row at position 22 shows field 22 + 7 = 29 counted from zero, which is column 30.
    EXPECT_TRUE(Description(7).startsWith(set.Column(30)->m_strName));

    m_dialog->ScrollTo(5);
    Press(7, Qt::Key_Down);  // the last row scrolls by one and keeps the focus
    EXPECT_EQ(m_dialog->Position(), 6);
    EXPECT_TRUE(m_dialog->LabelBox(7)->hasFocus());
    Press(3, Qt::Key_Down);  // another row moves the focus only
    EXPECT_EQ(m_dialog->Position(), 6);
    EXPECT_TRUE(m_dialog->LabelBox(4)->hasFocus());
    // The counterpart of the last row: Up in the first row scrolls back by one, from 6 to 5.
    Press(0, Qt::Key_Up);
    EXPECT_EQ(m_dialog->Position(), 5);
}

TEST_F(FieldLabelsDlgTest, TypedLabelsFollowIntoTheCaptionBoxAndCancelKeepsEverything)
{
    CKesSet& set = m_doc->m_mainSet;
    // Taken before any input, for comparison after Cancel.
    const int captionBefore = set.m_nThumbLabelColumn;
    QStringList labelsBefore;
    for (int i = 0; i < set.GetColumnCount(); ++i)
        labelsBefore << set.Column(i)->m_strLabel;

    m_dialog->CaptionBox()->setCurrentIndex(2);  // field 2, shown in row 2
    // Moves the cursor behind the existing label so that the next key appends to it.
    Press(2, Qt::Key_End);
    Press(2, Qt::Key_A, QStringLiteral("a"));
    // Changing the text of the selected entry must not move or drop the selection.
    EXPECT_EQ(m_dialog->CaptionBox()->currentIndex(), 2);
    // The expected text is the set's label plus the typed letter, so it also requires that the set
    // still holds the old label at this point.
    EXPECT_EQ(m_dialog->CaptionBox()->itemText(2), set.Column(3)->m_strLabel + QLatin1Char('a'));
    // At position 10 row 2 shows a different field, so its box is refilled twice before the typed
    // text is looked for again.
    m_dialog->ScrollTo(10);
    m_dialog->ScrollTo(0);
    EXPECT_EQ(m_dialog->LabelBox(2)->text(), set.Column(3)->m_strLabel + QLatin1Char('a'));  // kept while scrolling

    m_dialog->OnCancel();
    QStringList labelsAfter;
    for (int i = 0; i < set.GetColumnCount(); ++i)
        labelsAfter << set.Column(i)->m_strLabel;
    EXPECT_EQ(labelsAfter, labelsBefore);
    EXPECT_EQ(set.m_nThumbLabelColumn, captionBefore);
}

TEST_F(FieldLabelsDlgTest, OkRefusesEveryFieldHiddenAndAnEmptyCaption)
{
    // The four positions show fields 0-7, 8-15, 16-23 and 22-29, which covers all 30. Fields 22
    // and 23 come up twice, which does no harm because the box is set, not toggled. The ticks must
    // survive scrolling for OK to see them all.
    for (int position : {0, 8, 16, 22}) {
        m_dialog->ScrollTo(position);
        for (int row = 0; row < CFieldLabelsDlg::kRows; ++row)
            m_dialog->CheckDlgButton(CFieldLabelsDlg::IDC_FIRST_HIDE + row, 1);
    }
    m_dialog->OnOK();
    EXPECT_EQ(BoxTexts(), QStringList{LoadResourceString(IDS_ALL_FIELDS_HIDDEN)});
    EXPECT_TRUE(m_dialog->isVisible());
    // The refused OK must not have passed the ticks on to the set.
    EXPECT_FALSE(m_doc->m_mainSet.Column(1)->m_bHidden);

    // One visible field is enough to satisfy the first check, so the next OK gets as far as the
    // empty caption.
    m_dialog->CheckDlgButton(CFieldLabelsDlg::IDC_FIRST_HIDE, 0);
    m_dialog->SetDlgItemText(CFieldLabelsDlg::IDC_LONG_TEXT_CAPTION, QString());
    m_boxes.clear();
    m_dialog->OnOK();
    EXPECT_EQ(BoxTexts(), QStringList{LoadResourceString(IDS_LONG_TEXT_CAPTION_EMPTY)});
    EXPECT_TRUE(m_dialog->isVisible());
}

// ---- confirm-all and collection information -----------------------------------------------------

TEST_F(DocumentTest, ConfirmAllRemembersYesToAllAndFormatsSafely)
{
    CConfirmAllDlg dialog;
    // Ask blocks until the dialog is answered, so the checks and the click are queued beforehand
    // and run once its event loop starts.
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_EQ(dialog.GetDlgItemText(CConfirmAllDlg::IDC_MESSAGE), QStringLiteral("Convert \"a%s.jpg\"?"));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Convert"));
        static_cast<QPushButton*>(dialog.GetDlgItem(CConfirmAllDlg::IDC_YES_TO_ALL))->click();
    });
    // Data goes in as an argument, never as the format.
    EXPECT_EQ(dialog.Ask(QStringLiteral("Convert \"%s\"?"), QStringLiteral("Convert"), QStringLiteral("a%s.jpg")),
              platform::framework::IDYES);
    EXPECT_TRUE(dialog.m_bYesToAll);
    // No click is queued this time: the remembered answer has to return at once, as a dialog on
    // screen would wait forever.
    EXPECT_EQ(dialog.Ask(QStringLiteral("Delete %d files?"), QString(), 3), platform::framework::IDYES);
}

TEST_F(DocumentTest, CollectionInformationShownReadOnlyCanStillBeSelected)
{
    CCollectionInfoDlg dialog;
    dialog.m_strInfo = QStringLiteral("Holiday pictures");
    dialog.m_strName = QStringLiteral("Trips");
    // Called before OnInitDialog, like the two assignments above, so that the state is known when
    // the controls are filled.
    dialog.SetReadOnly();
    dialog.OnInitDialog();
    auto* info = dialog.Controls().ControlAs<QPlainTextEdit>(CCollectionInfoDlg::IDC_INFO);
    auto* name = dialog.Controls().ControlAs<QLineEdit>(CCollectionInfoDlg::IDC_NAME);
    // Guards the pointers, which are dereferenced from here on.
    ASSERT_TRUE(info && name);
    EXPECT_TRUE(info->isReadOnly() && name->isReadOnly());
    EXPECT_TRUE(info->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(info->toPlainText(), QStringLiteral("Holiday pictures"));
    // Selecting works on a read-only line edit, whereas a disabled one would keep the user from
    // selecting text to copy.
    name->selectAll();
    EXPECT_EQ(name->selectedText(), QStringLiteral("Trips"));
}
