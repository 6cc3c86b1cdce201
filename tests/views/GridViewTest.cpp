// The grid window offscreen: its column layout from the collection file (damaged ones too),
// horizontal scrolling of header and rows together, Go To Record, the placement, and the row
// report printed to PDF and read back.

#include "tests/document/DocumentTestSupport.h"
#include "tests/document/ThumbTestSupport.h"
#include "tests/views/PrintTestSupport.h"
#include "tests/views/ReportOwner.h"
#include "tests/views/SettingsFolderTest.h"

#include "app/KesApp.h"
#include "app/MainFrm.h"
#include "app/WindowPlacement.h"
#include "document/RangeHint.h"
#include "document/RecordDrag.h"
#include "views/GridFrame.h"
#include "views/GridHeaderBar.h"
#include "views/GridView.h"
#include "views/ReportTemplate.h"

#include "platform/framework/Beep.h"
#include "platform/framework/CommandTarget.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/FormatMessage.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPrintPreviewDialog>
#include <QTimer>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QAbstractSlider>
#include <QFontMetrics>
#include <QImage>
#include <QPrinter>
#include <QWindow>

#include <set>

using namespace kes::test;
using platform::framework::DocTemplate;
using platform::framework::PrintInfo;

namespace {

using Column = CGridFrame::Column;

// StoredColumns is called directly here, with no window or collection. It walks the stored order
// first and then appends the visible fields not yet placed, in field order. With order {3, 1} and
// widths {80, 90} it gives 3 at 80 and 1 at 90, then 2 and 5 at the default 120.
TEST(GridLayoutTest, StoredLayoutGivesEachVisibleFieldOnce)
{
    // Fields 1..5; field 4 hidden.
    const auto visible = [](int field) { return field != 4; };
    struct {
        const char* name;
        QVector<std::uint16_t> order, widths;
        std::vector<Column> expected;
    } cases[] = {
        {"nothing stored", {}, {}, {{1, 120}, {2, 120}, {3, 120}, {5, 120}}},
        {"stored order first", {3, 1}, {80, 90}, {{3, 80}, {1, 90}, {2, 120}, {5, 120}}},
        {"repeats, beyond the fields, field 0, a hidden one", {2, 2, 99, 0, 4, 65535}, {70, 71, 72, 73, 74, 75},
         {{2, 70}, {1, 120}, {3, 120}, {5, 120}}},
        {"fewer widths than entries", {5, 3, 2}, {60}, {{5, 60}, {3, 120}, {2, 120}, {1, 120}}},
        // A newly visible field gets the default, not the width stored at its index.
        {"more widths than entries", {1}, {50, 333, 444}, {{1, 50}, {2, 120}, {3, 120}, {5, 120}}},
        // Widths of 0 and 65535 pass on: the header turns 0 into 120 and cuts the other.
        {"odd widths", {1, 2}, {0, 65535}, {{1, 0}, {2, 65535}, {3, 120}, {5, 120}}},
    };
    // The 6 is the field count with field 0 included, so the fields on offer are 1 to 5. Field 0
    // does not become a column, even when the stored order names it.
    for (const auto& c : cases)
        EXPECT_EQ(CGridFrame::StoredColumns(c.order, c.widths, 6, visible), c.expected) << c.name;
}

// A test calls MakeCollection first, which sets m_doc, and then ShowGrid, which builds the frame
// and view on it and sets m_frame. The report tests add StoreReport and SetListPrinting before
// PrintReport. m_doc and m_frame are raw pointers, so a test that closes the frame opens the
// document again before it goes on.
class GridViewTest : public SettingsFolderTest {
protected:
    void SetUp() override
    {
        SettingsFolderTest::SetUp();
        // theApp is global and outlives a single test, so the flags that affect drawing get fixed
        // values here, before SetColors runs.
        theApp.m_bDarkBackground = false;
        theApp.m_bScaleFont = false;
        theApp.SetColors();
        m_template = std::make_unique<DocTemplate>(
            GRID_TEMPLATE_ID, [] { return new CKesDoc; }, [] { return new CGridFrame; }, [] { return new CGridView; });
    }
    void TearDown() override
    {
        // The hook is static and a test may set it to a lambda that captures its own locals by
        // reference. Clearing it here, which also happens after a failed assertion, keeps a later
        // test from calling into a dead stack frame.
        CGridView::s_askRecordNumber = {};
        SettingsFolderTest::TearDown();
    }
    // Returns false when the collection did not open or the records could not be added. The report
    // tests recognise the records by their file names, r1.jpg, r2.jpg and so on.
    bool MakeCollection(int count)
    {
        m_path = CreateCollection(Engine::SQLite);
        m_doc = Open(m_path);
        return m_doc && AddThumbRecords(m_doc, count, [](int) { return QSize(20, 20); });
    }
    // Returns null when the template did not make a CGridFrame. The size is set after the initial
    // update and the show, so the size the test asked for replaces whatever the frame took on
    // while it was set up.
    CGridView* ShowGrid(QSize size = QSize(640, 400))
    {
        m_frame = dynamic_cast<CGridFrame*>(m_template->CreateNewFrame(m_doc));
        if (!m_frame)
            return nullptr;
        m_template->InitialUpdateFrame(m_frame, m_doc, true);
        m_frame->show();
        m_frame->resize(size);
        // windowHandle() is null until the native window exists, and exposure arrives as an event.
        // The wait is limited to 100 rounds, so a platform that does not report exposure cannot
        // hang the test.
        for (int i = 0; i < 100 && !(m_frame->windowHandle() && m_frame->windowHandle()->isExposed()); ++i)
            QCoreApplication::processEvents();
        Settle();
        return m_frame->GetGridView();
    }
    // Handling events can create idle work and idle work can post events, so the two alternate for
    // five rounds. OnIdle is repeated while it returns true, and the cap of 10000 passes ends the
    // loop if it keeps asking for more.
    static void Settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            for (int pass = 0; theApp.OnIdle(pass + 1) && pass < 10000; ++pass) {
            }
        }
    }
    int FileNameField() const { return m_doc->m_mainSet.FindColumn(QStringLiteral("FileName")); }
    // The last report settings of the collection.
    void StoreReport(const std::function<void(CReportTemplate&)>& change)
    {
        // The change is applied on top of the defaults, so a test names just the settings it cares
        // about. The assertion at the end leaves this helper only; the calling test runs on,
        // though it is marked as failed.
        ReportOwner owner;
        CReportTemplate t;
        owner.Bind(t, m_doc);
        t.SetDefaults();
        change(t);
        ASSERT_EQ(t.SaveLast(), 1);
    }
    // Gives the text of the PDF page by page. A view that declines in OnPreparePrinting yields the
    // single entry "refused", and m_nPdfPages then keeps the count of the print before.
    QStringList PrintReport(CGridView* view, const QString& name)
    {
        const QString pdf = m_dir.filePath(name);
        auto printer = PdfPrinter(pdf);
        PrintInfo info;
        if (!view->OnPreparePrinting(info))
            return {QStringLiteral("refused")};
        EXPECT_TRUE(view->DoPrint(*printer, info));
        // The printer is destroyed before the file is read back, so the PDF is finished and closed
        // by then.
        printer.reset();
        m_nPdfPages = PdfPageCount(pdf);
        return PdfPageTexts(pdf);
    }
    // Range 1 prints the whole list and 0 the selected records; style 0 is the row report and 1
    // the Info Sheets. Collate 1 puts the column pages of one block of rows together, while 0
    // prints the blocks of rows first. The "don't ask" entry keeps PrintOptions from opening a
    // dialog that nobody would answer.
    void SetListPrinting(int range, int style, int collate)
    {
        const QString s = QStringLiteral("Settings");
        theApp.WriteProfileInt(s, QStringLiteral("ListPrintDontAsk"), 1);
        theApp.WriteProfileInt(s, QStringLiteral("ListPrintRange"), range);
        theApp.WriteProfileInt(s, QStringLiteral("ListPrintStyle"), style);
        theApp.WriteProfileInt(s, QStringLiteral("CollateList"), collate);
    }

    std::unique_ptr<DocTemplate> m_template;
    QString m_path;
    CKesDoc* m_doc = nullptr;
    CGridFrame* m_frame = nullptr;
    // Counted apart from the page texts, so a test can check the number of pages without reading
    // them.
    int m_nPdfPages = 0;
};

