// The commands that open a document's windows, with window classes of the tests standing in
// for the record and list windows.

#include "DocumentTestSupport.h"

#include "app/KesApp.h"
#include "document/KesDoc.h"
#include "document/RangeHint.h"
#include "document/RecordWindows.h"

#include "platform/framework/Beep.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/CommandTarget.h"
#include "platform/framework/DocTemplate.h"

#include <QCoreApplication>

using namespace kes::test;
using platform::framework::ChildFrame;
using platform::framework::DocTemplate;

namespace {

// A record window: shows the document's m_nWindowRecord, switches on HINT_SHOW_RECORD, and
// keeps itself in a window list of the application while it lives.
class TestRecordView : public platform::framework::View, public IRecordWindow {
public:
    // Joins at the back, so the list keeps the order of creation, which InfoSheets() and
    // TopInfoSheet() rely on.
    explicit TestRecordView(std::list<QWidget*>& list) : m_list(list) { m_list.push_back(this); }
    // Without this the application's list would keep a pointer to a destroyed window, and the size
    // checks in the tests would count it.
    ~TestRecordView() override { m_list.remove(this); }
    // The wanted record has to be in m_nWindowRecord before the window gets its initial update.
    void OnInitialUpdate() override { m_nRecord = dynamic_cast<CKesDoc*>(GetDocument())->m_nWindowRecord; }
    void OnUpdate(View*, platform::framework::LPARAM, platform::framework::Object* pHint) override
    {
        // The hint carries a record identifier, not a list position: moving the current position
        // to 6 makes the window show 7.
        if (const auto* hint = dynamic_cast<const CRangeHint*>(pHint); hint && hint->kind == HINT_SHOW_RECORD)
            m_nRecord = hint->first;
    }
    std::int32_t GetWindowRecordID() const override { return m_nRecord; }

    std::list<QWidget*>& m_list;
    std::int32_t m_nRecord = 0;
};

// A list window: its top record, and the record it was told to make current.
class TestListView : public platform::framework::View, public IRecordListView {
public:
    explicit TestListView(std::list<QWidget*>& list) : m_list(list) { m_list.push_back(this); }
    ~TestListView() override { m_list.remove(this); }
    void OnUpdate(View*, platform::framework::LPARAM, platform::framework::Object* pHint) override
    {
        if (const auto* hint = dynamic_cast<const CRangeHint*>(pHint); hint && hint->kind == HINT_MAKE_CURRENT)
            m_nMadeCurrent = hint->first;
    }
    std::int32_t GetTopRecordID() const override { return m_nTop; }

