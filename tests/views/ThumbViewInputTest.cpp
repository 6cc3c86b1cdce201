// Choosing, opening and dragging records in a thumbnail view offscreen: the clock of the drag
// rules is scripted and drops are delivered as the drag would deliver them.

#include "platform/shell/OpenWith.h"
#include "tests/document/DocumentTestSupport.h"
#include "tests/document/ThumbTestSupport.h"
#include "tests/views/ThumbViewTestSupport.h"

#include "app/KesApp.h"
#include "database/DirectQuery.h"
#include "document/RecordDrag.h"
#include "views/ThumbFrame.h"
#include "views/ThumbView.h"

#include "app/KesMessages.h"
#include "app/MainFrm.h"

#include "platform/framework/Beep.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/CommandTarget.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/MenuBuilder.h"
#include "platform/framework/Messages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

using namespace kes::test;
using platform::framework::CmdCode;
using platform::framework::DocTemplate;

namespace {

// A thumbnail view that keeps the commands it routes.
class CommandRecordingView : public CThumbView {
public:
    // Only Command codes are kept. The enabling queries also pass through here and would otherwise
    // mix with the commands a test expects. The ID is stored before the base class routes it, so
    // it counts whether or not a handler takes it.
    bool OnCmdMsg(unsigned id, CmdCode code, platform::framework::CmdUI* pUI) override
    {
        if (code == CmdCode::Command)
            commands.push_back(id);
        return CThumbView::OnCmdMsg(id, code, pUI);
    }
    // In routing order. Tests compare the whole list and clear it between steps.
    std::vector<unsigned> commands;
};

// Show fills m_doc and m_view, and Portfolio and PortfolioOrder work on m_doc, so Show has to come
// first in a test. Positions count from 0 and the record IDs from 1: position 1 of a fresh
// collection is record 2.
class ThumbViewInputTest : public ThumbViewSettingsTest {
protected:
    void SetUp() override
    {
        ThumbViewSettingsTest::SetUp();
        theApp.SetColors();
        // The view factory has to make a CommandRecordingView, because ShowView casts to that type
        // and would return null for a plain CThumbView.
        m_template = std::make_unique<DocTemplate>(
            13, [] { return new CKesDoc; }, [] { return new CThumbFrame; }, [] { return new CommandRecordingView; });
        // The clock stands still until a test adds to m_tick, so the 150 ms limits can be hit to
        // the millisecond without waiting.
        CThumbView::SetTickSource([this] { return m_tick; });
    }
    void TearDown() override
    {
        // The tick source and the asker are static and outlive the fixture. The tick lambda holds
        // `this`, so it has to go before the fixture does.
        CThumbView::SetTickSource({});
        CThumbView::SetRecordNumberAsker({});
        // The drag state is global too. A test that ends in mid-drag would hand its source
        // document and record IDs to the next one.
        ClearRecordDrag();
        m_template.reset();
        ThumbViewSettingsTest::TearDown();
    }
    // A view of `doc` whose client area holds columns x rows whole cells.
    CommandRecordingView* ShowView(CKesDoc* doc, int columns, int rows)
    {
        return dynamic_cast<CommandRecordingView*>(ShowThumbView(*m_template, doc, columns, rows));
    }
    // A collection of `count` records in a view of columns x rows cells.
    CommandRecordingView* Show(int count, int columns, int rows, Engine engine = Engine::SQLite)
    {
        m_doc = Open(CreateCollection(engine));
        // On failure null is returned, which each test checks before it uses the view.
        if (!m_doc || !AddThumbRecords(m_doc, count, [](int) { return QSize(40, 30); }))
            return nullptr;
        m_view = ShowView(m_doc, columns, rows);
        return m_view;
    }
    // A portfolio "Best" of the collection holding `ids` in that order, opened.
    CKesDoc* Portfolio(const char* name, int pid, const std::vector<std::int32_t>& ids)
    {
        // The portfolio row and its member rows have to be in the database before Open is called
        // with the "(Portfolio name)" path. SEQNO counts up from 1 in the order of `ids`, and
        // PortfolioOrder sorts by it.
        Exec(m_doc, QStringLiteral("INSERT INTO KesFols (PID, PORTFOLIO) VALUES (%1, '%2')").arg(pid).arg(QLatin1String(name)));
        int seq = 1;
        for (std::int32_t id : ids)
            Exec(m_doc, QStringLiteral("INSERT INTO KesP2ID (ID, PID, SEQNO) VALUES (%1, %2, %3)").arg(id).arg(pid).arg(seq++));
        return Open(m_doc->GetPathName() + QStringLiteral("(Portfolio %1)").arg(QLatin1String(name)));
    }
    std::vector<std::int32_t> PortfolioOrder(int pid)
    {
        // Reads the table and not the open document, so a reordering that was made only in memory
        // would not pass.
        return QueryIds(m_doc, QStringLiteral("SELECT ID FROM KesP2ID WHERE PID = %1 ORDER BY SEQNO").arg(pid));
    }
    QPoint CellCentre(CThumbView* view, int position) const { return view->CellRect(position).center(); }
    // Spreads the inclusive ranges into single positions: 2-2 and 4-5 give 2, 4, 5. Tests can then
    // compare the selection without caring how it is split into ranges.
    std::vector<std::int32_t> Selected(CKesDoc* doc) const
    {
        std::vector<std::int32_t> positions;
        for (const RangeRecord& r : doc->m_selection.m_ranges)
            for (std::int32_t i = r.first; i <= r.last; ++i)
                positions.push_back(i);
        return positions;
    }