TEST_F(GridViewTest, LayoutGoesIntoTheCollectionFileAndBack)
{
    ASSERT_TRUE(MakeCollection(3));
    CGridView* view = ShowGrid();
    ASSERT_TRUE(view);
    CGridHeaderBar* header = m_frame->GetHeader();
    ASSERT_TRUE(header);
    const int visible = header->GetColumnCount();
    ASSERT_GT(visible, 3);
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("List:  ") + m_doc->GetTitle());
    // The user moves field 3 first and widens it.
    const int field = header->GetColumn(2).field, first = header->GetColumn(0).field;
    // Both fields were read before this line, because SetColumn overwrites the place it is given.
    // Together the two calls swap columns 0 and 2.
    header->SetColumn(0, field, QIcon(), 150);
    header->SetColumn(2, first, QIcon(), 90);
    m_frame->SaveColumnLayout();
    // Copies, to be compared with what the reopened document reads from the file.
    const QVector<std::uint16_t> order = m_doc->m_gridColumnOrder, widths = m_doc->m_gridColumnWidths;
    ASSERT_EQ(order.size(), visible);
    EXPECT_EQ(order[0], field);
    EXPECT_EQ(widths[0], 150);
    EXPECT_FALSE(m_doc->IsModified()) << "saved at once";
    m_frame->close();
    // Deferred deletions are not carried out by processEvents outside a running event loop, so
    // they are sent by hand. What the close left to be deleted is gone before the collection is
    // opened again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A damaged layout (as another program or an old file may leave it) reads as each
    // visible field once, and is written back whole.
    m_doc = Open(m_path);
    ASSERT_TRUE(m_doc);
    EXPECT_EQ(m_doc->m_gridColumnOrder, order);
    EXPECT_EQ(m_doc->m_gridColumnWidths, widths);
    // Set before ShowGrid, because the frame builds its columns from these arrays. The first entry
    // keeps its place with the stored width 0, which the header turns into the default. The 999,
    // the repeat and the 0 drop out, and the other visible fields follow.
    m_doc->m_gridColumnOrder = {std::uint16_t(field), 999, std::uint16_t(field), 0};
    m_doc->m_gridColumnWidths = {0};
    view = ShowGrid();
    ASSERT_TRUE(view);
    header = m_frame->GetHeader();
    ASSERT_EQ(header->GetColumnCount(), visible);
    EXPECT_EQ(header->GetColumn(0).field, field);
    EXPECT_EQ(header->GetColumn(0).width, CHeaderBar::kDefaultWidth);
    std::set<int> fields;
    for (int i = 0; i < header->GetColumnCount(); ++i)
        fields.insert(header->GetColumn(i).field);
    // As many different fields as there are columns means that none is repeated and none is
    // missing.
    EXPECT_EQ(int(fields.size()), visible);
    m_frame->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_doc = Open(m_path);
    ASSERT_TRUE(m_doc);
    // No SaveColumnLayout was called this time, so these sizes show that closing the frame stored
    // the repaired layout: the order went from four entries, and the widths from one, to one per
    // visible field.
    EXPECT_EQ(m_doc->m_gridColumnOrder.size(), visible);
    EXPECT_EQ(m_doc->m_gridColumnWidths.size(), visible);
    // The placement was kept as well.
    WindowPlacement wp;
    EXPECT_TRUE(ReadWindowPlacement(m_path, QLatin1String(CGridFrame::PLACEMENT_ENTRY), &wp));
}