    std::list<QWidget*>& m_list;
    std::int32_t m_nTop = -1;
    // The test records are numbered from 1, so 0 means that no HINT_MAKE_CURRENT has arrived.
    std::int32_t m_nMadeCurrent = 0;
};

// Works on a collection of eight records in which position p holds record p + 1. A test puts the
// templates it needs into theApp, runs a view command and reads the outcome from the application's
// window lists, where the test windows enter themselves.
class RecordWindowsTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // TearDown() reads this array by index, 0 to 3, so both places must keep the same order of
        // templates.
        m_saved = {theApp.m_pThumbTemplate, theApp.m_pGridTemplate, theApp.m_pInfoSheetTemplate, theApp.m_pFullTemplate};
        m_savedSettings = {theApp.m_bMultiRecords, theApp.m_bWarnings, theApp.m_nRecViews};
        // The lambdas run when a window is opened; the last one ties the new view to the list that
        // the application keeps for its kind.
        m_info = std::make_unique<DocTemplate>(
            7, [] { return new CKesDoc; }, [] { return new ChildFrame; }, [] { return new TestRecordView(theApp.m_infoSheetViews); });
        m_thumbs = std::make_unique<DocTemplate>(
            13, [] { return new CKesDoc; }, [] { return new ChildFrame; }, [] { return new TestListView(theApp.m_thumbViews); });
        m_grid = std::make_unique<DocTemplate>(
            11, [] { return new CKesDoc; }, [] { return new ChildFrame; }, [] { return new TestListView(theApp.m_gridViews); });
        m_c = Collection(8);
    }
    void TearDown() override
    {
        // The test windows go before the base class cleans up. The inner loop walks a copy of the
        // view list, because deleting a frame may change the document's own list meanwhile.
        for (CKesDoc* doc : m_opened)
            for (platform::framework::View* view : std::vector<platform::framework::View*>(doc->Views()))
                if (dynamic_cast<TestRecordView*>(view) || dynamic_cast<TestListView*>(view))
                    delete view->GetParentFrame();
        // A test leaves theApp pointing at templates owned by this fixture, so the old pointers
        // must return before the unique_ptr members are destroyed.
        theApp.m_pThumbTemplate = m_saved[0];
        theApp.m_pGridTemplate = m_saved[1];
        theApp.m_pInfoSheetTemplate = m_saved[2];
        theApp.m_pFullTemplate = m_saved[3];
        theApp.m_bMultiRecords = std::get<0>(m_savedSettings);
        theApp.m_bWarnings = std::get<1>(m_savedSettings);
        theApp.m_nRecViews = std::get<2>(m_savedSettings);
        DocumentTest::TearDown();
    }
    // Fills a new collection with records 1 to the given number by SQL and opens m_mainSet only
    // afterwards, so that the set reads the finished table. The result is null if the document
    // does not open, which is why the tests check m_c first.
    CKesDoc* Collection(int records, const QString& name = QStringLiteral("coll"))
    {
        CKesDoc* doc = Open(CreateCollection(Engine::SQLite, name));
        if (!doc)
            return nullptr;
        for (int i = 1; i <= records; ++i)
            Exec(doc, QStringLiteral("INSERT INTO KesData (ID, TAGS) VALUES (%1, 511)").arg(i));
        EXPECT_TRUE(doc->m_mainSet.Open());
        m_opened.push_back(doc);
        return doc;
    }
    // The records the document's Info Sheet windows show, in the application's list order.
    static std::vector<std::int32_t> InfoSheets(CKesDoc* doc)
    {
        std::vector<std::int32_t> ids;
        // The list is shared by all documents, so windows of other collections have to be filtered
        // out.
        for (QWidget* w : theApp.m_infoSheetViews)
            if (auto* v = dynamic_cast<TestRecordView*>(w); v && v->GetDocument() == doc)
                ids.push_back(v->m_nRecord);
        return ids;
    }
    // The record of the Info Sheet created last (the one on top).
    static std::int32_t TopInfoSheet() { return dynamic_cast<TestRecordView*>(theApp.m_infoSheetViews.back())->m_nRecord; }
    // Takes positions, not identifiers: Select(m_c, 1, 6, 5) selects records 2 to 7 and makes
    // record 6 current. Old ranges are dropped first, or they would add to the new one.
    void Select(CKesDoc* doc, int first, int last, int current)
    {
        doc->m_selection.RemoveAll(false);
        doc->m_selection.AddRange(first, last);
        doc->m_selection.SetCurrent(current);
    }

    std::array<DocTemplate*, 4> m_saved{};
    std::tuple<bool, bool, int> m_savedSettings;
    std::unique_ptr<DocTemplate> m_info, m_thumbs, m_grid;
    std::vector<CKesDoc*> m_opened;
    CKesDoc* m_c = nullptr;
};

// A window command is enabled by the presence of its template: setting the Info Sheet template is
// the only change between the disabled and the enabled result.
TEST_F(RecordWindowsTest, WindowKindsWithoutAViewStayDisabled)
{
    ASSERT_TRUE(m_c);
    theApp.m_pInfoSheetTemplate = nullptr;
    theApp.m_pFullTemplate = nullptr;
    theApp.m_pGridTemplate = nullptr;
    using platform::framework::UpdateCommand;
    for (unsigned id : {ID_VIEW_GRID, ID_VIEW_INFO_SHEET, ID_VIEW_FULL_IMAGE})
        EXPECT_FALSE(UpdateCommand(*m_c, id).m_bEnabled) << id;
    theApp.m_pInfoSheetTemplate = m_info.get();
    EXPECT_TRUE(UpdateCommand(*m_c, ID_VIEW_INFO_SHEET).m_bEnabled);
    Select(m_c, 0, 1, 0);
    theApp.m_pFullTemplate = nullptr;
    // Two records are selected, so the command has something to show; without a template it still
    // counts as handled but opens no window.
    EXPECT_TRUE(platform::framework::ExecuteCommand(*m_c, ID_VIEW_FULL_IMAGE));
    EXPECT_TRUE(theApp.m_fullViews.empty());
}

