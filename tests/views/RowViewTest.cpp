// The row view base offscreen, over a row source of its own: scroll scaling, scroll and
// active-row targets, rows completed at idle time, hints, keys, record commands, the report
// macros and text fitting, and the page arrays of a row report.

#include "app/KesApp.h"
#include "document/RangeHint.h"
#include "views/RowView.h"

#include "platform/framework/Ids.h"

#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QWindow>

namespace {

using platform::framework::ID_RECORD_FIRST;
using platform::framework::ID_RECORD_LAST;
using platform::framework::ID_RECORD_NEXT;
using platform::framework::ID_RECORD_PREV;

// The fake row size, the window height in MakeView and the expected paint and click positions all
// derive from this, so a view made for N rows has a page of exactly N.
constexpr int kRowHeight = 20;

// Rows 0..count-1 of 200 x 20 pixels; record identifiers are rows + 1. Records what it drew.
class TestRowView : public CRowView {
public:
    // The base works on the selection through m_pSelection. Pointing it at the view's own
    // m_selection lets a test set the current row directly and read back what the base did to it.
    explicit TestRowView(int count) : m_nCount(count) { m_pSelection = &m_selection; }
    int GetRowCount() const override { return m_nCount; }
    // Identifiers start at 1 and rows at 0, so record 61 is row 60. An identifier outside the list
    // gives -1, which the hint test relies on for a record that is not in the view.
    int RowOfRecord(std::int32_t id) const override { return id >= 1 && id <= m_nCount ? id - 1 : -1; }
    // Nothing is painted. The calls are kept in order, so a test can tell which rows were asked
    // for, where, and in which mode.
    void DrawRow(QPainter&, int row, int y, int mode) override { m_drawn.push_back({row, y, mode}); }
    QSize GetRowSize(QPaintDevice*) override { return QSize(200, kRowHeight); }
    void OnPrintDone() override {}