TEST_F(GridViewTest, AHiddenFieldLeavesTheGridAfterItsWidthsAreStored)
{
    ASSERT_TRUE(MakeCollection(2));
    CGridView* view = ShowGrid();
    ASSERT_TRUE(view);
    CGridHeaderBar* header = m_frame->GetHeader();
    const int before = header->GetColumnCount();
    const int gone = header->GetColumn(1).field;
    // This width exists only in the header so far. Finding it in the document after the
    // notification shows that the handler saved the widths before it rebuilt the columns.
    header->SetColumn(0, header->GetColumn(0).field, QIcon(), 177);
    m_doc->m_mainSet.Column(gone)->m_bHidden = true;
    CRangeHint hint(HINT_FIELD_LAYOUT_CHANGED, -1, -1);
    m_doc->NotifyViews(nullptr, 0, &hint);
    EXPECT_EQ(header->GetColumnCount(), before - 1);
    for (int i = 0; i < header->GetColumnCount(); ++i)
        EXPECT_NE(header->GetColumn(i).field, gone);
    // value(0) gives 0 for an empty array, so a layout that was not stored fails the comparison
    // instead of stopping the program.
    EXPECT_EQ(m_doc->m_gridColumnWidths.value(0), 177) << "the widths were stored before the rebuild";
    // Shown again: at the right, at the default width.
    m_doc->m_mainSet.Column(gone)->m_bHidden = false;
    m_doc->NotifyViews(nullptr, 0, &hint);
    ASSERT_EQ(header->GetColumnCount(), before);
    EXPECT_EQ(header->GetColumn(before - 1).field, gone);
    EXPECT_EQ(header->GetColumn(before - 1).width, CHeaderBar::kDefaultWidth);
}