    std::unique_ptr<DocTemplate> m_template;
    CKesDoc* m_doc = nullptr;
    CommandRecordingView* m_view = nullptr;  // the collection's view
    // Starts above 0 because a m_dwDragTick of 0 means that no press is waiting to become a drag.
    std::uint32_t m_tick = 1000;
};

TEST_F(ThumbViewInputTest, HitTestStopsAtTheGridsEdgesAndTheLastWholeRow)
{
    CThumbView* view = Show(20, 3, 2);
    ASSERT_TRUE(view);
    // The left margin is taken from the view, since the columns are placed from it and not from x
    // = 0.
    const int cw = theApp.GetThumbCellWidth(), ch = theApp.GetThumbCellHeight(), m = view->m_nLeftMargin;
    // Cells 0 to 5 are visible. The pixel at m + 3 * cw - 1 is the last of column 2 and the next
    // one is outside. In the same way y = 2 * ch - 1 still hits row 1, cell 3, while y = 2 * ch
    // hits nothing although records follow below.
    struct Case { int x, y, hit; };
    for (const Case& c : {Case{m, 0, 0}, Case{m + cw, 0, 1}, Case{m + 3 * cw - 1, 0, 2}, Case{m + 3 * cw, 0, -1},
                          Case{m - 1, 5, -1}, Case{m + 5, -1, -1}, Case{m + 5, 2 * ch - 1, 3}, Case{m + 5, 2 * ch, -1}})
        EXPECT_EQ(view->HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
    view->ScrollToCell(3);
    // The same pixel that gave 0 now gives 3, because hits are counted from the top cell.
    EXPECT_EQ(view->HitTest(m, 0), 3);
}

TEST_F(ThumbViewInputTest, ClicksWithShiftCtrlAndOnTheSelection)
{
    CThumbView* view = Show(12, 4, 2);
    ASSERT_TRUE(view);
    CDocSelection& sel = m_doc->m_selection;
    // Takes away the current record, so that the first Shift click has nothing to extend from.
    sel.SetCurrent(-1);
    // Shift with no current record: the clicked one alone.
    view->OnLButtonDown(CellCentre(view, 5), Qt::ShiftModifier);
    EXPECT_EQ(Selected(m_doc), (std::vector<std::int32_t>{5}));
    EXPECT_EQ(sel.m_nCurrent, 5);
    // Shift with a current record: the range joins.
    view->OnLButtonDown(CellCentre(view, 2), Qt::ShiftModifier);
    // The range runs backwards from the current record 5 to the clicked 2, both ends included.
    EXPECT_EQ(Selected(m_doc), (std::vector<std::int32_t>{2, 3, 4, 5}));
    // Ctrl toggles one.
    view->OnLButtonDown(CellCentre(view, 3), Qt::ControlModifier);
    EXPECT_EQ(Selected(m_doc), (std::vector<std::int32_t>{2, 4, 5}));
    // A Ctrl click starts no drag timing, so moving the mouse after it cannot drag the selection.
    EXPECT_EQ(view->m_dwDragTick, 0u);
    // A plain click on a selected record keeps the selection, so that it can be dragged.
    view->OnLButtonDown(CellCentre(view, 4), {});
    EXPECT_EQ(Selected(m_doc), (std::vector<std::int32_t>{2, 4, 5}));
    EXPECT_EQ(sel.m_nCurrent, 4);
    // The plain press stores its time. The drag rules measure the 150 ms from here.
    EXPECT_EQ(view->m_dwDragTick, m_tick);
    view->OnLButtonUp(CellCentre(view, 4));
    // On an unselected one: it alone.
    view->OnLButtonDown(CellCentre(view, 7), {});
    EXPECT_EQ(Selected(m_doc), (std::vector<std::int32_t>{7}));
    view->OnLButtonUp(CellCentre(view, 7));
    // Outside the grid: nothing selected, the current record stays.
    view->OnLButtonDown(QPoint(view->m_nLeftMargin + 5, 2 * theApp.GetThumbCellHeight() + 2), {});
    // The point is 2 pixels below the second whole row, where HitTest finds no cell.
    EXPECT_TRUE(Selected(m_doc).empty());
    EXPECT_EQ(sel.m_nCurrent, 7);
}

TEST_F(ThumbViewInputTest, KeysMoveTheCurrentRecordAndShiftExtends)
{
    CThumbView* view = Show(30, 4, 3);
    ASSERT_TRUE(view);
    CDocSelection& sel = m_doc->m_selection;
    // With 4 columns Down from 5 gives 9, and PageDown gives 5 + 8 = 13. Moves past an end stop at
    // the end: Up from 2 would be -2 and gives 0, and Right from 29, the last of 30 records, stays
    // there.
    struct Case { int key; int from; int to; };
    // page = (rows - 1) x columns = 8
    for (const Case& c : {Case{Qt::Key_Right, 5, 6}, Case{Qt::Key_Left, 5, 4}, Case{Qt::Key_Down, 5, 9}, Case{Qt::Key_Up, 5, 1},
                          Case{Qt::Key_Up, 2, 0}, Case{Qt::Key_PageDown, 5, 13}, Case{Qt::Key_PageUp, 13, 5},
                          Case{Qt::Key_End, 5, 29}, Case{Qt::Key_Home, 17, 0}, Case{Qt::Key_Right, 29, 29}}) {
        sel.SetCurrent(c.from);
        EXPECT_TRUE(view->OnKeyDown(c.key));
        EXPECT_EQ(sel.m_nCurrent, c.to) << c.key << " from " << c.from;
        // Three rows of four show 12 cells, so the new current record has to lie between top and
        // top + 11. Jumps such as End must therefore scroll the view.
        const int top = view->m_nTopCell;
        EXPECT_TRUE(c.to >= top && c.to < top + 12) << "not visible: " << c.to;
    }
    // Moving without Shift selects nothing, and neither does SetCurrent.
    EXPECT_TRUE(Selected(m_doc).empty());

    // Shift: the range from the anchor joins; the anchor stays.
    sel.SetCurrent(5);
    // OnKeyDown gets no modifiers, so Shift arrives as a key of its own and the view remembers it
    // until OnKeyUp. The anchor is the record that is current now, 5.
    view->OnKeyDown(Qt::Key_Shift);
    view->OnKeyDown(Qt::Key_Right);
    view->OnKeyDown(Qt::Key_Right);
    EXPECT_EQ(Selected(m_doc), (std::vector<std::int32_t>{5, 6, 7}));
    view->OnKeyUp(Qt::Key_Shift);
    // Shift is up again: the current record moves from 7 to 8 and the selection is left alone.
    // Space then adds 8 to it.
    view->OnKeyDown(Qt::Key_Right);
    EXPECT_EQ(Selected(m_doc), (std::vector<std::int32_t>{5, 6, 7}));
    view->OnKeyDown(Qt::Key_Space);
    EXPECT_EQ(Selected(m_doc), (std::vector<std::int32_t>{5, 6, 7, 8}));
    // Escape drops the selection and the current record together.
    view->OnKeyDown(Qt::Key_Escape);
    EXPECT_TRUE(Selected(m_doc).empty());
    EXPECT_EQ(sel.m_nCurrent, -1);
    // A key the view has no use for is reported as not handled.
    EXPECT_FALSE(view->OnKeyDown(Qt::Key_A));
}

TEST_F(ThumbViewInputTest, DoubleClicksOpenByWhereTheyLand)
{
    CommandRecordingView* view = Show(6, 3, 2);
    ASSERT_TRUE(view);
    // The commands run: the file facts are shown to no one, and no program is started.
    CKesDoc::FileDialogScript script;
    script.info = [](CRecordInfoDlg&) {};
    // Both hooks are static and are taken back further down. They are set after the ASSERT on the
    // view, because a failed ASSERT leaves the test at once and would skip that; the EXPECTs in
    // between do not.
    CKesDoc::SetFileDialogScript(script);
    platform::shell::SetDefaultApplicationLookup([](const QString&) { return QString(); });
    // Cell 4 is the middle one of the second row, so a mix-up of rows or columns would show in the
    // current record checked below.
    const QRect cell = view->CellRect(4);
    // The four clicks differ in place or modifier only. The upper part of the cell opens the
    // picture, or the program with Alt. In the bottom strip x + 30 opens the info sheet and x + 3,
    // at the left edge, the file facts.
    view->OnLButtonDblClk(QPoint(cell.left() + 30, cell.top() + 10), {});
    view->OnLButtonDblClk(QPoint(cell.left() + 30, cell.top() + 10), Qt::AltModifier);
    view->OnLButtonDblClk(QPoint(cell.left() + 30, cell.bottom() - 5), {});
    view->OnLButtonDblClk(QPoint(cell.left() + 3, cell.bottom() - 5), {});
    EXPECT_EQ(view->commands, (std::vector<unsigned>{ID_VIEW_FULL_IMAGE, ID_OPEN_WITH_PROGRAM, ID_VIEW_INFO_SHEET, ID_RECORD_FILE_INFO}));
    CKesDoc::SetFileDialogScript({});
    platform::shell::SetDefaultApplicationLookup(nullptr);
    EXPECT_EQ(m_doc->m_selection.m_nCurrent, 4);
    // Past the last record, or while busy: nothing.
    view->commands.clear();
    view->OnLButtonDblClk(CellCentre(view, 5) + QPoint(0, 0), {});
    // The last record, position 5, still opens. This shows that the empty list below comes from
    // the place clicked and not from a view that has stopped answering.
    EXPECT_EQ(view->commands.size(), 1u);
    view->commands.clear();
    // Makes sure that the point really misses the grid: it is just right of the third column.
    EXPECT_EQ(view->HitTest(view->m_nLeftMargin + 3 * theApp.GetThumbCellWidth() + 1, 2), -1);
    view->OnLButtonDblClk(QPoint(view->m_nLeftMargin + 3 * theApp.GetThumbCellWidth() + 1, 2), {});
    EXPECT_TRUE(view->commands.empty());
}

TEST_F(ThumbViewInputTest, GoToRecordAndTheRecordCommands)
{
    CThumbView* view = Show(25, 3, 2);
    ASSERT_TRUE(view);
    // Users count from 1, so 25 records accept 1 to 25, and 0 and 26 are the nearest numbers on
    // either side.
    for (int n : {0, 26}) {
        m_boxes.clear();
        CThumbView::SetRecordNumberAsker([n](int& number) {
            // The asker is handed the current position plus one and writes its answer to the same
            // variable. That it is still 1 in the second round shows that the refused 0 moved
            // nothing.
            EXPECT_EQ(number, 1);
            number = n;
            return true;
        });
        view->OnGoToRecord();
        ASSERT_EQ(m_boxes.size(), 1u) << n;
        EXPECT_TRUE(m_boxes[0].text.contains(QString::number(n))) << m_boxes[0].text.toStdString();
    }
    m_boxes.clear();
    CThumbView::SetRecordNumberAsker([](int& number) { number = 25; return true; });
    view->OnGoToRecord();
    EXPECT_TRUE(m_boxes.empty());
    // Number 25 is position 24. With 6 cells visible the top cell has to be from 19 to 24 for it
    // to show, which the next two checks ask for.
    EXPECT_EQ(m_doc->m_selection.m_nCurrent, 24);
    EXPECT_LE(view->m_nTopCell, 24);
    EXPECT_GT(view->m_nTopCell + 6, 24);

    using namespace platform::framework;
    // Without a current record First and Last are still possible, while Next and Previous have
    // nothing to start from. At either end the two commands that would lead nowhere are off.
    struct Case { int current; bool first, last, next, prev; };
    for (const Case& c : {Case{-1, true, true, false, false}, Case{0, false, true, true, false}, Case{10, true, true, true, true},
                          Case{24, true, false, false, true}}) {
        m_doc->m_selection.SetCurrent(c.current);
        EXPECT_EQ(UpdateCommand(*view, ID_RECORD_FIRST).m_bEnabled, c.first) << c.current;
        EXPECT_EQ(UpdateCommand(*view, ID_RECORD_LAST).m_bEnabled, c.last) << c.current;
        EXPECT_EQ(UpdateCommand(*view, ID_RECORD_NEXT).m_bEnabled, c.next) << c.current;
        EXPECT_EQ(UpdateCommand(*view, ID_RECORD_PREV).m_bEnabled, c.prev) << c.current;
    }
    m_doc->m_selection.SetCurrent(10);
    ExecuteCommand(*view, ID_RECORD_NEXT);
    EXPECT_EQ(m_doc->m_selection.m_nCurrent, 11);
    // Nothing is selected at this point, as a current record alone is no selection. Inverting
    // therefore selects all 25 records, and they have to form one range, not 25.
    ExecuteCommand(*view, ID_INVERT_SELECTION);
    EXPECT_EQ(m_doc->m_selection.m_ranges.size(), 1u);
    EXPECT_EQ(Selected(m_doc).size(), 25u);
    ExecuteCommand(*view, ID_SELECT_NONE);
    EXPECT_TRUE(Selected(m_doc).empty());
    EXPECT_EQ(m_doc->m_selection.m_nCurrent, -1);
    // The frame's caption names the collection.
    view->GetParentFrame()->OnUpdateFrameTitle();
    EXPECT_EQ(view->GetParentFrame()->windowTitle(), m_doc->GetTitle() + QStringLiteral(" - Thumbnails"));
    // The command closes a view only while the document has another.
    EXPECT_EQ(UpdateCommand(*view, ID_CLOSE_VIEW).m_bEnabled, m_doc->Views().size() >= 2);
}

TEST_F(ThumbViewInputTest, ADragStartsOnlyAfter150msAndMovement)
{
    CThumbView* view = Show(8, 4, 2);
    ASSERT_TRUE(view);
    const QPoint start = CellCentre(view, 1);
    const QPoint far = start + QPoint(20, 0);
    // Held long without moving, then released: no drag.
    view->OnLButtonDown(start, {});
    // Far beyond 150 ms, but the mouse has not left the press point. Time alone is not enough.
    m_tick += 400;
    view->OnMouseMove(start, Qt::LeftButton);
    EXPECT_FALSE(view->IsDragCaptured());
    view->OnLButtonUp(start);
    // Moved within 150 ms: no drag either.
    view->OnLButtonDown(start, {});
    // Exactly 150 ms still counts as too early. One more tick makes 151, and the same move to the
    // same point then starts the drag.
    m_tick += 150;
    view->OnMouseMove(far, Qt::LeftButton);
    EXPECT_FALSE(view->IsDragCaptured());
    EXPECT_EQ(g_dragSourceDoc, nullptr);
    m_tick += 1;
    view->OnMouseMove(far, Qt::LeftButton);
    EXPECT_TRUE(view->IsDragCaptured());
    EXPECT_EQ(g_dragSourceDoc, m_doc);
    // The press made position 1 current, and its ID is what the drag carries. The list holds
    // record IDs and not positions.
    EXPECT_EQ(g_draggedRecordIds, (std::vector<std::int32_t>{m_doc->m_mainSet.GetIDAt(1)}));
    view->OnLButtonUp(far);
    // The release has to undo everything the drag set up: the capture, the source document, the ID
    // list and the press time.
    EXPECT_FALSE(view->IsDragCaptured());
    EXPECT_EQ(g_dragSourceDoc, nullptr);
    EXPECT_TRUE(g_draggedRecordIds.empty());
    EXPECT_EQ(view->m_dwDragTick, 0u);
}

TEST_F(ThumbViewInputTest, DraggingScrollsAPortfolioAtItsEdgesOnly)
{
    ASSERT_TRUE(Show(30, 3, 2));
    std::vector<std::int32_t> ids;
    for (int i = 1; i <= 30; ++i)
        ids.push_back(i);
    // The portfolio holds the same 30 records as the collection, so both views have the same
    // layout and differ only in the kind of document.
    CKesDoc* best = Portfolio("Best", 1, ids);
    ASSERT_TRUE(best);
    for (CKesDoc* doc : {m_doc, best}) {
        CThumbView* view = doc == m_doc ? m_view : ShowView(best, 3, 2);
        ASSERT_TRUE(view);
        view->OnLButtonDown(CellCentre(view, 0), {});
        m_tick += 200;
        view->OnMouseMove(CellCentre(view, 1), Qt::LeftButton);
        ASSERT_TRUE(view->IsDragCaptured());
        // Three pixels above the lower edge, inside the zone that scrolls.
        const QPoint bottom(CellCentre(view, 0).x(), view->height() - 3);
        view->OnMouseMove(bottom, Qt::LeftButton);  // within 150 ms of the drag's start
        m_tick += 151;
        view->OnMouseMove(bottom, Qt::LeftButton);
        // Only 100 ms after the scroll, so no second row follows. Without that wait the top cell
        // would be 6 here and not 3.
        m_tick += 100;
        view->OnMouseMove(bottom, Qt::LeftButton);  // within 150 ms of that scroll
        const int expected = doc == best ? 3 : 0;
        EXPECT_EQ(view->m_nTopCell, expected) << (doc == best ? "portfolio" : "collection");
        // Now 251 ms have passed since the scroll, and the upper edge takes the portfolio back by
        // one row, from 3 to 0. The collection has stayed at 0 all along.
        m_tick += 151;
        view->OnMouseMove(QPoint(bottom.x(), 2), Qt::LeftButton);
        EXPECT_EQ(view->m_nTopCell, 0);
        view->OnLButtonUp(QPoint(-5000, -5000));
    }
}

// Runs the drops once on each database engine, since reordering and appending change stored rows.
class ThumbViewDropTest : public ThumbViewInputTest, public ::testing::WithParamInterface<Engine> {};

TEST_P(ThumbViewDropTest, DroppedRecordsReorderAppendOrLeaveAPortfolio)
{
    ASSERT_TRUE(Show(6, 3, 2, GetParam()));
    // Record 6 is in "Other" only and record 1 in "Best" only, which lets the append step below
    // tell a new record from one already there.
    CKesDoc* best = Portfolio("Best", 1, {1, 2, 3, 4, 5});
    CKesDoc* other = Portfolio("Other", 2, {6});
    ASSERT_TRUE(best && other);
    CThumbView* bestView = ShowView(best, 3, 2);
    CThumbView* otherView = ShowView(other, 3, 2);
    ASSERT_TRUE(bestView && otherView);

    // One record onto its own place: nothing.
    g_dragSourceDoc = best;
    // OnDropRecords gets only a point and takes the records from the two drag globals. It clears
    // them when done, so every step has to set both again.
    g_draggedRecordIds = {2};
    bestView->OnDropRecords(CellCentre(bestView, 1).x(), CellCentre(bestView, 1).y());
    EXPECT_EQ(PortfolioOrder(1), (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(g_draggedRecordIds.empty());
    // Three records before position 1 of their own portfolio: reordered.
    g_dragSourceDoc = best;
    g_draggedRecordIds = {3, 4, 5};
    bestView->OnDropRecords(CellCentre(bestView, 1).x(), CellCentre(bestView, 1).y());
    // Taking 3, 4, 5 out of 1, 2, 3, 4, 5 leaves 1, 2. They go in before record 2, which was at
    // position 1, and keep their own order.
    EXPECT_EQ(PortfolioOrder(1), (std::vector<std::int32_t>{1, 3, 4, 5, 2}));
    // The open document has to follow the table without being opened again.
    EXPECT_EQ(best->m_mainSet.GetIDAt(1), 3);
    EXPECT_EQ(g_dragSourceDoc, nullptr);
    // Onto another portfolio of the collection: appended, those already there left out.
    g_dragSourceDoc = best;
    g_draggedRecordIds = {1, 6};
    // The drop point near the top left corner plays no part here: record 1 still goes to the end,
    // behind 6.
    otherView->OnDropRecords(5, 5);
    EXPECT_EQ(PortfolioOrder(2), (std::vector<std::int32_t>{6, 1}));
    EXPECT_EQ(other->m_mainSet.GetCount(), 2);
    // Onto the collection they come from: nothing copied.
    g_dragSourceDoc = best;
    g_draggedRecordIds = {1};
    m_view->OnDropRecords(5, 5);
    EXPECT_EQ(m_doc->m_mainSet.GetCount(), 6);
    EXPECT_TRUE(g_draggedRecordIds.empty());
    // Out of the portfolio onto the main window's background: its selected records leave it;
    // a collection keeps them.
    best->m_selection.RemoveAll(true);
    // After the reordering position 0 is record 1, so 3, 4, 5, 2 have to remain.
    best->m_selection.SetCurrent(0);
    BeginRecordDrag(best);
    best->EndDragOut();
    EXPECT_EQ(PortfolioOrder(1), (std::vector<std::int32_t>{3, 4, 5, 2}));
    // The same steps with the collection as the source. Its records must survive, as leaving a
    // collection would mean losing them.
    BeginRecordDrag(m_doc);
    m_doc->EndDragOut();
    EXPECT_EQ(m_doc->m_mainSet.GetCount(), 6);
    EXPECT_EQ(g_dragSourceDoc, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Engines, ThumbViewDropTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);

TEST_F(ThumbViewInputTest, ARecordDragFromThisProcessIsTakenOneFromAnotherIsRefused)
{
    ASSERT_TRUE(Show(4, 2, 2));
    CKesDoc* best = Portfolio("Best", 1, {1});
    ASSERT_TRUE(best);
    CThumbView* bestView = ShowView(best, 2, 2);
    ASSERT_TRUE(bestView);
    // Without a main window the selection counts as empty: the current record is dragged.
    m_doc->m_selection.RemoveAll(false);
    m_doc->m_selection.SetCurrent(1);
    BeginRecordDrag(m_doc);
    // A second ID, so that the separator between IDs can be checked as well.
    g_draggedRecordIds.push_back(3);
    ASSERT_EQ(g_draggedRecordIds, (std::vector<std::int32_t>{2, 3}));
    std::unique_ptr<QMimeData> own(MakeRecordDragData());
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
    // The data is text: the process number, then the record IDs, each after a space. Process 500
    // would give "500 2 3".
    EXPECT_EQ(own->data(QLatin1String(kRecordDragMimeType)), pid + " 2 3");
    EXPECT_TRUE(own->urls().isEmpty());  // records without files hand out none
    EXPECT_TRUE(IsOwnRecordDrag(own.get()));

    auto drop = [&](const QMimeData* data) {
        QDropEvent event(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
        // The event starts as refused, so a later "accepted" can only come from the view.
        event.setAccepted(false);
        // Straight to the view: the application hands out drop events only during a real drag.
        static_cast<QObject*>(bestView)->event(&event);
        return event.isAccepted();
    };
    // Another copy's drag: refused, nothing taken.
    QMimeData foreign;
    // The same IDs under a process number that cannot be ours. Only that number can cause the
    // refusal.
    foreign.setData(QLatin1String(kRecordDragMimeType), QByteArray::number(QCoreApplication::applicationPid() + 1) + " 2 3");
    // The refusal must also leave the running drag alone, since the next drop still needs its
    // records.
    EXPECT_FALSE(drop(&foreign));
    EXPECT_EQ(PortfolioOrder(1), (std::vector<std::int32_t>{1}));
    // This drag: appended, and the drag is over.
    EXPECT_TRUE(drop(own.get()));
    EXPECT_EQ(PortfolioOrder(1), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(g_dragSourceDoc, nullptr);
    // The process number still matches, but the first drop has cleared the drag globals, so the
    // same data is no longer enough.
    EXPECT_FALSE(drop(own.get()));  // no drag going on any more
}

}  // namespace

TEST_F(ThumbViewInputTest, ContextMenuTakesTheRecordUnderThePointAndPostsTheChoice)
{
    CommandRecordingView* view = Show(6, 3, 2);
    ASSERT_TRUE(view);
    struct Seen {
        bool shown = false, removedVisible = false, selectAllEnabled = false;
    };
    // Chooses `command` in the pop-up once it is up.
    const auto chooseLater = [](unsigned command, Seen* seen) {
        // OnContextMenu does not return while the pop-up is open. The zero timer has to be set
        // before that call and fires from the menu's own event loop.
        QTimer::singleShot(0, [command, seen] {
            // If no pop-up is open `shown` stays false, and the test fails on that and not on a
            // null pointer.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            seen->shown = true;
            QAction* removed = platform::framework::FindCommandAction(menu, ID_CONTEXT_REMOVED);
            seen->removedVisible = removed && removed->isVisible();
            // Command 0 chooses nothing and only closes the menu.
            QAction* chosen = command ? platform::framework::FindCommandAction(menu, command) : nullptr;
            seen->selectAllEnabled = chosen && chosen->isEnabled();
            if (chosen)
                chosen->trigger();
            // Closing ends the menu's event loop. Without it the OnContextMenu call would not come
            // back.
            menu->close();
        });
    };

    // Positions 0 to 2 are selected and the click is on 4, outside them, so 4 has to replace the
    // selection and not join it.
    m_doc->m_selection.AddRange(0, 2);
    Seen seen;
    chooseLater(ID_SELECT_ALL, &seen);
    view->OnContextMenu(CellCentre(view, 4), view->mapToGlobal(CellCentre(view, 4)));
    EXPECT_TRUE(seen.shown);
    EXPECT_FALSE(seen.removedVisible);
    EXPECT_TRUE(seen.selectAllEnabled);
    EXPECT_EQ(Selected(m_doc), std::vector<std::int32_t>{4});
    EXPECT_EQ(m_doc->m_selection.m_nCurrent, 4);
    // The choice arrives as a command afterwards.
    EXPECT_TRUE(view->commands.empty());
    // Delivers the posted command, and only then does Select All run.
    QCoreApplication::processEvents();
    EXPECT_EQ(view->commands, std::vector<unsigned>{ID_SELECT_ALL});
    EXPECT_EQ(Selected(m_doc).size(), 6u);

    // Beside the records: nothing selected, no current record.
    Seen outside;
    chooseLater(0, &outside);
    const QPoint past(view->m_nLeftMargin + 3 * theApp.GetThumbCellWidth() + 1, 2);
    view->OnContextMenu(past, view->mapToGlobal(past));
    EXPECT_TRUE(outside.shown);
    EXPECT_TRUE(Selected(m_doc).empty());
    EXPECT_EQ(m_doc->m_selection.m_nCurrent, -1);
}

TEST_F(ThumbViewInputTest, FilesDroppedWhileBusyOnlyBeep)
{
    CommandRecordingView* view = Show(2, 3, 2);
    ASSERT_TRUE(view);
    auto main = std::make_unique<CMainFrame>();
    ASSERT_TRUE(main->LoadFrame(IDR_MAINFRAME) && main->OnCreate());
    // The busy state is asked of the application, so the main window has to be known to it before
    // IsBusy can answer for the progress started next.
    theApp.m_pMainWnd = main.get();
    main->SetProgress(0, 10, true);
    ASSERT_TRUE(theApp.IsBusy());

    const QString file = m_dir.filePath(QStringLiteral("dropped.png"));
    // A real, readable picture, so that its absence afterwards is due to the busy state and not to
    // a bad file.
    QImage(8, 8, QImage::Format_RGB32).save(file);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    // The counter runs on through the whole process, so only the difference says something.
    const int beeps = platform::framework::BeepCount();
    QDropEvent drop(QPointF(CellCentre(view, 0)), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Straight to the view: the application hands out drop events only during a real drag.
    static_cast<QObject*>(view)->event(&drop);
    EXPECT_EQ(platform::framework::BeepCount(), beeps + 1);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(m_doc->m_mainSet.GetCount(), 2);
    // The table is asked as well as the open document, since a row could have been added without
    // the view being told.
    std::vector<std::int32_t> ids;
    ASSERT_TRUE(QueryIdentifiers(m_doc->GetRootDatabase(), QStringLiteral("SELECT ID FROM KesData"), &ids));
    EXPECT_EQ(ids.size(), 2u);

    // The progress is ended and the pointer cleared while the window still exists. It is destroyed
    // at the end of this scope, and the application would otherwise keep a dangling pointer into
    // the next test.
    main->SetProgress(0, 0, false);
    theApp.m_pMainWnd = nullptr;
}