    struct Drawn {
        int row, y, mode;
    };
    // Not const, because the hint test raises it on a live view to act out records being added.
    int m_nCount;
    CRangeSet m_selection;
    std::vector<Drawn> m_drawn;
};

// A view of `count` rows whose client area is `rows` rows high, shown and set up.
std::unique_ptr<TestRowView> MakeView(int count, int rows = 10)
{
    auto view = std::make_unique<TestRowView>(count);
    // The scroll bar's width is added so that the 200 pixels of a row remain beside it.
    view->resize(200 + view->ScrollBarWidth(), rows * kRowHeight);
    view->show();
    // windowHandle() is null until the native window exists, hence the double test. The wait is
    // bounded at 100 passes, so a platform that never exposes the window cannot hang the tests.
    for (int i = 0; i < 100 && !(view->windowHandle() && view->windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents();
    view->OnInitialUpdate();
    // Handles the events that showing and setting up have queued. Rows may already have been drawn
    // by then, which is why tests that count drawing clear m_drawn first.
    QCoreApplication::processEvents();
    return view;
}

void Press(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // sendEvent delivers synchronously and does not take ownership, so the event can live on the
    // stack and its effects can be checked as soon as this returns.
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &press);
}

void Release(QWidget* w, int key)
{
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// In these cases the scale equals the count divided by 4096 in whole numbers, but at least 1:
// 100000 / 4096 gives 24. Range and page are then divided by it, so 100000 / 24 gives 4166 units,
// and a page of 10 / 24 is raised from 0 to 1.
TEST(RowViewTest, ScrollScaleKeepsTheBarWithin8192Units)
{
    struct {
        int count, scale, range, page;  // range and page in scroll units
    } cases[] = {
        {5, 1, 0, 0},              // shorter than a page: 0..0
        {10, 1, 11, 10},
        {8191, 1, 8192, 10},       // one row per unit
        {8192, 2, 4096, 5},        // two from 8192 on
        {100000, 24, 4166, 1},     // page units never below 1
    };
    for (const auto& c : cases) {
        auto view = MakeView(c.count);
        SCOPED_TRACE(c.count);
        EXPECT_EQ(view->m_nScrollScale, c.scale);
        QScrollBar* bar = view->VerticalScrollBar();
        // A QScrollBar's maximum is the last position of the thumb's start, so the full range is
        // the maximum plus one page. A list shorter than a page still adds up to 1, hence the
        // lower bound.
        EXPECT_EQ(bar->maximum() + bar->pageStep(), std::max(c.range, 1)) << "window maximum + 1";
        if (c.range > 0)
            EXPECT_EQ(bar->pageStep(), c.page);
        EXPECT_LE(bar->maximum(), 8192);
        // The thumb at its end reaches the last rows.
        view->OnVScroll(QAbstractSlider::SliderMove, bar->maximum());
        // One unit stands for `scale` rows, so the end of the bar may miss the exact last top by a
        // little, and two units of slack are allowed. With 100000 rows the maximum is 4166 - 1 =
        // 4165, which is row 99960; 99960 + 10 lies above 100000 - 48 = 99952.
        if (c.count >= 10)
            EXPECT_GE(view->m_nTopRow + 10, c.count - c.scale * 2);
        else
            EXPECT_EQ(view->m_nTopRow, 0);
    }
}

// A page step moves by the page less one, so one row stays in view as an anchor: from 0 to 9.
// Steps that would pass either end stop there: 85 + 9 = 94 becomes 91, and 5 - 9 becomes 0.
TEST(RowViewTest, ScrollTargets)
{
    auto view = MakeView(100);  // page 10, last top by the bar 91
    struct {
        int action, from, to;
    } cases[] = {
        {QAbstractSlider::SliderSingleStepSub, 0, 0},
        {QAbstractSlider::SliderSingleStepAdd, 0, 1},
        {QAbstractSlider::SliderSingleStepAdd, 91, 91},
        {QAbstractSlider::SliderPageStepAdd, 0, 9},
        {QAbstractSlider::SliderPageStepAdd, 85, 91},
        {QAbstractSlider::SliderPageStepSub, 5, 0},
        {QAbstractSlider::SliderToMaximum, 0, 91},
        {QAbstractSlider::SliderToMinimum, 40, 0},
    };
    for (const auto& c : cases) {
        view->ScrollToRow(c.from);
        // Stops the test if the starting row was not reached, since the result of the action would
        // then mean nothing.
        ASSERT_EQ(view->m_nTopRow, c.from);
        view->OnVScroll(c.action, 0);
        EXPECT_EQ(view->m_nTopRow, c.to) << "action " << c.action << " from " << c.from;
    }
    // ScrollToRow allows two rows past the last full page, never less than 0.
    view->ScrollToRow(1000);
    // 100 rows less the page of 10, plus 2, is 92: one row further than the 91 the bar itself can
    // reach.
    EXPECT_EQ(view->m_nTopRow, 92);
    view->ScrollToRow(-5);
    EXPECT_EQ(view->m_nTopRow, 0);
    // A short list always shows row 0.
    auto small = MakeView(4);
    small->ScrollToRow(3);
    EXPECT_EQ(small->m_nTopRow, 0);
}

// A target strictly between the top row and top + page - 2 leaves the view still. Otherwise the
// view scrolls so that the new active row sits as far below the top as the old one did: with top 0
// and current 3, target 8 gives 8 - 3 = 5. Forcing applies the same sum to a row already in view:
// 14 - (12 - 10) = 12.
TEST(RowViewTest, ActiveRowTargets)
{
    struct {
        int top, current, target;
        bool force, noScroll;
        int newTop;
    } cases[] = {
        {0, 0, 1, false, false, 0},     // inside the page: no scroll
        {0, 3, 7, false, false, 0},
        {0, 3, 8, false, false, 5},     // at page - 2: keeps the distance 3
        {10, 12, 10, false, false, 8},  // the top row itself scrolls (distance 2)
        {10, 12, 9, false, false, 7},
        {10, 12, 14, true, false, 12},  // forced
        {0, 0, 50, false, true, 0},     // no scroll asked
        {0, -1, 99, false, false, 92},  // end of list: distance 1, capped by ScrollToRow
        {0, 0, 500, false, false, 92},  // clamped to the last row
    };
    for (const auto& c : cases) {
        // Each case gets a view of its own, because SetActiveRow changes both the top row and the
        // current row.
        auto view = MakeView(100);
        view->ScrollToRow(c.top);
        // Written straight into the selection, so that setting up the old current row does not
        // scroll the view.
        view->m_selection.m_nCurrent = c.current;
        view->SetActiveRow(c.target, c.force, c.noScroll);
        SCOPED_TRACE(testing::Message() << c.top << " " << c.current << " -> " << c.target);
        EXPECT_EQ(view->m_nTopRow, c.newTop);
        // The current row changes even where no scroll is asked. A target past the end becomes the
        // last row, 99.
        EXPECT_EQ(view->m_selection.m_nCurrent, std::min(c.target, 99));
    }
    // A window of one row keeps the active row in view.
    auto tiny = MakeView(100, 1);
    tiny->m_selection.m_nCurrent = 0;
    tiny->SetActiveRow(40);
    // With a page of one row there is no inner area to stay in, so the target itself has to become
    // the top row.
    EXPECT_EQ(tiny->m_nTopRow, 40);
}

// Painting is in two stages: a paint event draws rows in the fast mode and queues them, then each
// idle pass takes one row from the queue, top first, and draws it in full. m_bMoreIdle is how the
// view asks the application for another pass.
TEST(RowViewTest, PaintQueuesRowsAndIdleCompletesOnePerPass)
{
    auto view = MakeView(100, 5);
    view->m_drawn.clear();
    view->repaint();
    // Backgrounds only, the rows meeting the client area (a partial one included).
    ASSERT_FALSE(view->m_drawn.empty());
    for (const auto& d : view->m_drawn)
        EXPECT_EQ(d.mode, CRowView::ROW_FAST);
    EXPECT_EQ(view->m_pendingRows.Count(), 5);
    view->m_drawn.clear();
    for (int pass = 0; pass < 5; ++pass) {
        // Cleared before each pass, so that a true value afterwards can only come from this call.
        theApp.m_bMoreIdle = false;
        view->OnIdleUpdate();
        EXPECT_TRUE(theApp.m_bMoreIdle);
        ASSERT_EQ(view->m_drawn.size(), std::size_t(pass + 1));
        EXPECT_EQ(view->m_drawn.back().row, pass);
        EXPECT_EQ(view->m_drawn.back().mode, CRowView::ROW_FULL);
        EXPECT_EQ(view->m_drawn.back().y, pass * kRowHeight);
    }
    // The sixth pass finds the queue empty and must leave the flag alone; otherwise the
    // application would go on asking for idle time with nothing to do.
    theApp.m_bMoreIdle = false;
    view->OnIdleUpdate();
    EXPECT_FALSE(theApp.m_bMoreIdle) << "nothing left: no more idle time";
    // A jump of a page drops the queue; an empty list paints its empty view.
    view->repaint();
    // Going from row 0 to row 50 leaves none of the five queued rows in view, so completing them
    // would be wasted work.
    view->ScrollToRow(50);
    EXPECT_EQ(view->m_pendingRows.Count(), 0);
    auto empty = MakeView(0);
    empty->m_drawn.clear();
    empty->repaint();
    // DrawRow is called with row 0 although the list has no rows. An override has to handle that
    // call without looking up a record.
    ASSERT_EQ(empty->m_drawn.size(), 1u);
    EXPECT_EQ(empty->m_drawn[0].row, 0);
}

// The area below a short list is one DrawRow call with the row equal to the count, here row 3 at y
// = 60, and not one call for each of the seven missing rows. Overrides must therefore accept a row
// one past the last.
TEST(RowViewTest, BelowTheLastRowIsPaintedOnce)
{
    auto view = MakeView(3, 10);
    view->m_drawn.clear();
    view->repaint();
    ASSERT_EQ(view->m_drawn.size(), 4u);
    EXPECT_EQ(view->m_drawn[3].row, 3);
    EXPECT_EQ(view->m_drawn[3].y, 3 * kRowHeight);
}

TEST(RowViewTest, Hints)
{
    auto view = MakeView(100);
    view->ScrollToRow(30);
    // This hint carries a record identifier: 61 maps to row 60, which is outside the rows 30 to 39
    // in view, so the view scrolls.
    CRangeHint makeCurrent(HINT_MAKE_CURRENT, 61, 61);
    view->OnUpdate(nullptr, 0, &makeCurrent);
    EXPECT_EQ(view->m_nTopRow, 60);
    // RowOfRecord gives -1 for 500, and the view must then stay where it is.
    CRangeHint unknown(HINT_MAKE_CURRENT, 500, 500);
    view->OnUpdate(nullptr, 0, &unknown);
    EXPECT_EQ(view->m_nTopRow, 60);
    CRangeHint backwards(HINT_RELOAD_ALL, 5, 4);
    view->OnUpdate(nullptr, 0, &backwards);
    EXPECT_EQ(view->m_nTopRow, 60) << "last before first does nothing";
    // The count is raised before the hint is sent, because the view asks GetRowCount for the new
    // size while handling it. 20000 / 4096 gives a scale of 4.
    view->m_nCount = 20000;
    CRangeHint added(HINT_RECORD_ADDED, 20000, 20000);
    view->OnUpdate(nullptr, 0, &added);
    EXPECT_EQ(view->m_nScrollScale, 4);
    // With -1 for both ends the reload covers the whole list and returns to the top, unlike the
    // reversed range above.
    CRangeHint reload(HINT_RELOAD_ALL, -1, -1);
    view->OnUpdate(nullptr, 0, &reload);
    EXPECT_EQ(view->m_nTopRow, 0);
    // A selection change draws the marks of the rows in view at once.
    view->m_drawn.clear();
    // Here the range holds row numbers, not record identifiers: 2 to 4 draws rows 2, 3 and 4. No
    // idle pass is needed for it.
    CRangeHint selection(HINT_SELECTION_CHANGED, 2, 4);
    view->OnUpdate(nullptr, 0, &selection);
    ASSERT_EQ(view->m_drawn.size(), 3u);
    EXPECT_EQ(view->m_drawn[0].row, 2);
    EXPECT_EQ(view->m_drawn[0].mode, CRowView::ROW_MARKS);
}

TEST(RowViewTest, KeysMoveAndExtendTheSelection)
{
    auto view = MakeView(100, 8);  // page 8: Page Down moves by 6
    CRangeSet& sel = view->m_selection;
    sel.m_nCurrent = 0;
    Press(view.get(), Qt::Key_PageDown);
    EXPECT_EQ(sel.m_nCurrent, 6);
    Press(view.get(), Qt::Key_End);
    EXPECT_EQ(sel.m_nCurrent, 99);
    // The last row has to be inside the page of 8, though the top may lie a little past the last
    // full page.
    EXPECT_GE(view->m_nTopRow + 8, 100);
    Press(view.get(), Qt::Key_Home);
    EXPECT_EQ(sel.m_nCurrent, 0);
    EXPECT_EQ(view->m_nTopRow, 0);
    Press(view.get(), Qt::Key_Down);
    // Shift is sent as a key event of its own, as a keyboard does, besides being the modifier of
    // the arrow keys. The range runs from row 1, current when Shift went down, to row 3.
    Press(view.get(), Qt::Key_Shift);
    Press(view.get(), Qt::Key_Down, Qt::ShiftModifier);
    Press(view.get(), Qt::Key_Down, Qt::ShiftModifier);
    Release(view.get(), Qt::Key_Shift);
    EXPECT_EQ(sel.Count(), 3);
    EXPECT_TRUE(sel.Contains(1) && sel.Contains(3));
    // Space toggles the current row, so row 3 leaves the selection but stays current; the Up that
    // follows therefore lands on row 2.
    Press(view.get(), Qt::Key_Space);
    EXPECT_FALSE(sel.Contains(3));
    Press(view.get(), Qt::Key_Up);
    EXPECT_EQ(sel.m_nCurrent, 2);
    // Escape drops the current row along with the selection, leaving -1 for none.
    Press(view.get(), Qt::Key_Escape);
    EXPECT_EQ(sel.Count(), 0);
    EXPECT_EQ(sel.m_nCurrent, -1);
}

TEST(RowViewTest, ClicksSelectRows)
{
    auto view = MakeView(100);
    CRangeSet& sel = view->m_selection;
    // Aims 5 pixels below the row's upper edge. This finds the right row only while the top row is
    // 0, as it is throughout this test.
    const auto click = [&](int row, Qt::KeyboardModifiers mods) {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(10, row * kRowHeight + 5), QPointF(10, row * kRowHeight + 5),
                      Qt::LeftButton, Qt::LeftButton, mods);
        QApplication::sendEvent(view.get(), &e);
    };
    click(2, Qt::NoModifier);
    EXPECT_EQ(sel.m_nCurrent, 2);
    EXPECT_EQ(sel.Count(), 1);
    // Shift extends from row 2 to row 5, four rows. Control then takes row 3 out again, leaving 2,
    // 4 and 5.
    click(5, Qt::ShiftModifier);
    EXPECT_EQ(sel.Count(), 4);
    click(3, Qt::ControlModifier);
    EXPECT_EQ(sel.Count(), 3);
    click(4, Qt::NoModifier);  // a selected row only becomes current
    EXPECT_EQ(sel.Count(), 3);
    EXPECT_EQ(sel.m_nCurrent, 4);
    // Row 7 is not selected, so a plain click on it replaces the whole selection with that one
    // row.
    click(7, Qt::NoModifier);
    EXPECT_EQ(sel.Count(), 1);
    // Below the last row: nothing changes.
    auto few = MakeView(3);
    few->m_selection.AddRange(1, 1);
    few->m_selection.m_nCurrent = 1;
    // y = 150 would be row 7 of a list of three. Both the selection and the current row must
    // survive such a click.
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(10, 150), QPointF(10, 150), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(few.get(), &e);
    EXPECT_EQ(few->m_selection.Count(), 1);
    EXPECT_EQ(few->m_selection.m_nCurrent, 1);
}

// With no current row, First and Last are offered because they need no starting point, while Next
// and Previous are not. On the first or last row, the commands that would lead nowhere are off.
TEST(RowViewTest, RecordCommandsAndTheirStates)
{
    struct {
        int count, current;
        bool first, last, next, prev;
    } cases[] = {
        {0, -1, false, false, false, false},
        {5, -1, true, true, false, false},
        {5, 0, false, true, true, false},
        {5, 2, true, true, true, true},
        {5, 4, true, false, false, true},
    };
    for (const auto& c : cases) {
        auto view = MakeView(c.count);
        view->m_selection.m_nCurrent = c.current;
        SCOPED_TRACE(testing::Message() << c.count << " " << c.current);
        EXPECT_EQ(view->IsRecordCommandEnabled(ID_RECORD_FIRST), c.first);
        EXPECT_EQ(view->IsRecordCommandEnabled(ID_RECORD_LAST), c.last);
        EXPECT_EQ(view->IsRecordCommandEnabled(ID_RECORD_NEXT), c.next);
        EXPECT_EQ(view->IsRecordCommandEnabled(ID_RECORD_PREV), c.prev);
    }
    auto view = MakeView(50);
    view->OnRecordCommand(ID_RECORD_LAST);
    EXPECT_EQ(view->m_selection.m_nCurrent, 49);
    view->OnRecordCommand(ID_RECORD_PREV);
    EXPECT_EQ(view->m_selection.m_nCurrent, 48);
    view->OnRecordCommand(ID_RECORD_FIRST);
    view->OnRecordCommand(ID_RECORD_NEXT);
    EXPECT_EQ(view->m_selection.m_nCurrent, 1);
    // Last had scrolled the view down, so First must have brought it back, and the step to row 1
    // stays inside the page.
    EXPECT_EQ(view->m_nTopRow, 0);
}

TEST(RowViewTest, ExpandMacros)
{
    // Never shown or attached to a document: the expansion needs only the record and page fields
    // set here. The page index counts from 0, so index 1 prints as page 2.
    TestRowView view(0);
    view.m_nFirstRecord = 11;
    view.m_nLastRecord = 20;
    view.m_nPageIndex = 1;
    view.m_nPageCount = 5;
    struct {
        const char *in, *out;
    } cases[] = {
        {"Page %P of report", "Page 2 / 5 of report"},
        {"Records %N through %n", "Records 11 through 20"},
        {"%p|%F|%f|%X%x", "2 / 5|[Sample 1st rec/pg]|[Sample last rec/pg]|"},
        {"%q and %Z", " q and  Z"},   // no macro: a blank and the letter
        {"100% sure, 50%", "100% sure, 50%"},
        {"%%N", "%11"},
        {"%", "%"},
        {"%C%c", ""},                 // no document: no title
    };
    for (const auto& c : cases)
        EXPECT_EQ(view.ExpandMacros(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

// Random texts of macros, percent signs and letters: replacements are never scanned again, so
// the output is the sum of each piece's own expansion.
TEST(RowViewTest, ExpandMacrosRandomPieces)
{
    TestRowView view(0);
    view.m_nFirstRecord = 7;
    view.m_nLastRecord = 9;
    view.m_nPageIndex = 0;
    view.m_nPageCount = 3;
    // A fixed seed makes a failing text come up again on the next run.
    QRandomGenerator random(22);
    const QString letters = QStringLiteral("CcNnPpFfXxqZ%a 1");
    for (int round = 0; round < 2000; ++round) {
        QString in;
        // Lengths run from 0 to 11, so the empty text is covered too.
        const int n = random.bounded(12);
        for (int i = 0; i < n; ++i)
            in += letters[random.bounded(int(letters.size()))];
        QString expected;
        // Splits the text independently of the code under test. A percent sign followed by a
        // letter is expanded alone as a two-character text, and i++ together with the loop's own
        // step skips both characters; anything else is copied. In "%%N" the first sign is copied
        // and "%N" expanded.
        for (qsizetype i = 0; i < in.size(); ++i) {
            if (in[i] == u'%' && i + 1 < in.size() && in[i + 1].isLetter())
                expected += view.ExpandMacros(in.mid(i++, 2));
            else
                expected += in[i];
        }
        ASSERT_EQ(view.ExpandMacros(in), expected) << in.toStdString();
    }
}

// FitTextByWalk serves as the reference, and FitText must return the same string for every text,
// cell and flag combination tried.
TEST(RowViewTest, FitTextByHalvingMatchesTheWalk)
{
    QImage image(400, 200, QImage::Format_RGB32);
    QPainter dc(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the text widths independent of the image's resolution.
    font.setPixelSize(12);
    dc.setFont(font);
    TestRowView view(0);
    const int single = Qt::TextSingleLine | Qt::AlignVCenter;
    const int wrapped = Qt::TextWordWrap | Qt::AlignVCenter;
    struct {
        const char* text;
        int width, height, flags;
    } cases[] = {
        {"short", 200, 20, single},
        {"a rather longer text that will not fit", 80, 20, single},
        {"wide", 1, 20, single},  // not even the ellipsis fits
        {"", 10, 20, single},
        {"several words of text wrapped over the lines of a cell", 90, 30, wrapped},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        const QRect r(0, 0, c.width, c.height);
        EXPECT_EQ(view.FitText(dc, text, r, c.flags), view.FitTextByWalk(dc, text, r, c.flags)) << c.text;
    }
    // Agreement alone would not show that both are right, so the next checks pin down the results
    // themselves: a fitting text comes back unchanged and a cut one ends in the ellipsis.
    EXPECT_EQ(view.FitText(dc, QStringLiteral("short"), QRect(0, 0, 200, 20), single), QStringLiteral("short"));
    EXPECT_TRUE(view.FitText(dc, QStringLiteral("a rather longer text"), QRect(0, 0, 60, 20), single).endsWith(view.m_strEllipsis));
    // Text exactly as wide as its cell stays whole.
    const QString exact = QStringLiteral("exactly");
    // Measured in a rectangle far wider than the text, with the same painter and flags, so w is
    // its natural width. Fitting has to treat an equal width as enough.
    const int w = dc.boundingRect(QRect(0, 0, 1000, 100), single, exact).width();
    EXPECT_EQ(view.FitText(dc, exact, QRect(0, 0, w, 20), single), exact);

    QRandomGenerator random(2201);
    for (int round = 0; round < 300; ++round) {
        QString text;
        const int n = random.bounded(40);
        for (int i = 0; i < n; ++i)
            text += QChar(random.bounded(4) == 0 ? u' ' : QChar(u'a' + random.bounded(26)));
        // Widths run from 1 to 159 and heights from 10 to 49, which takes in cells too narrow for
        // any text.
        const QRect r(0, 0, random.bounded(1, 160), random.bounded(10, 50));
        const int flags = random.bounded(2) ? single : wrapped;
        ASSERT_EQ(view.FitText(dc, text, r, flags), view.FitTextByWalk(dc, text, r, flags))
            << text.toStdString() << " in " << r.width() << "x" << r.height();
    }
}

// Entry i of the two arrays gives the first row and first column of printed page i. 25 records at
// 10 a page make three row pages, and with three column pages nine entries. Order 1 goes through
// the columns first, order 0 through the rows.
TEST(RowViewTest, PageArraysOfBothOrders)
{
    // Three column pages starting at columns 0, 4 and 7; 25 records at 10 rows a page.
    const std::vector<int> columnPages = {0, 4, 7};
    // Reused for every call below, so the function must replace the old contents and not add to
    // them.
    std::vector<int> rows, columns;
    CRowView::BuildPageArrays(columnPages, 25, 10, 1, rows, columns);
    EXPECT_EQ(rows, (std::vector<int>{0, 0, 0, 10, 10, 10, 20, 20, 20}));
    EXPECT_EQ(columns, (std::vector<int>{0, 4, 7, 0, 4, 7, 0, 4, 7}));
    CRowView::BuildPageArrays(columnPages, 25, 10, 0, rows, columns);
    EXPECT_EQ(rows, (std::vector<int>{0, 10, 20, 0, 10, 20, 0, 10, 20}));
    EXPECT_EQ(columns, (std::vector<int>{0, 0, 0, 4, 4, 4, 7, 7, 7}));
    // Exactly a page of records; rows per page 0 counts as 1; no records, no pages.
    CRowView::BuildPageArrays({0}, 10, 10, 1, rows, columns);
    EXPECT_EQ(rows, (std::vector<int>{0}));
    CRowView::BuildPageArrays({0}, 3, 0, 0, rows, columns);
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2}));
    // Two column pages without records still give nothing, and the entries of the call before are
    // gone.
    CRowView::BuildPageArrays({0, 2}, 0, 10, 1, rows, columns);
    EXPECT_TRUE(rows.empty() && columns.empty());
}

}  // namespace