TEST_F(GridViewTest, ScrollingRightMovesHeaderAndRowsByOneColumn)
{
    ASSERT_TRUE(MakeCollection(6));
    CGridView* view = ShowGrid(QSize(520, 300));
    ASSERT_TRUE(view);
    CGridHeaderBar* header = m_frame->GetHeader();
    // With at least eight columns of 100 pixels or more, the header is far wider than the 520
    // pixel window, so there is something to scroll.
    ASSERT_GE(header->GetColumnCount(), 8);
    // Record names in the first columns: the file name first.
    const int name = FileNameField();
    ASSERT_GT(name, 0);
    for (int i = 0; i < header->GetColumnCount(); ++i)
        if (header->GetColumn(i).field == name) {
            // Swaps the file name into column 0. The old first field has to be copied to column i
            // before column 0 is overwritten; when i is 0 the column is just set to itself.
            header->SetColumn(i, header->GetColumn(0).field, QIcon(), 100);
            header->SetColumn(0, name, QIcon(), 100);
        }
    // The widths all differ (110, 101, 102 and so on), so a scroll by the wrong column's width
    // would show in the pixel comparison.
    for (int i = 0; i < header->GetColumnCount(); ++i)
        header->SetColumn(i, header->GetColumn(i).field, QIcon(), i == 0 ? 110 : 100 + i);
    // SetColumn stores widths, and LayoutColumns turns them into edges. The scroll range and the
    // repaint come after it, so that they work from the new edges.
    header->LayoutColumns(false);
    view->UpdateScrollSizes();
    view->update();
    Settle();
    QWidget* client = header->parentWidget();
    // The grab is of the header's parent, so one image holds both the header strip and the rows.
    const QImage before = client->grab().toImage();
    const int w0 = header->GetColumn(0).right - header->GetColumn(0).left;
    ASSERT_EQ(w0, 110);
    // One step is one column, not a number of pixels: m_nHScroll counts the columns scrolled off
    // at the left.
    view->OnHScroll(QAbstractSlider::SliderSingleStepAdd, 0);
    ASSERT_EQ(view->m_nHScroll, 1);
    Settle();
    const QImage after = client->grab().toImage();
    EXPECT_EQ(header->x(), -w0);
    // Columns 1 and 2, away from their outer edges: header strip and rows alike.
    const int left = 8, right = (header->GetColumn(2).right - w0) - 8;
    // Stops after six rows or at the end of the visible area, whichever comes first. Across, with
    // widths 110, 101 and 102, column 2 ends at 313, which is 203 after the scroll; less the
    // margin of 8, x runs from 8 to 194.
    const int bottom = std::min(CGridFrame::kHeaderHeight + 6 * view->m_nRowHeight, view->ClientHeight() + CGridFrame::kHeaderHeight) - 1;
    int differing = 0, compared = 0;
    // After the scroll, a pixel at x must equal the one at x + w0 before it: 8 is compared with
    // 118.
    for (int y = 0; y < bottom; ++y)
        for (int x = left; x < right; ++x, ++compared)
            if (after.pixel(x, y) != before.pixel(x + w0, y))
                ++differing;
    // Guards against passing on an empty area. At 187 pixels a line, it takes 54 lines to get past
    // 10000.
    EXPECT_GT(compared, 10000);
    EXPECT_EQ(differing, 0);
    // And back.
    view->OnHScroll(QAbstractSlider::SliderToMinimum, 0);
    Settle();
    EXPECT_EQ(view->m_nHScroll, 0);
    EXPECT_EQ(header->x(), 0);
    // The whole image is compared this time, so leftovers of the scroll outside columns 1 and 2
    // would show as well.
    EXPECT_EQ(client->grab().toImage(), before);
}

