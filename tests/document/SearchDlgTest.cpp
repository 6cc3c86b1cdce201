// The Find, keyword search, query builder and Sort dialogs driven offscreen, and the
// document's commands that run them.

#include "SearchTestSupport.h"

#include "app/EditCtrl.h"
#include "app/KesApp.h"
#include "document/KeywordQueryDlg.h"
#include "document/KeywordSearchDlg.h"
#include "document/SearchDlg.h"
#include "document/SearchFiles.h"
#include "document/SortDlg.h"

#include "platform/framework/Beep.h"
#include "platform/framework/ChildFrame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QCloseEvent>
#include <QPointer>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>

using namespace kes::test;
namespace fw = platform::framework;

namespace {

// ASSERT_TRUE returns from this helper only, so a missing button fails the test but the caller
// runs on. A disabled button ignores click(), which means a click that had no effect shows up only
// in the checks that follow.
void Click(fw::Dialog& dlg, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(dlg.GetDlgItem(id));
    ASSERT_TRUE(button) << id;
    button->click();
}

// False for a control that is not there as well as for a disabled one, so EXPECT_FALSE on it does
// not prove that the control exists.
bool Enabled(const fw::Dialog& dlg, int id)
{
    return dlg.GetDlgItem(id) && dlg.GetDlgItem(id)->isEnabled();
}

// Asks isHidden() because it reports the control's own state; isVisible() would also be false
// whenever the dialog itself is not on screen.
bool Shown(const fw::Dialog& dlg, int id)
{
    return dlg.GetDlgItem(id) && !dlg.GetDlgItem(id)->isHidden();
}

// The text has to match an entry exactly, case included. Choosing the entry that is already
// current emits no change signal from the combo box.
void Choose(fw::Dialog& dlg, int comboId, const QString& text)
{
    auto* combo = dlg.Controls().ControlAs<QComboBox>(comboId);
    ASSERT_TRUE(combo);
    const int i = combo->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    combo->setCurrentIndex(i);
}

// Finds the entry by the operator number kept as item data, so the tests do not depend on the
// wording of the operators.
void ChooseOperator(fw::Dialog& dlg, int op)
{
    auto* combo = dlg.Controls().ControlAs<QComboBox>(CSearchDlg::IDC_OPERATOR);
    ASSERT_TRUE(combo);
    const int i = combo->findData(op);
    ASSERT_GE(i, 0) << op;
    combo->setCurrentIndex(i);
}

// A null list gives an empty result instead of a crash, so a missing list fails in the comparison
// of the caller.
QStringList Items(const QListWidget* list)
{
    QStringList items;
    for (int i = 0; list && i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

// Gives -1 when no row has exactly this text, which the sort test uses to check that a field is
// not offered.
int Row(const QListWidget* list, const QString& text)
{
    return int(Items(list).indexOf(text));
}

// A record window that may refuse to close, as one with an edit the user keeps would.
class RecordFrame : public fw::ChildFrame {
public:
    bool refuse = false;

protected:
    // An ignored close event makes close() return false and leaves the window open, which is how
    // the document learns of the refusal.
    void closeEvent(QCloseEvent* event) override
    {
        if (refuse)
            event->ignore();
        else
            fw::ChildFrame::closeEvent(event);
    }
};

}  // namespace

// The commands open their dialogs through a replaceable runner and ask for files through a
// replaceable chooser. Tests install both, then call the command on the document and check the
// records it leaves visible.
class SearchDlgTest : public SearchDocumentTest {
protected:
    void TearDown() override
    {
        // Both hooks hold lambdas that refer to this fixture or to locals of the test, so they are
        // dropped before the base class takes the rest down.
        SetSearchDialogRunner({});
        SetSearchFileChooser({});
        SearchDocumentTest::TearDown();
    }
    // Runs `drive` on each dialog the commands open, in order; the dialog's result is returned.
    void Script(std::vector<std::function<void(fw::Dialog&)>> steps)
    {
        m_steps = std::move(steps);
        SetSearchDialogRunner([this](fw::Dialog& dlg) {
            EXPECT_FALSE(m_steps.empty()) << "an unexpected dialog " << dlg.TemplateId();
            // Without a step left, front() would be undefined; cancelling lets the command return
            // and the test go on to its checks.
            if (m_steps.empty())
                return int(fw::IDCANCEL);
            // The step leaves the queue before it runs, because it may open another dialog itself:
            // the keyword search opens the query builder from inside its own step, and that nested
            // call must find the next step in front.
            auto step = m_steps.front();
            m_steps.erase(m_steps.begin());
            // No event loop runs. Create() makes the controls, the step works them directly, and
            // the result is whatever the clicked buttons have set, or 0 if none ended the dialog.
            dlg.Create();
            step(dlg);
            return dlg.result();
        });
    }
    // Record IDs in display order, so a comparison checks the sorting as well as the selection.
    std::vector<std::int32_t> Visible() const { return m_c->m_mainSet.m_visibleList.Values(); }
    QString File(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    std::vector<std::function<void(fw::Dialog&)>> m_steps;
};

TEST_P(SearchDlgTest, ShortToFullNarrowingAndTheLockedLine)
{
    // The last argument is false here and IDC_FOUND is disabled; the next test passes true and
    // finds it enabled.
    CSearchDlg dlg(nullptr, m_c, false);
    ASSERT_TRUE(dlg.Create());
    EXPECT_FALSE(dlg.IsFull());
    EXPECT_TRUE(Shown(dlg, CSearchDlg::IDC_SHORT_OK));
    EXPECT_FALSE(Shown(dlg, CSearchDlg::IDC_CRITERIA));
    EXPECT_FALSE(Shown(dlg, fw::IDOK));
    EXPECT_FALSE(Enabled(dlg, CSearchDlg::IDC_FOUND));
    EXPECT_FALSE(Enabled(dlg, CSearchDlg::IDC_SHORT_OK));  // nothing to search for yet
    auto* fields = dlg.Controls().ControlAs<QComboBox>(CSearchDlg::IDC_FIELD);
    // Counted while the long text labels are still offered; the narrowed list has to be shorter
    // than this, and the count has to return once the criteria are gone.
    const int everything = fields->count();
    EXPECT_GE(fields->findText(m_c->m_mainSet.m_strLongTextLabels.value(0)), 0);

    Choose(dlg, CSearchDlg::IDC_FIELD, QStringLiteral("Title"));
    dlg.ValueBox()->setText(QStringLiteral("sun"));
    EXPECT_TRUE(Enabled(dlg, CSearchDlg::IDC_SHORT_OK));
    // Going to the full form turns the pending entry, Title with "sun", into the first criterion.
    // The value box is emptied for the next one and the Add button becomes And.
    Click(dlg, CSearchDlg::IDC_MORE);
    ASSERT_TRUE(dlg.IsFull());
    EXPECT_FALSE(Shown(dlg, CSearchDlg::IDC_SHORT_OK));
    EXPECT_TRUE(Shown(dlg, CSearchDlg::IDC_CRITERIA));
    EXPECT_TRUE(Shown(dlg, CSearchDlg::IDC_OR));
    ASSERT_EQ(dlg.m_criteria.Count(), 1);
    EXPECT_EQ(dlg.m_criteria.At(0)->m_nField, m_title);
    EXPECT_EQ(dlg.GetDlgItemText(CSearchDlg::IDC_AND), QStringLiteral("&And"));
    EXPECT_TRUE(dlg.ValueBox()->text().isEmpty());
    // Only columns now: the description's label is the one of Field2 alone.
    EXPECT_EQ(fields->count(), dlg.m_nColumnEntries);
    // Field2 carries the same label as the description, so looking for that text would still
    // succeed here; only the counts tell the two lists apart.
    EXPECT_EQ(dlg.m_nLongTextEntries, 0);
    EXPECT_LT(fields->count(), everything);

    Choose(dlg, CSearchDlg::IDC_FIELD, QStringLiteral("Width"));
    ChooseOperator(dlg, 4);
    dlg.ValueBox()->setText(QStringLiteral("100"));
    Click(dlg, CSearchDlg::IDC_AND);
    ASSERT_EQ(dlg.m_criteria.Count(), 2);
    EXPECT_EQ(dlg.m_criteria.At(1)->m_nConnector, SEARCH_CONNECTOR_AND);
    // The list has one row more than there are criteria, here 3 for 2, and row n shows criterion
    // n.
    EXPECT_EQ(dlg.CriteriaList()->count(), 3);
    EXPECT_TRUE(dlg.CriteriaList()->item(1)->text().startsWith(QStringLiteral("AND\tWidth")));

    // A criterion whose value is emptied keeps the selection and stops saving and searching.
    dlg.CriteriaList()->setCurrentRow(1);
    EXPECT_EQ(dlg.ValueBox()->text(), QStringLiteral("100"));
    EXPECT_FALSE(Enabled(dlg, CSearchDlg::IDC_AND));  // it is AND already
    EXPECT_TRUE(Enabled(dlg, CSearchDlg::IDC_OR));
    // With a criterion selected, the value box edits that criterion directly, without a button to
    // confirm it. The lock lasts until the value is filled again.
    dlg.ValueBox()->setText(QString());
    EXPECT_TRUE(dlg.IsLocked());
    EXPECT_FALSE(Enabled(dlg, fw::IDOK));
    EXPECT_FALSE(Enabled(dlg, CSearchDlg::IDC_SAVE));
    // The beep counter is a running total, so the test takes it first and compares the difference.
    const int beeps = fw::BeepCount();
    // Leaving the locked line is refused: the selection goes back to row 1 with a single beep, so
    // an empty criterion cannot be left behind.
    dlg.CriteriaList()->setCurrentRow(0);
    EXPECT_EQ(dlg.CriteriaList()->currentRow(), 1);
    EXPECT_EQ(fw::BeepCount(), beeps + 1);
    dlg.ValueBox()->setText(QStringLiteral("120"));
    EXPECT_FALSE(dlg.IsLocked());
    EXPECT_EQ(dlg.m_criteria.At(1)->m_strValue, QStringLiteral("120"));
    // On a selected criterion the connector buttons change its connector and add nothing, which is
    // why the button for the present connector is disabled.
    Click(dlg, CSearchDlg::IDC_OR);
    EXPECT_EQ(dlg.m_criteria.At(1)->m_nConnector, SEARCH_CONNECTOR_OR);

    // Deleting the first criterion makes the next one the first; deleting the last brings
    // every field back.
    dlg.CriteriaList()->setCurrentRow(0);
    Click(dlg, CSearchDlg::IDC_DELETE);
    ASSERT_EQ(dlg.m_criteria.Count(), 1);
    // The remaining criterion was joined by OR a moment ago. As the first one it has nothing to be
    // joined to, so its connector has to be reset.
    EXPECT_EQ(dlg.m_criteria.At(0)->m_nConnector, SEARCH_CONNECTOR_NONE);
    dlg.CriteriaList()->setCurrentRow(0);
    Click(dlg, CSearchDlg::IDC_DELETE);
    EXPECT_EQ(dlg.m_criteria.Count(), 0);
    EXPECT_EQ(fields->count(), everything);
    EXPECT_EQ(dlg.GetDlgItemText(CSearchDlg::IDC_AND), QStringLiteral("&Add"));
    EXPECT_FALSE(Shown(dlg, CSearchDlg::IDC_OR));
}

TEST_P(SearchDlgTest, OkRulesAndARefusedValue)
{
    m_boxes.clear();  // those of the opening
    CSearchDlg dlg(nullptr, m_c, true);
    ASSERT_TRUE(dlg.Create());
    EXPECT_TRUE(Enabled(dlg, CSearchDlg::IDC_FOUND));
    Click(dlg, CSearchDlg::IDC_SHORT_OK);  // an empty value: nothing happens
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_TRUE(m_boxes.empty());

    Choose(dlg, CSearchDlg::IDC_FIELD, QStringLiteral("Width"));
    ChooseOperator(dlg, 6);
    dlg.ValueBox()->setText(QStringLiteral("5"));  // between needs two values
    Click(dlg, CSearchDlg::IDC_SHORT_OK);
    // A result still 0 means that the dialog has not ended, and the refused entry must not stay
    // behind as a criterion either.
    EXPECT_EQ(dlg.result(), 0);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_TRUE(m_boxes[0].text.contains(QStringLiteral("does not fit")));
    EXPECT_EQ(dlg.m_criteria.Count(), 0);

    // A space separates the two bounds: "5 60" becomes BETWEEN 5 AND 60 in the condition built at
    // OK.
    dlg.ValueBox()->setText(QStringLiteral("5 60"));
    // IDC_FOUND limits the search to the records already found, seen below as m_bSearchAll being
    // false.
    Click(dlg, CSearchDlg::IDC_FOUND);
    Click(dlg, CSearchDlg::IDC_SHORT_OK);
    EXPECT_EQ(dlg.result(), fw::IDOK);
    EXPECT_FALSE(dlg.m_bSearchAll);
    EXPECT_EQ(dlg.m_criteria.Count(), 1);
    EXPECT_TRUE(dlg.m_criteria.m_strWhere.contains(QStringLiteral("BETWEEN 5 AND 60")));
}

TEST_P(SearchDlgTest, ASavedSearchRunsThroughTheFindCommand)
{
    // Title contains sun, AND Width greater than 100.
    const QByteArray saved = QByteArray::fromHex("0200" "01000000" "055469746c65" "0373756e" "01010004" "055769647468"
                                                 "03313030");
    {
        QFile f(File("sun.srh"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(saved);
    }
    QStringList asked;
    // Loading and saving get different names, so the saved copy can be compared with the bytes
    // that were loaded. The list records the direction and the extension of each request.
    SetSearchFileChooser([&](bool save, const QString& ext, const QString&) {
        asked << QStringLiteral("%1 %2").arg(save ? "save" : "open", ext);
        return File(save ? "again.srh" : "sun.srh");
    });
    Script({[&](fw::Dialog& d) {
        auto& dlg = dynamic_cast<CSearchDlg&>(d);
        Click(dlg, CSearchDlg::IDC_LOAD);
        ASSERT_EQ(dlg.m_criteria.Count(), 2);
        EXPECT_TRUE(dlg.IsFull());
        Click(dlg, CSearchDlg::IDC_SAVE);
        Click(dlg, fw::IDOK);
    }});
    m_c->OnFind();
    // Titles with "sun" are those of records 1 and 2; their widths are 150 and 50, so only record
    // 1 is also above 100.
    EXPECT_EQ(Visible(), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(asked, (QStringList{"open srh", "save srh"}));
    QFile again(File("again.srh"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    // Loading and then saving without an edit has to give back the same bytes.
    EXPECT_EQ(again.readAll(), saved);

    // A field this collection does not have: the message, and nothing loaded.
    {
        // Opening with WriteOnly truncates the earlier search, and the end of the block closes the
        // file, so its contents are written out before the dialog reads it.
        QFile f(File("sun.srh"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromHex("0100" "01000000" "054e6f6e6f6e" "0178"));
    }
    Script({[&](fw::Dialog& d) {
        auto& dlg = dynamic_cast<CSearchDlg&>(d);
        Click(dlg, CSearchDlg::IDC_LOAD);
        EXPECT_EQ(dlg.m_criteria.Count(), 0);
        dlg.OnCancel();
    }});
    m_boxes.clear();
    m_c->OnFind();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_TRUE(m_boxes[0].text.contains(QStringLiteral("\"Nonon\"")));
    EXPECT_EQ(Visible(), (std::vector<std::int32_t>{1}));  // cancelled: the result stays

    // A saved value the field does not take: the message with its line selected, the dialog stays.
    {
        QFile f(File("sun.srh"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromHex("0200" "01000000" "055469746c65" "0373756e" "01010003" "055769647468" "0374656e"));
    }
    Script({[&](fw::Dialog& d) {
        auto& dlg = dynamic_cast<CSearchDlg&>(d);
        Click(dlg, CSearchDlg::IDC_LOAD);
        // Loading accepts the criterion although its value is wrong for the field; the value is
        // checked only at OK.
        ASSERT_EQ(dlg.m_criteria.Count(), 2);
        // Cleared inside the step, so that the one box counted afterwards can only come from OK.
        m_boxes.clear();
        Click(dlg, fw::IDOK);
        EXPECT_EQ(dlg.result(), 0);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_TRUE(m_boxes[0].text.contains(QStringLiteral("does not fit")));
        EXPECT_EQ(dlg.CriteriaList()->currentRow(), 1);
        dlg.OnCancel();
    }});
    m_c->OnFind();

    m_c->OnShowAll();
    EXPECT_EQ(Visible().size(), 6u);
}

TEST_P(SearchDlgTest, AQueryRunsThroughTheKeywordSearch)
{
    Script({[&](fw::Dialog& d) {
                auto& dlg = dynamic_cast<CKeywordSearchDlg&>(d);
                EXPECT_EQ(Items(dlg.KeywordList()), (QStringList{"cat", "dog"}));
                EXPECT_FALSE(Enabled(dlg, fw::IDOK));
                // This click opens the builder, and the second step runs to its end before the
                // click returns. The first step presses no OK of its own; the query accepted in
                // the builder is what the command runs.
                Click(dlg, CKeywordSearchDlg::IDC_BUILDER);
            },
            [&](fw::Dialog& d) {
                auto& dlg = dynamic_cast<CKeywordQueryDlg&>(d);
                ASSERT_TRUE(dlg.m_pSearchDlg);
                EXPECT_TRUE(dlg.m_pSearchDlg->isHidden());  // the builder takes its place
                EXPECT_EQ(dlg.GetDlgItemText(CKeywordQueryDlg::IDC_AND), QStringLiteral("&Keyword"));
                EXPECT_FALSE(Shown(dlg, CKeywordQueryDlg::IDC_OR));
                const int beeps = fw::BeepCount();
                // The entry is cut back to the longest beginning that some keyword has, with one
                // beep, and the list moves to "cat", the keyword that begins with "ca".
                dlg.Entry()->setText(QStringLiteral("cax"));  // only "ca" begins a keyword
                EXPECT_EQ(dlg.Entry()->text(), QStringLiteral("ca"));
                EXPECT_EQ(fw::BeepCount(), beeps + 1);
                EXPECT_EQ(dlg.KeywordList()->currentRow(), 0);
                EXPECT_FALSE(Enabled(dlg, CKeywordQueryDlg::IDC_AND));  // not a whole keyword
                dlg.Entry()->setText(QStringLiteral("cat"));
                // The first line of a query has no operator, so a single Keyword button serves for
                // it; the other operators appear once there is a line to join to.
                Click(dlg, CKeywordQueryDlg::IDC_AND);
                EXPECT_EQ(dlg.GetDlgItemText(CKeywordQueryDlg::IDC_AND), QStringLiteral("&AND"));
                EXPECT_TRUE(Shown(dlg, CKeywordQueryDlg::IDC_OR_NOT));
                dlg.Entry()->setText(QStringLiteral("dog"));
                Click(dlg, CKeywordQueryDlg::IDC_OR_NOT);
                // Each line is the operator, a tab and the term; the first line has nothing before
                // its tab.
                EXPECT_EQ(Items(dlg.QueryList()), (QStringList{"\tcat", "OR\tNOT dog"}));
                Click(dlg, fw::IDOK);
            }});
    m_c->OnKeywordSearch();
    // cat, or no dog.
    EXPECT_EQ(Visible(), (std::vector<std::int32_t>{1, 2, 3, 5, 6}));

    // A keyword deleted while the dialog is open never becomes a group.
    m_boxes.clear();
    Script({[&](fw::Dialog& d) {
        auto& dlg = dynamic_cast<CKeywordSearchDlg&>(d);
        dlg.KeywordList()->item(1)->setSelected(true);
        // The list on screen still shows dog, so OK has to check the keywords against the database
        // again instead of relying on the rows it was filled with.
        Exec(m_c, QStringLiteral("DELETE FROM KesKeys WHERE KID = 2"));
        Click(dlg, fw::IDOK);
        EXPECT_EQ(dlg.result(), 0);
        EXPECT_TRUE(dlg.m_groups.empty());
        dlg.OnCancel();
    }});
    m_c->OnKeywordSearch();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_TRUE(m_boxes[0].text.contains(QStringLiteral("deleted")));
}

TEST_P(SearchDlgTest, TheSortCommandAndTheTenKeyLimit)
{
    Script({[&](fw::Dialog& d) {
        auto& dlg = dynamic_cast<CSortDlg&>(d);
        QListWidget* fields = dlg.FieldList();
        EXPECT_EQ(Row(fields, QStringLiteral("TAGS")), -1);
        fields->setCurrentRow(Row(fields, QStringLiteral("Width")));
        Click(dlg, CSortDlg::IDC_DESCENDING);
        Click(dlg, CSortDlg::IDC_ADD);
        EXPECT_EQ(Items(dlg.KeyList()), QStringList{"[D] Width"});
        // A field used as a key leaves the field list, so it cannot be chosen twice.
        EXPECT_EQ(Row(fields, QStringLiteral("Width")), -1);
        Click(dlg, fw::IDOK);
    }});
    // Reset first, so that the flag checked below can only come from the sort.
    m_c->SetModifiedFlag(false);
    m_c->SortRecords();
    // Widths from high to low are 200, 150, 50, 10, 5 and 1, the records 3, 1, 2, 4, 5 and 6. A
    // descending key is stored as order 0.
    EXPECT_EQ(Visible(), (std::vector<std::int32_t>{3, 1, 2, 4, 5, 6}));
    EXPECT_TRUE(m_c->IsModified());
    EXPECT_EQ(m_c->m_mainSet.m_sortOrders, QVector<std::uint16_t>{0});

    Script({[&](fw::Dialog& d) {
        auto& dlg = dynamic_cast<CSortDlg&>(d);
        EXPECT_EQ(Items(dlg.KeyList()), QStringList{"[D] Width"});
        QListWidget* fields = dlg.FieldList();
        // Each added field leaves the list, so row 0 is a new field every time. The loop starts
        // from the one key kept from the first sort and stops at the limit.
        while (dlg.m_keys.KeyCount() < CSortKeys::kMaxKeys) {
            fields->setCurrentRow(0);
            Click(dlg, CSortDlg::IDC_ADD);
        }
        fields->setCurrentRow(0);
        // A field is selected, so it is the full key list that disables Add.
        EXPECT_FALSE(Enabled(dlg, CSortDlg::IDC_ADD));
        dlg.KeyList()->setCurrentRow(0);
        EXPECT_FALSE(Enabled(dlg, CSortDlg::IDC_UP));
        EXPECT_TRUE(Enabled(dlg, CSortDlg::IDC_DOWN));
        // The list that takes the focus takes the selection; the other keeps only its caret.
        QFocusEvent in(QEvent::FocusIn);
        fields->setCurrentRow(1);
        // The focus event is sent by hand, since the test does not depend on real window focus
        // offscreen.
        QApplication::sendEvent(dlg.KeyList(), &in);
        EXPECT_TRUE(fields->selectedItems().isEmpty());
        EXPECT_FALSE(Enabled(dlg, CSortDlg::IDC_ADD));
        QApplication::sendEvent(fields, &in);
        EXPECT_TRUE(dlg.KeyList()->selectedItems().isEmpty());
        EXPECT_EQ(dlg.KeyList()->currentRow(), 0);
        EXPECT_FALSE(Enabled(dlg, CSortDlg::IDC_REMOVE));
        // The caret is on row 0 already, but the focus change has taken the selection away;
        // setting the row again selects it, and Remove needs that.
        dlg.KeyList()->setCurrentRow(0);
        Click(dlg, CSortDlg::IDC_REMOVE);
        EXPECT_EQ(dlg.KeyList()->currentRow(), 0);
        fields->setCurrentRow(0);
        // Removing a key has brought the count below the limit, so Add is available again.
        EXPECT_TRUE(Enabled(dlg, CSortDlg::IDC_ADD));
        dlg.OnCancel();
    }});
    m_c->SortRecords();
    EXPECT_EQ(Visible(), (std::vector<std::int32_t>{3, 1, 2, 4, 5, 6}));  // cancelled
}

TEST_P(SearchDlgTest, ASortTheEngineRefusesKeepsTheOldChoice)
{
    CKesSet& set = m_c->m_mainSet;
    // The choice to be kept: Width, descending. The step below adds a second key to it.
    set.m_sortFields = {std::uint16_t(m_width)};
    set.m_sortOrders = {0};
    // With its table renamed, the sort fails in the database engine itself, after the dialog has
    // been accepted.
    Exec(m_c, QStringLiteral("ALTER TABLE KesData RENAME TO KesGone"));
    Script({[&](fw::Dialog& d) {
        auto& dlg = dynamic_cast<CSortDlg&>(d);
        dlg.FieldList()->setCurrentRow(0);
        Click(dlg, CSortDlg::IDC_ADD);
        Click(dlg, fw::IDOK);
    }});
    m_boxes.clear();
    m_c->SetModifiedFlag(false);
    m_c->SortRecords();
    // Renamed back before the first ASSERT, which could leave the test at once and the table under
    // the wrong name.
    Exec(m_c, QStringLiteral("ALTER TABLE KesGone RENAME TO KesData"));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("The records could not be sorted."));
    EXPECT_EQ(set.m_sortFields, QVector<std::uint16_t>{std::uint16_t(m_width)});
    EXPECT_EQ(set.m_sortOrders, QVector<std::uint16_t>{0});
    EXPECT_FALSE(m_c->IsModified());
}

TEST_P(SearchDlgTest, RecordWindowsCloseBeforeASearchAndOneThatRefusesStopsIt)
{
    // A list window, and an Info Sheet window of the same document.
    fw::ChildFrame list;
    auto* listView = new fw::View;
    list.setWidget(listView);
    m_c->AddView(listView);
    QPointer<RecordFrame> sheet = new RecordFrame;
    auto* sheetView = new fw::View;
    sheet->setWidget(sheetView);
    sheet->SetActiveView(sheetView);
    m_c->AddView(sheetView);
    // This list of the application sets the sheet's view apart from the list view, which is known
    // to the document alone.
    theApp.m_infoSheetViews.push_back(sheetView);
    const auto findSun = [&](fw::Dialog& d) {
        auto& dlg = dynamic_cast<CSearchDlg&>(d);
        Choose(dlg, CSearchDlg::IDC_FIELD, QStringLiteral("Title"));
        dlg.ValueBox()->setText(QStringLiteral("sunset"));
        Click(dlg, CSearchDlg::IDC_SHORT_OK);
    };

    sheet->refuse = true;
    Script({findSun});
    m_c->OnFind();
    // One refusal stops the whole command: all six records stay visible and the sheet still
    // exists.
    EXPECT_EQ(Visible().size(), 6u);  // the search did not run
    ASSERT_TRUE(sheet);

    sheet->refuse = false;
    Script({findSun});
    m_c->OnFind();
    EXPECT_EQ(Visible(), (std::vector<std::int32_t>{2}));
    const auto& views = m_c->Views();
    // The view may be destroyed by now, so its address is only compared and never followed.
    EXPECT_EQ(std::count(views.begin(), views.end(), sheetView), 0);
    // theApp outlives the test, so an entry left here would reach later tests as a stale pointer.
    theApp.m_infoSheetViews.clear();
    // The list window was not closed by the search and goes out of scope here, so its view is
    // taken from the document first.
    m_c->RemoveView(listView);
}

TEST_P(SearchDlgTest, CommandStatesAndNoRecordsFound)
{
    // Sends the update request a menu would send. A true return shows that the document handles
    // the command, and the CmdUI then carries the state.
    const auto enabled = [&](unsigned id) {
        fw::CmdUI ui(id);
        EXPECT_TRUE(m_c->OnCmdMsg(id, fw::CmdCode::Update, &ui));
        return ui.m_bEnabled;
    };
    EXPECT_TRUE(enabled(27793));
    EXPECT_TRUE(enabled(27794));
    EXPECT_TRUE(enabled(27795));
    EXPECT_FALSE(enabled(27796));  // no search result is shown

    // One keyword with NOT: the radio buttons are hidden; no record lacks every keyword here.
    Exec(m_c, QStringLiteral("INSERT INTO KesK2ID (ID, KID) VALUES (3, 1), (5, 2), (6, 1)"));
    Script({[&](fw::Dialog& d) {
        auto& dlg = dynamic_cast<CKeywordSearchDlg&>(d);
        dlg.Entry()->setText(QStringLiteral("CAT"));  // selects the keyword that equals it
        EXPECT_TRUE(dlg.KeywordList()->item(0)->isSelected());
        EXPECT_TRUE(Shown(dlg, CKeywordSearchDlg::IDC_NOT));
        EXPECT_FALSE(Shown(dlg, CKeywordSearchDlg::IDC_OR));
        // With two keywords selected the single NOT box gives way to the choices that also say how
        // the keywords are joined.
        dlg.KeywordList()->item(1)->setSelected(true);
        EXPECT_FALSE(Shown(dlg, CKeywordSearchDlg::IDC_NOT));
        EXPECT_TRUE(Shown(dlg, CKeywordSearchDlg::IDC_OR_NOT));
        Click(dlg, CKeywordSearchDlg::IDC_AND_NOT);
        Click(dlg, fw::IDOK);
        EXPECT_EQ(dlg.m_groups.size(), 1u);
    }});
    m_boxes.clear();
    m_c->OnKeywordSearch();
    // Records 4 and 5 have no cat but a dog each, record 2 a cat: every record has one of them.
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("No records found"));
    // An empty result is reported and not shown: the six records stay as they were.
    EXPECT_EQ(Visible().size(), 6u);

    Script({[&](fw::Dialog& d) {
        auto& dlg = dynamic_cast<CKeywordSearchDlg&>(d);
        dlg.KeywordList()->item(1)->setSelected(true);
        Click(dlg, fw::IDOK);
    }});
    m_c->OnKeywordSearch();
    EXPECT_EQ(Visible(), (std::vector<std::int32_t>{1, 4, 5}));
    EXPECT_TRUE(enabled(27796));
    m_c->OnShowAll();
    EXPECT_FALSE(enabled(27796));
}

TEST_P(SearchDlgTest, TheQueryBuilderAsksBeforeLoadingOverItsWork)
{
    {
        QFile f(File("q.kqy"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Written with the program's own writer, so the test does not fix the file format.
        f.write(WriteKeywordQuery({QStringLiteral("\tdog")}));
    }
    int chosen = 0;
    SetSearchFileChooser([&](bool, const QString&, const QString&) {
        ++chosen;
        return File("q.kqy");
    });
    // Opened without the keyword search dialog, so the test hands over the document itself, before
    // Create().
    CKeywordQueryDlg dlg(nullptr, false);
    dlg.m_pDoc = m_c;
    ASSERT_TRUE(dlg.Create());
    dlg.Entry()->setText(QStringLiteral("cat"));
    Click(dlg, CKeywordQueryDlg::IDC_AND_NOT);
    EXPECT_EQ(dlg.m_lines, QStringList{"\tNOT cat"});
    m_boxes.clear();
    // m_nAnswer is what the next message box returns. Cancel ends the command before a file is
    // asked for, so the chooser count stays 0 and the line is kept.
    m_nAnswer = fw::IDCANCEL;
    Click(dlg, CKeywordQueryDlg::IDC_LOAD);
    EXPECT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(dlg.m_lines, QStringList{"\tNOT cat"});
    // No gives up the unsaved line and goes on to the chooser. The loaded query then counts as
    // saved.
    m_nAnswer = fw::IDNO;
    Click(dlg, CKeywordQueryDlg::IDC_LOAD);
    EXPECT_EQ(dlg.m_lines, QStringList{"\tdog"});
    EXPECT_TRUE(dlg.m_bSaved);
    // A query of a keyword deleted since: the message, and an empty query.
    Exec(m_c, QStringLiteral("DELETE FROM KesKeys WHERE KID = 2"));
    m_boxes.clear();
    // The query is saved at this point, so no question comes first and the one box is the message
    // about the missing keyword.
    Click(dlg, CKeywordQueryDlg::IDC_LOAD);
    EXPECT_TRUE(dlg.m_lines.isEmpty());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_TRUE(m_boxes[0].text.contains(QStringLiteral("\"dog\"")));
    EXPECT_FALSE(Enabled(dlg, fw::IDOK));
}

// Every test above runs once for each engine, so the SQL in them has to be accepted by both.
INSTANTIATE_TEST_SUITE_P(Engines, SearchDlgTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
