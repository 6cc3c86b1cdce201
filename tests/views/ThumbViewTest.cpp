// The thumbnail view offscreen: layout, lazy drawing at idle time, scrolling and printed pages.

#include "tests/document/DocumentTestSupport.h"
#include "tests/document/ThumbTestSupport.h"

#include "app/KesApp.h"
#include "views/ThumbFrame.h"
#include "views/ThumbView.h"

#include "platform/framework/DocTemplate.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>

using namespace kes::test;
using platform::framework::DocTemplate;

namespace {

class ThumbViewTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        theApp.m_nThumbSize = 64;
        theApp.m_bThumbLabels = true;
        theApp.m_bDarkBackground = true;
        theApp.m_bDontScaleThumbUp = true;
        theApp.m_nPrintThumbsW = 5;
        theApp.m_nPrintThumbsH = 4;
        theApp.SetColors();
        m_template = std::make_unique<DocTemplate>(
            13, [] { return new CKesDoc; }, [] { return new CThumbFrame; }, [] { return new CThumbView; });
    }
    void TearDown() override
    {
        CThumbView::SetPrintRangeAsker({});
        DocumentTest::TearDown();
    }
    // A collection of `count` records with thumbnails, shown in a thumbnail view whose client
    // area holds columns x rows whole cells.
    CThumbView* Show(int count, int columns, int rows)
    {
        m_doc = Open(CreateCollection(Engine::SQLite));
        if (!m_doc || !AddThumbRecords(m_doc, count, [](int id) { return QSize(40 + id % 7, 30); }))
            return nullptr;
        auto* frame = m_template->CreateNewFrame(m_doc);
        if (!frame)
            return nullptr;
        m_template->InitialUpdateFrame(frame, m_doc, true);
        auto* view = dynamic_cast<CThumbView*>(frame->GetActiveView());
        if (!view)
            return nullptr;
        frame->show();
        const QSize client(columns * theApp.GetThumbCellWidth(), rows * theApp.GetThumbCellHeight());
        for (int i = 0; i < 3 && QSize(view->ClientWidth(), view->ClientHeight()) != client; ++i) {
            frame->resize(frame->size() + client - QSize(view->ClientWidth(), view->ClientHeight()));
            QCoreApplication::sendPostedEvents();
        }
        return view;
    }
    // Idle passes until no client wants more; how many did work.
    static int RunIdle()
    {
        int passes = 0;
        while (theApp.OnIdle(passes + 1) && passes < 10000)
            ++passes;
        return passes;
    }
    // The hue at the centre of a cell's image area, in tens of degrees.
    static int CellHue(const QImage& picture, const QRect& cell)
    {
        const QPoint centre(cell.center().x(), cell.top() + (cell.height() - 30) / 2);
        return QColor(picture.pixel(centre)).hue() / 10;
    }

    std::unique_ptr<DocTemplate> m_template;
    CKesDoc* m_doc = nullptr;
};

TEST_F(ThumbViewTest, LayoutOfColumnsRowsAndMargin)
{
    CThumbView* view = Show(3, 2, 2);
    ASSERT_TRUE(view);
    const int cw = theApp.GetThumbCellWidth(), ch = theApp.GetThumbCellHeight();
    struct { int cx, cy, columns, rows, margin; } cases[] = {
        {cw - 10, ch, 1, 1, 0},          // narrower than one cell
        {3 * cw + 10, 2 * ch, 3, 2, 5},  // centred
        {cw, ch - 30, 1, 1, 0},          // the caption strip alone cut off
        {cw, ch - 31, 1, 1, 0},          // never fewer than one row
        {2 * cw, 3 * ch - 30, 2, 3, 0},
    };
    for (const auto& c : cases) {
        view->Layout(c.cx, c.cy);
        EXPECT_EQ(view->m_nColumns, c.columns) << c.cx << "x" << c.cy;
        EXPECT_EQ(view->m_nRows, c.rows) << c.cx << "x" << c.cy;
        EXPECT_EQ(view->m_nLeftMargin, c.margin) << c.cx << "x" << c.cy;
    }
}