TEST_F(GridViewTest, GoToRecordAndLongCellTexts)
{
    ASSERT_TRUE(MakeCollection(40));
    CGridView* view = ShowGrid();
    ASSERT_TRUE(view);
    // Counts the prompts, so the first is answered with 35 and the second with 41, one past the
    // last of the 40 records. The prompt is expected to offer 1 both times, even when another
    // record is current.
    int asked = 0;
    CGridView::s_askRecordNumber = [&](CKesDoc*, int initial) {
        EXPECT_EQ(initial, 1);
        return ++asked == 1 ? 35 : 41;
    };
    view->OnGoToRecord();
    // Record numbers start at 1 and m_nCurrent is an index from 0, so 35 becomes 34. The next two
    // checks put row 34 inside the rows shown, from m_nTopRow up to but not including m_nTopRow +
    // RowsPerPage().
    EXPECT_EQ(m_doc->m_selection.m_nCurrent, 34);
    EXPECT_LE(view->m_nTopRow, 34);
    EXPECT_GT(view->m_nTopRow + view->RowsPerPage(), 34);
    // Emptied so that the count below covers only the second prompt. The number 41 is turned down
    // with one message, and the current record stays where it was.
    m_boxes.clear();
    view->OnGoToRecord();
    EXPECT_EQ(m_doc->m_selection.m_nCurrent, 34);
    EXPECT_EQ(m_boxes.size(), 1u);
    EXPECT_FALSE(view->GoToRecord(0));

    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the measured widths independent of the screen's resolution.
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    const QString text = QStringLiteral("a long text for a narrow cell");
    const int exact = metrics.horizontalAdvance(text);
    ASSERT_GT(exact, 20);
    const QString shortened = CGridView::ShortenText(metrics, text, exact / 2, QStringLiteral("..."));
    EXPECT_TRUE(shortened.endsWith(QStringLiteral("..."))) << shortened.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(shortened), exact / 2);
    EXPECT_EQ(CGridView::ShortenText(metrics, text, exact, QStringLiteral("...")), text) << "as wide as its cell: whole";
    // Not even the dots fit into one pixel. They are returned all the same, so the result can be
    // wider than the cell.
    EXPECT_EQ(CGridView::ShortenText(metrics, text, 1, QStringLiteral("...")), QStringLiteral("..."));
}