// With m_bMultiRecords off the selection does not count: positions 0 to 4 are selected, yet only
// the current position 2, record 3, gets a window.
TEST_F(RecordWindowsTest, OneWindowForTheCurrentRecordReusedWithoutMultiRecords)
{
    ASSERT_TRUE(m_c);
    theApp.m_pInfoSheetTemplate = m_info.get();
    theApp.m_bMultiRecords = false;
    Select(m_c, 0, 4, 2);
    m_c->OnViewInfoSheet();
    EXPECT_EQ(InfoSheets(m_c), (std::vector<std::int32_t>{3}));
    EXPECT_EQ(m_c->m_selection.m_nCurrent, 2);
    // Another current record: the window switches to it.
    m_c->m_selection.SetCurrent(6);
    m_c->OnViewInfoSheet();
    EXPECT_EQ(InfoSheets(m_c), (std::vector<std::int32_t>{7}));

    // Another collection's window is never taken for a record of the same number.
    CKesDoc* other = Collection(8, QStringLiteral("other"));
    ASSERT_TRUE(other);
    // Both collections number their records 1 to 8, so record 7 exists twice and only the document
    // tells the windows apart.
    Select(other, 6, 6, 6);
    other->OnViewInfoSheet();
    EXPECT_EQ(InfoSheets(m_c), (std::vector<std::int32_t>{7}));
    EXPECT_EQ(InfoSheets(other), (std::vector<std::int32_t>{7}));
    EXPECT_EQ(theApp.m_infoSheetViews.size(), 2u);
}

// Positions 1 to 6 are records 2 to 7, six for a limit of four, so records 2 to 5 get windows.
// They open in the order 5, 4, 3, 2, which leaves the first selected record on top. The cut is
// reported by a message box with warnings on and by a beep with warnings off.
TEST_F(RecordWindowsTest, SelectedRecordsUpToTheLimitFirstOnTop)
{
    ASSERT_TRUE(m_c);
    theApp.m_pInfoSheetTemplate = m_info.get();
    theApp.m_bMultiRecords = true;
    theApp.m_nRecViews = 4;
    struct Case { bool warnings; std::size_t boxes; int beeps; };
    for (const Case& c : {Case{true, 1, 0}, Case{false, 0, 1}}) {
        theApp.m_bWarnings = c.warnings;
        m_boxes.clear();
        // The beep counter is never reset here, so each round compares the difference.
        const int beeps = platform::framework::BeepCount();
        Select(m_c, 1, 6, 5);
        m_c->OnViewInfoSheet();
        EXPECT_EQ(m_boxes.size(), c.boxes);
        if (!m_boxes.empty())
            EXPECT_TRUE(m_boxes[0].text.contains(QStringLiteral("4"))) << m_boxes[0].text.toStdString();
        EXPECT_EQ(platform::framework::BeepCount() - beeps, c.beeps);
        // Opened from the last to the first; the second round reuses every window.
        EXPECT_EQ(InfoSheets(m_c), (std::vector<std::int32_t>{5, 4, 3, 2}));
        EXPECT_EQ(TopInfoSheet(), 2);
        EXPECT_EQ(m_c->m_selection.m_nCurrent, 5);
    }
    // Nothing selected and no current record: nothing opens.
    m_c->m_selection.RemoveAll(false);
    m_c->m_selection.SetCurrent(-1);
    m_c->OnViewInfoSheet();
    // These are the four windows left from the loop.
    EXPECT_EQ(theApp.m_infoSheetViews.size(), 4u);
}