TEST_F(ThumbViewTest, CellsAreCompletedOnePerIdlePassInListOrder)
{
    CThumbView* view = Show(20, 3, 2);
    ASSERT_TRUE(view);
    ASSERT_EQ(view->m_nColumns, 3);
    ASSERT_EQ(view->m_nRows, 2);

    // The first paint reads nothing: every visible cell waits.
    QImage before = view->grab().toImage();
    EXPECT_EQ(view->m_pendingCells.CRangeSet::Count(), 6);
    EXPECT_FALSE(m_doc->GetThumbnail(1, false));
    const QColor cellColour = theApp.m_crGrey[5];
    EXPECT_EQ(QColor(before.pixel(view->CellRect(0).center())), cellColour);

    EXPECT_EQ(RunIdle(), 6);
    EXPECT_EQ(view->m_pendingCells.RangeCount(), 0);
    const QImage after = view->grab().toImage();
    for (int p = 0; p < 6; ++p)
        EXPECT_EQ(CellHue(after, view->CellRect(p)), ThumbColour(p + 1).hue() / 10) << p;
    // The current record (position 0) has its white marker inside the frame.
    const QRect first = view->CellRect(0);
    EXPECT_EQ(QColor(after.pixel(first.left() + 3, first.top() + 20)), QColor(255, 255, 255));
    EXPECT_NE(QColor(after.pixel(view->CellRect(1).left() + 3, view->CellRect(1).top() + 20)), QColor(255, 255, 255));
}

TEST_F(ThumbViewTest, ScrollingByARowKeepsTheQueueAPageJumpRequeues)
{
    CThumbView* view = Show(60, 3, 2);
    ASSERT_TRUE(view);
    view->grab();
    RunIdle();
    view->ScrollToCell(3);
    EXPECT_EQ(view->m_nTopCell, 3);
    EXPECT_EQ(view->GetTopRecordID(), 4);
    view->m_pendingCells.AddRange(7, 7);
    view->ScrollToCell(4);  // rounded down to the row start: nothing moves
    EXPECT_EQ(view->m_nTopCell, 3);
    view->ScrollToCell(6);
    EXPECT_TRUE(view->m_pendingCells.Contains(7));

    view->ScrollToCell(30);
    EXPECT_EQ(view->m_pendingCells.RangeCount(), 0);
    view->grab();
    EXPECT_TRUE(view->m_pendingCells.Contains(30));
    EXPECT_TRUE(view->m_pendingCells.Contains(35));
    view->ScrollToCell(1000);
    EXPECT_EQ(view->m_nTopCell, view->m_nLastTopCell);
    EXPECT_EQ(view->m_nLastTopCell, 54);

    view->EnsureVisible(2, true);
    EXPECT_EQ(view->m_nTopCell, 0);
    EXPECT_EQ(m_doc->m_selection.m_nCurrent, 2);
}

int PdfPages(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pdf = f.readAll();
    return int(QString::fromLatin1(pdf).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
}

TEST_F(ThumbViewTest, ThumbnailPagesPrintToPdf)
{
    CThumbView* view = Show(45, 3, 2);
    ASSERT_TRUE(view);
    int asked = 0;
    CThumbView::SetPrintRangeAsker([&](int selected, int total, int& range, int& style) {
        ++asked;
        EXPECT_EQ(selected, 1);  // nothing selected, a current record
        EXPECT_EQ(total, 45);
        range = 1;  // all records
        style = 0;
        return true;
    });
    m_doc->m_selection.AddRange(2, 3);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = m_dir.filePath(QStringLiteral("thumbs.pdf"));
    printer.setOutputFileName(pdf);
    printer.setResolution(300);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    platform::framework::PrintInfo info;
    ASSERT_TRUE(view->OnPreparePrinting(info));
    ASSERT_TRUE(view->DoPrint(printer, info));
    EXPECT_EQ(asked, 1);
    // A4 at 300 dpi (2480 x 3508) with 142 x 170 cells: scale 3, 5 x 4 cells, 20 a page.
    EXPECT_EQ(view->m_nPrintScale, 3);
    EXPECT_EQ(view->m_nPrintColumns, 5);
    EXPECT_EQ(view->m_nPrintRows, 4);
    EXPECT_EQ(info.m_nMaxPage, 3);
    EXPECT_EQ(PdfPages(pdf), 3);
    // The selection is the document's again.
    EXPECT_TRUE(m_doc->m_selection.Contains(3));
    EXPECT_EQ(m_doc->m_selection.m_nCurrent, 0);

    // The selected records with nothing selected and no current record: nothing to print.
    CThumbView::SetPrintRangeAsker([](int, int, int& range, int&) { range = 0; return true; });
    m_doc->m_selection.RemoveAll(false);
    m_doc->m_selection.m_nCurrent = -1;
    platform::framework::PrintInfo none;
    EXPECT_FALSE(view->OnPreparePrinting(none));
    CThumbView::SetPrintRangeAsker([](int, int, int&, int&) { return false; });  // Cancel
    m_doc->m_selection.AddRange(1, 1);
    EXPECT_FALSE(view->OnPreparePrinting(none));
}

}  // namespace