TEST_F(GridViewTest, RowReportPagesInBothOrders)
{
    ASSERT_TRUE(MakeCollection(30));
    CGridView* view = ShowGrid();
    ASSERT_TRUE(view);
    const int name = FileNameField();
    ASSERT_GT(name, 0);
    // Five column pages by page breaks; 26 rows a page on A4 at the default sizes.
    StoreReport([&](CReportTemplate& t) {
        *t.m_pColumns = {name, -1, 1, -1, 2, -1, 3, -1, 4};
    });
    SetListPrinting(1, 0, 1);
    QStringList pages = PrintReport(view, QStringLiteral("collated.pdf"));
    // 30 records at 26 a page make two blocks of rows, 26 and 4. Times five column pages, that
    // gives the 10 pages expected next.
    ASSERT_EQ(view->m_nRowsPerPrintPage, 26);
    ASSERT_EQ(m_nPdfPages, 10);
    // This has to be an ASSERT, because the checks below index the list up to 9.
    ASSERT_EQ(pages.size(), 10);
    const QString title = m_doc->GetTitle();
    EXPECT_TRUE(pages[0].contains(title + QStringLiteral(" Records 1 through 26"))) << pages[0].toStdString();
    // Collated, the page index is block * 5 + column page. The names are in the first column page,
    // so they appear on pages[0] for records 1 to 26 and on pages[5] for 27 to 30, while pages[1]
    // has the same records without names.
    EXPECT_TRUE(pages[0].contains(QStringLiteral("r26.jpg")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("r27.jpg")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Records 1 through 26")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Page 2 / 10 of report")));
    EXPECT_FALSE(pages[1].contains(QStringLiteral("r1.jpg")));
    EXPECT_TRUE(pages[5].contains(QStringLiteral("Records 27 through 30")));
    EXPECT_TRUE(pages[5].contains(QStringLiteral("r30.jpg")));
    EXPECT_TRUE(pages[9].contains(QStringLiteral("Page 10 / 10 of report")));

    // Row blocks first: page 2 holds the rest of the names.
    SetListPrinting(1, 0, 0);
    pages = PrintReport(view, QStringLiteral("blocks.pdf"));
    ASSERT_EQ(pages.size(), 10);
    // Without collating, the index is column page * 2 + block. So pages[1] is the second block of
    // the name column, and pages[2] starts the next column page with the first block again.
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Records 27 through 30")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("r27.jpg")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("Records 1 through 26")));

    // The selected records: 20 of them, one block, five pages.
    m_doc->m_selection.AddRange(0, 19);
    // Range 0 takes the selection. Both ends of the range 0 to 19 count, and 20 records fit into
    // one block of 26, so the five column pages are the whole report.
    SetListPrinting(0, 0, 1);
    pages = PrintReport(view, QStringLiteral("selected.pdf"));
    ASSERT_EQ(pages.size(), 5);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Records 1 through 20")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Page 2 / 5 of report")));
    EXPECT_TRUE(m_doc->m_selection.Contains(19)) << "the selection is the document's again";
}

TEST_F(GridViewTest, AColumnWiderThanThePagePrintsAloneCutAtTheEdge)
{
    ASSERT_TRUE(MakeCollection(3));
    CGridView* view = ShowGrid();
    ASSERT_TRUE(view);
    const int name = FileNameField();
    ASSERT_GT(name, 0);
    // Eight inches of text column on A4 (about 7.3 inches of room); wide paper keeps it stored.
    StoreReport([&](CReportTemplate& t) {
        *t.m_pColumns = {name, 1};
        *t.m_pColumnWidth = 8000;
        *t.m_pPaperWidth = 24000;
    });
    SetListPrinting(1, 0, 1);
    const QStringList pages = PrintReport(view, QStringLiteral("wide.pdf"));
    // The name column has the first page to itself although no page break was set, and field 1
    // moves to the second. The part of the wide column beyond the edge gets no page of its own.
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("r1.jpg"))) << pages[0].toStdString();
    EXPECT_FALSE(pages[1].contains(QStringLiteral("r1.jpg")));
}