TEST_F(RecordWindowsTest, ListWindowsOpenOnceAndAtTheOthersTopRecord)
{
    ASSERT_TRUE(m_c);
    theApp.m_pThumbTemplate = m_thumbs.get();
    theApp.m_pGridTemplate = m_grid.get();
    // The thumbnail window must come first, since its top record decides where the grid window
    // starts.
    m_c->OnViewThumbnails();
    ASSERT_EQ(theApp.m_thumbViews.size(), 1u);
    auto* thumbs = dynamic_cast<TestListView*>(theApp.m_thumbViews.front());
    thumbs->m_nTop = 5;
    m_c->OnViewGrid();
    ASSERT_EQ(theApp.m_gridViews.size(), 1u);
    EXPECT_EQ(dynamic_cast<TestListView*>(theApp.m_gridViews.front())->m_nMadeCurrent, 5);
    // Once per document.
    m_c->OnViewGrid();
    m_c->OnViewThumbnails();
    EXPECT_EQ(theApp.m_gridViews.size(), 1u);
    EXPECT_EQ(theApp.m_thumbViews.size(), 1u);
    EXPECT_EQ(m_c->ActivateViewOfClass(theApp.m_thumbViews, false), thumbs);
}

}  // namespace

namespace {

// A collection document that keeps the commands routed to it.
class CommandRecordingDoc : public CKesDoc {
public:
    // Notes the identifier and then passes the call on, so the usual handling still takes place.
    // Calls with another code, such as state queries, go through unnoted.
    bool OnCmdMsg(unsigned id, platform::framework::CmdCode code, platform::framework::CmdUI* pUI) override
    {
        if (code == platform::framework::CmdCode::Command)
            commands.push_back(id);
        return CKesDoc::OnCmdMsg(id, code, pUI);
    }
    std::vector<unsigned> commands;
};

}  // namespace

// The two records differ only in BitsPerPixel, so that value decides here whether OpenRecord()
// shows an image window or sends ID_OPEN_WITH_PROGRAM.
TEST_F(RecordWindowsTest, ARecordWithoutKnownImageFactsOpensWithItsProgram)
{
    // This template lives on the stack and its document never enters m_opened, so the test itself
    // has to remove windows and document before it returns.
    DocTemplate recording(13, [] { return new CommandRecordingDoc; }, [] { return new ChildFrame; },
                          [] { return new TestListView(theApp.m_thumbViews); });
    auto* doc = dynamic_cast<CommandRecordingDoc*>(recording.OpenDocumentFile(CreateCollection(Engine::SQLite, QStringLiteral("facts"))));
    ASSERT_TRUE(doc);
    // Record 1: an icon whose facts were never read (bit 9 clear, no depth); record 2: 24 bits.
    Exec(doc, QStringLiteral("INSERT INTO KesData (ID, TAGS) VALUES (1, -513)"));
    // -513 is -1 less 512, which leaves every bit but bit 9 set, the same as in record 1.
    Exec(doc, QStringLiteral("INSERT INTO KesData (ID, TAGS, BitsPerPixel) VALUES (2, -513, 24)"));
    ASSERT_TRUE(doc->m_mainSet.Open());
    // The Info Sheet template serves as the full-image template, so an image window turns up in
    // m_infoSheetViews, the list checked below.
    theApp.m_pFullTemplate = m_info.get();

    doc->OpenRecord(0);
    EXPECT_EQ(doc->commands, std::vector<unsigned>{ID_OPEN_WITH_PROGRAM});
    EXPECT_EQ(doc->m_selection.m_nCurrent, 0);
    EXPECT_TRUE(theApp.m_infoSheetViews.empty());  // no image window

    doc->commands.clear();
    doc->OpenRecord(1);
    EXPECT_TRUE(doc->commands.empty());
    ASSERT_EQ(theApp.m_infoSheetViews.size(), 1u);
    EXPECT_EQ(TopInfoSheet(), 2);

    for (platform::framework::View* view : std::vector<platform::framework::View*>(doc->Views()))
        delete view->GetParentFrame();
    doc->OnCloseDocument();
    // Carries out deletions queued with deleteLater() while the local template still exists; no
    // event loop runs here to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