TEST_F(GridViewTest, DamagedReportSettingsStillPrint)
{
    ASSERT_TRUE(MakeCollection(8));
    CGridView* view = ShowGrid();
    ASSERT_TRUE(view);
    const int name = FileNameField();
    SetListPrinting(1, 0, 1);
    // StoreReport resets the template to its defaults before each change, so the damage of one
    // case does not carry over into the next.
    struct {
        const char* what;
        std::function<void(CReportTemplate&)> change;
    } cases[] = {
        {"sizes and lines 0, field 99", [&](CReportTemplate& t) {
             *t.m_pColumns = {99, name, -1, 2};
             *t.m_pDataSize = *t.m_pTitleSize = *t.m_pColSize = *t.m_pHFSize = 0;
             *t.m_pLines = 0;
             *t.m_pColumnWidth = 0;
         }},
        {"a top margin of half the page", [&](CReportTemplate& t) {
             *t.m_pColumns = {name};
             *t.m_pTopMargin = 5000;
         }},
        {"page breaks only", [&](CReportTemplate& t) { *t.m_pColumns = {-1, -1}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StoreReport(c.change);
        const QStringList pages = PrintReport(view, QStringLiteral("damaged.pdf"));
        ASSERT_FALSE(pages.isEmpty());
        // A refused print also returns a list that is not empty, so it has to be told apart from a
        // real page.
        EXPECT_NE(pages[0], QStringLiteral("refused"));
        EXPECT_TRUE(pages.back().contains(QStringLiteral("of report"))) << "the footer stays on the page";
    }
    // A top margin of half the page: the footer is on the page, the names too.
    StoreReport([&](CReportTemplate& t) {
        *t.m_pColumns = {name};
        *t.m_pTopMargin = 5000;
    });
    // The loop looked only at the footer of the last page; here the first page must hold the names
    // and the footer together.
    const QStringList pages = PrintReport(view, QStringLiteral("margin.pdf"));
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_TRUE(pages[0].contains(QStringLiteral("r1.jpg")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Page 1 / ")));
}

TEST_F(GridViewTest, InfoSheetStyleHandsOverAndACancelledPrintLeavesNoMode)
{
    ASSERT_TRUE(MakeCollection(3));
    CGridView* view = ShowGrid();
    ASSERT_TRUE(view);
    SetListPrinting(1, 1, 1);
    const QStringList pages = PrintReport(view, QStringLiteral("sheets.pdf"));
    // Uses the page count alone, since the texts of an Info Sheet do not matter here.
    EXPECT_EQ(m_nPdfPages, 3) << "one Info Sheet a record";
    EXPECT_FALSE(view->m_bInfoSheetMode);
    // Style 0 clears the mode even when a print was left in it.
    view->m_bInfoSheetMode = true;
    SetListPrinting(1, 0, 1);
    // PrintOptions is called on its own, without a print, to show that reading the stored style is
    // enough to clear the mode.
    ASSERT_TRUE(view->PrintOptions());
    EXPECT_FALSE(view->m_bInfoSheetMode);
}

}  // namespace

TEST_F(GridViewTest, NewRecordDroppedFilesAndScrollingWhileMaximised)
{
    ASSERT_TRUE(MakeCollection(3));
    CGridView* view = ShowGrid(QSize(520, 300));
    ASSERT_TRUE(view);
    using platform::framework::ExecuteCommand;
    using platform::framework::UpdateCommand;

    // New Record as the thumbnail window does it: a blank record, in the list.
    EXPECT_TRUE(UpdateCommand(*view, ID_GRID_NEW_RECORD).m_bEnabled);
    ASSERT_TRUE(ExecuteCommand(*view, ID_GRID_NEW_RECORD));
    EXPECT_EQ(m_doc->m_mainSet.GetCount(), 4);
    // The three records have the IDs 1 to 3, so the new one gets 4 and sits at index 3, the end of
    // the set.
    EXPECT_EQ(m_doc->m_mainSet.FindID(4), 3);
    m_doc->m_bReadOnly = true;
    EXPECT_FALSE(UpdateCommand(*view, ID_GRID_NEW_RECORD).m_bEnabled);
    // Put back, so that the disabled command further down is due to the running operation and not
    // to this flag.
    m_doc->m_bReadOnly = false;

    // Files dropped while an operation runs: a beep and nothing else; records are not taken.
    auto main = std::make_unique<CMainFrame>();
    ASSERT_TRUE(main->LoadFrame(IDR_MAINFRAME) && main->OnCreate());
    // The running operation is reported through the application's main window. theApp holds a bare
    // pointer to this local object, so it is set back to null before the test ends.
    theApp.m_pMainWnd = main.get();
    main->SetProgress(0, 10, true);
    EXPECT_FALSE(UpdateCommand(*view, ID_GRID_NEW_RECORD).m_bEnabled);
    const QString file = m_dir.filePath(QStringLiteral("dropped.png"));
    // A real, readable image, so the unchanged record count below cannot come from a missing or
    // broken file.
    QImage(8, 8, QImage::Format_RGB32).save(file);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(file)});
    // Returns whether the view took the drop. The accepted flag is cleared first, so true can come
    // only from the view's handling. The cast to QObject is needed because event() is protected in
    // QWidget.
    const auto drop = [view](const QMimeData* data) {
        QDropEvent event(QPointF(5, 30), Qt::CopyAction, data, Qt::LeftButton, {});
        event.setAccepted(false);
        // Straight to the view: the application hands out drop events only during a real drag.
        static_cast<QObject*>(view)->event(&event);
        return event.isAccepted();
    };
    const int beeps = platform::framework::BeepCount();
    // The drop counts as handled although nothing is added: the beep is the whole answer, and the
    // count stays at 4.
    EXPECT_TRUE(drop(&files));
    EXPECT_EQ(platform::framework::BeepCount(), beeps + 1);
    EXPECT_EQ(m_doc->m_mainSet.GetCount(), 4);
    QMimeData records;
    // The payload starts with this process's own ID, so the drag looks like one from this
    // application. It is left unaccepted and, unlike the files, causes no beep.
    records.setData(QLatin1String(kRecordDragMimeType), QByteArray::number(QCoreApplication::applicationPid()) + " 1");
    EXPECT_FALSE(drop(&records));
    EXPECT_EQ(platform::framework::BeepCount(), beeps + 1);
    main->SetProgress(0, 0, false);
    theApp.m_pMainWnd = nullptr;

    // Maximised, the header still ends one column to the left.
    m_frame->showMaximized();
    Settle();
    CGridHeaderBar* header = m_frame->GetHeader();
    ASSERT_GE(header->GetColumnCount(), 3);
    // Read after maximising, because the layout can stretch columns to the new right edge and so
    // change the distance to scroll.
    const int w0 = header->GetColumn(0).right - header->GetColumn(0).left;
    view->OnHScroll(QAbstractSlider::SliderSingleStepAdd, 0);
    ASSERT_EQ(view->m_nHScroll, 1);
    EXPECT_EQ(header->x(), -w0);
}

TEST_F(GridViewTest, PrintPreviewRunsThroughTheApplication)
{
    ASSERT_TRUE(MakeCollection(3));
    CGridView* view = ShowGrid();
    ASSERT_TRUE(view);
    auto main = std::make_unique<CMainFrame>();
    ASSERT_TRUE(main->LoadFrame(IDR_MAINFRAME) && main->OnCreate());
    theApp.m_pMainWnd = main.get();
    SetListPrinting(1, 0, 0);
    m_frame->showMaximized();
    Settle();

    // The preview closes as soon as it is up; the frame ends maximised as it began.
    int previews = 0;
    // The preview is modal and blocks ExecuteCommand until it closes, so the closing has to come
    // from a timer started beforehand. The dialog's own event loop runs it, and ticks that find no
    // preview do nothing.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&previews] {
        if (auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
            ++previews;
            preview->reject();
        }
    });
    closer.start(10);
    EXPECT_TRUE(platform::framework::ExecuteCommand(*view, platform::framework::ID_FILE_PRINT_PREVIEW));
    QCoreApplication::processEvents();
    // Exactly one: the command opened a single preview and did not start another after it was
    // rejected.
    EXPECT_EQ(previews, 1);
    EXPECT_FALSE(view->m_bRemaximize);
    EXPECT_TRUE(m_frame->isMaximized());

    // A view that refuses to print: the application says the command failed.
    SetListPrinting(0, 0, 0);  // the selected records, with none selected or current
    // The selection and the current record are both cleared, since a current record alone would
    // still give the report something to print.
    m_doc->m_selection.RemoveAll(false);
    m_doc->m_selection.SetCurrent(-1);
    m_boxes.clear();
    platform::framework::ExecuteCommand(*view, platform::framework::ID_FILE_PRINT_PREVIEW);
    // Still 1, so the refusal came before a preview dialog was opened.
    EXPECT_EQ(previews, 1);
    ASSERT_FALSE(m_boxes.empty());
    EXPECT_EQ(m_boxes.back().text, platform::framework::LoadResourceString(IDS_COMMAND_FAILED));
    EXPECT_FALSE(view->m_bRemaximize);
    // The main window is a local of this test, so the global pointer to it is dropped before it is
    // destroyed.
    theApp.m_pMainWnd = nullptr;
}
