// The thumbnail view offscreen: layout, lazy drawing at idle time, scrolling and printed pages.

#include "tests/document/DocumentTestSupport.h"
#include "tests/document/ThumbTestSupport.h"
#include "tests/views/PrintTestSupport.h"
#include "tests/views/ThumbViewTestSupport.h"

#include "app/KesApp.h"
#include "views/PrintRangeDlg.h"
#include "views/ThumbFrame.h"
#include "views/ThumbView.h"

#include "app/KesMessages.h"
#include "app/WindowPlacement.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/CommandTarget.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Messages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QPrinter>
#include <QRegularExpression>
#include <QTimer>

using namespace kes::test;
using platform::framework::DocTemplate;

namespace {

class ThumbViewTest : public ThumbViewSettingsTest {
protected:
    void SetUp() override
    {
        // The settings store in the test's folder: window placements are kept there.
        ThumbViewSettingsTest::SetUp();
        theApp.m_bDarkBackground = true;
        theApp.m_bDontScaleThumbUp = true;
        theApp.m_nPrintThumbsW = 5;
        theApp.m_nPrintThumbsH = 4;
        theApp.SetColors();
        m_template = std::make_unique<DocTemplate>(
            13, [] { return new CKesDoc; }, [] { return new CThumbFrame; }, [] { return new CThumbView; });
    }
    // A collection of `count` records with thumbnails, shown in a thumbnail view whose client
    // area holds columns x rows whole cells.
    CThumbView* Show(int count, int columns, int rows, std::function<QSize(int)> size = {})
    {
        if (!size)
            size = [](int id) { return QSize(40 + id % 7, 30); };
        m_doc = Open(CreateCollection(Engine::SQLite));
        if (!m_doc || !AddThumbRecords(m_doc, count, size))
            return nullptr;
        return ShowThumbView(*m_template, m_doc, columns, rows);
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

    // A thumbnail frame of the document inside a main window's client area, first activated
    // as the program does it.
    CThumbFrame* OpenFrame(QMdiArea& area)
    {
        auto* frame = dynamic_cast<CThumbFrame*>(m_template->CreateNewFrame(m_doc));
        if (!frame)
            return nullptr;
        area.addSubWindow(frame);
        m_template->InitialUpdateFrame(frame, m_doc, true);
        Settle();
        return frame;
    }
    // Posted messages delivered and idle passes run until nothing is left to do.
    static void Settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            RunIdle();
        }
        QCoreApplication::sendPostedEvents();
    }

    std::unique_ptr<DocTemplate> m_template;
    CKesDoc* m_doc = nullptr;
};

// Counts the fitting requests a frame receives.
class FitRequestCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == platform::framework::MessageEvent::EventType() &&
            static_cast<platform::framework::MessageEvent*>(event)->m_message == WM_KES_FIT_FRAME)
            ++count;
        return false;
    }
    int count = 0;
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

// Records that arrive together are announced as one range: every new visible cell is queued
// and then drawn, not only the last one's.
TEST_F(ThumbViewTest, ARangeOfArrivedRecordsQueuesEveryNewCell)
{
    CThumbView* view = Show(2, 3, 2);
    ASSERT_TRUE(view);
    RunIdle();
    ASSERT_EQ(view->m_pendingCells.RangeCount(), 0);
    CCollectionDatabase* db = m_doc->GetRootDatabase();
    for (int id = 3; id <= 5; ++id)
        ASSERT_TRUE(db->Execute(QStringLiteral("INSERT INTO KesData (ID, TAGS, FileName) VALUES (%1, -1, 'r%1.jpg')").arg(id)));
    const std::vector<std::int32_t> ids{3, 4, 5};
    ASSERT_TRUE(m_doc->m_mainSet.AppendNewIDs(ids));
    m_doc->RecordsArrived(ids, true);
    // The last one became current and was completed at once; positions 2 and 3 wait.
    EXPECT_EQ(view->m_pendingCells.CRangeSet::Count(), 2);
    EXPECT_TRUE(view->m_pendingCells.Contains(2) && view->m_pendingCells.Contains(3));
    EXPECT_EQ(RunIdle(), 2);
    EXPECT_EQ(view->m_pendingCells.RangeCount(), 0);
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
    SettingsScope settings(m_dir.filePath(QStringLiteral("registry.conf")));
    CThumbView* view = Show(45, 3, 2);
    ASSERT_TRUE(view);
    int asked = 0;
    const auto answer = AnswerNextDialog(CPrintRangeDlg::IDD, [](platform::framework::Dialog& dlg) {
        auto& range = dynamic_cast<CPrintRangeDlg&>(dlg);
        EXPECT_EQ(range.m_nSelected, 1);  // nothing selected, a current record
        EXPECT_EQ(range.m_nTotal, 45);
        CheckAndOk(dlg, {{CPrintRangeDlg::IDC_RANGE_ALL, 1}, {CPrintRangeDlg::IDC_STYLE_OWN, 1}});
    }, &asked);
    m_doc->m_selection.AddRange(2, 3);

    const QString pdf = m_dir.filePath(QStringLiteral("thumbs.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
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

    // Stored: the selected records, without asking. With nothing selected and no current
    // record there is nothing to print, and the user is told so.
    theApp.WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("ThumbPrintDontAsk"), 1);
    theApp.WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("ThumbPrintRange"), 0);
    m_doc->m_selection.RemoveAll(false);
    m_doc->m_selection.m_nCurrent = -1;
    platform::framework::PrintInfo none;
    m_boxes.clear();
    EXPECT_FALSE(view->OnPreparePrinting(none));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_TRUE(m_boxes[0].text.startsWith(QStringLiteral("There is nothing to print"))) << m_boxes[0].text.toStdString();

    // Asked again, and cancelled: nothing, and not a word.
    theApp.WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("ThumbPrintDontAsk"), 0);
    m_doc->m_selection.AddRange(1, 1);
    const auto cancel = AnswerNextDialog(CPrintRangeDlg::IDD, [](platform::framework::Dialog& dlg) { dlg.EndDialog(platform::framework::IDCANCEL); });
    m_boxes.clear();
    EXPECT_FALSE(view->OnPreparePrinting(none));
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(ThumbViewTest, ANewWindowShowsThumbnailsAndReopensWhereItWasLeft)
{
    m_doc = Open(CreateCollection(Engine::SQLite));
    ASSERT_TRUE(m_doc && AddThumbRecords(m_doc, 30, [](int) { return QSize(40, 30); }));
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    const int cw = theApp.GetThumbCellWidth(), ch = theApp.GetThumbCellHeight();

    // Nothing stored: a window of whole cells, several in each direction, inside the area.
    CThumbFrame* frame = OpenFrame(area);
    ASSERT_TRUE(frame);
    CThumbView* view = frame->GetThumbView();
    ASSERT_TRUE(view);
    EXPECT_GE(view->m_nColumns, 3);
    EXPECT_GE(view->m_nRows, 2);
    EXPECT_EQ(view->ClientWidth() % cw, 0);
    EXPECT_EQ(view->ClientHeight() % ch, 0);
    EXPECT_EQ(view->m_nLeftMargin, 0);
    EXPECT_TRUE(QRect(QPoint(0, 0), area.viewport()->size()).contains(frame->geometry()));

    // Moved and sized by the user, closed, opened again: where it was.
    frame->setGeometry(40, 30, frame->width() + cw, frame->height());
    Settle();
    const QRect left = frame->geometry();
    frame->DestroyFrame();
    const QString stored = theApp.GetProfileString(m_doc->GetPathName(), QStringLiteral("ThumbViewPos"));
    EXPECT_FALSE(stored.isEmpty());
    frame = OpenFrame(area);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->geometry(), left);

    // Closed maximised: opened maximised, with its normal place kept for later.
    frame->showMaximized();
    Settle();
    frame->DestroyFrame();
    frame = OpenFrame(area);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isMaximized());
    frame->showNormal();
    Settle();
    EXPECT_EQ(frame->geometry(), left);
}

TEST_F(ThumbViewTest, StoredPlacementsArePulledIntoTheClientArea)
{
    const QSize client(800, 600);
    auto placement = [](int l, int t, int r, int b) {
        WindowPlacement wp;
        wp.ptMinPosition = {-5, 10};
        wp.ptMaxPosition = {900, 0};
        wp.rcNormalPosition = {l, t, r, b};
        return wp;
    };
    const struct {
        WindowPlacement wp;
        bool usable;
        WindowPlacement::Rect normal;
    } cases[] = {
        {placement(10, 20, 300, 200), true, {10, 20, 300, 200}},
        {placement(-3000, -40, 300, 200), true, {0, 0, 300, 200}},     // top-left outside
        {placement(100, 50, 5000, 4000), true, {100, 50, 768, 568}},   // bottom-right outside
        {placement(-10, -10, 90000, 90000), true, {0, 0, 768, 568}},
        {placement(790, 590, 5000, 5000), false, {790, 590, 768, 568}},  // nothing left to show
    };
    for (auto c : cases) {
        EXPECT_EQ(CThumbFrame::PullIntoClient(c.wp, client), c.usable);
        EXPECT_EQ(c.wp.rcNormalPosition.left, c.normal.left);
        EXPECT_EQ(c.wp.rcNormalPosition.top, c.normal.top);
        EXPECT_EQ(c.wp.rcNormalPosition.right, c.normal.right);
        EXPECT_EQ(c.wp.rcNormalPosition.bottom, c.normal.bottom);
        EXPECT_EQ(c.wp.ptMinPosition.x, 0);
        EXPECT_EQ(c.wp.ptMinPosition.y, 568);
        EXPECT_EQ(c.wp.ptMaxPosition.x, 0);
        EXPECT_EQ(c.wp.ptMaxPosition.y, 0);
    }
}

TEST_F(ThumbViewTest, FramesSnapToWholeCellsAndAnIdleWindowStaysIdle)
{
    // Rounded to the nearest whole number of cells, never fewer than one.
    const QSize extra(10, 30);
    EXPECT_EQ(CThumbFrame::SnapToCells(QSize(10 + 3 * 78 + 38, 30 + 2 * 100 + 50), extra, 78, 100), QSize(10 + 3 * 78, 30 + 3 * 100));
    EXPECT_EQ(CThumbFrame::SnapToCells(QSize(10 + 3 * 78 + 40, 30 + 2 * 100 + 49), extra, 78, 100), QSize(10 + 4 * 78, 30 + 2 * 100));
    EXPECT_EQ(CThumbFrame::SnapToCells(QSize(5, 5), extra, 78, 100), QSize(10 + 78, 30 + 100));

    m_doc = Open(CreateCollection(Engine::SQLite));
    ASSERT_TRUE(m_doc && AddThumbRecords(m_doc, 8, [](int) { return QSize(40, 30); }));
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    CThumbFrame* frame = OpenFrame(area);
    ASSERT_TRUE(frame);
    CThumbView* view = frame->GetThumbView();
    const int cw = theApp.GetThumbCellWidth();
    FitRequestCounter requests;
    frame->installEventFilter(&requests);

    // Half a cell too wide, by the user: the frame fits itself.
    frame->resize(frame->width() + cw / 2 - 1, frame->height());
    Settle();
    EXPECT_EQ(view->ClientWidth() % cw, 0);
    EXPECT_EQ(view->m_nLeftMargin, 0);

    // A frame held between whole cells (its own limits) is asked once, and the idle passes
    // end: no request starts them again.
    frame->setFixedWidth(frame->width() + cw / 2);
    Settle();
    ASSERT_NE(view->m_nLeftMargin, 0);
    requests.count = 0;
    for (int pass = 0; pass < 20; ++pass) {
        EXPECT_FALSE(theApp.OnIdle(pass + 1)) << pass;
        QCoreApplication::sendPostedEvents();
    }
    EXPECT_EQ(requests.count, 0);
    frame->removeEventFilter(&requests);
}

TEST_F(ThumbViewTest, TheAddFilesCommandOpensTheIntake)
{
    CThumbView* view = Show(2, 2, 1);
    ASSERT_TRUE(view);
    platform::framework::ChildFrame* frame = view->GetParentFrame();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(platform::framework::UpdateCommand(*frame, ID_ADD_FILES).m_bEnabled);
    m_doc->m_bReadOnly = true;
    EXPECT_FALSE(platform::framework::UpdateCommand(*frame, ID_ADD_FILES).m_bEnabled);
    m_doc->m_bReadOnly = false;

    // The Acquire dialog comes up with an empty list; Cancel adds nothing.
    unsigned shown = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* dlg = dynamic_cast<platform::framework::Dialog*>(QApplication::activeModalWidget()); dlg && dlg->isVisible()) {
            shown = dlg->TemplateId();
            dlg->EndDialog(platform::framework::IDCANCEL);
        }
    });
    timer.start(10);
    EXPECT_TRUE(platform::framework::ExecuteCommand(*frame, ID_ADD_FILES));
    EXPECT_EQ(shown, 1648u);
    EXPECT_EQ(m_doc->m_mainSet.GetCount(), 2);
}

TEST_F(ThumbViewTest, RecordsWithoutAPictureShowTheirCaption)
{
    // Record 2 has no thumbnail (a blank record, or one whose picture could not be read).
    CThumbView* view = Show(3, 3, 1, [](int id) { return id == 2 ? QSize() : QSize(40, 30); });
    ASSERT_TRUE(view);
    view->grab();
    RunIdle();
    const QImage picture = view->grab().toImage();
    // The caption strip's text box: the file name is written there, in white on the dark scheme.
    auto written = [&](int position) {
        const QRect cell = view->CellRect(position);
        for (int y = cell.bottom() - 20; y < cell.bottom() - 3; ++y)
            for (int x = cell.left() + 26; x < cell.right() - 3; ++x)
                if (QColor(picture.pixel(x, y)).lightness() > 200)
                    return true;
        return false;
    };
    EXPECT_TRUE(written(0));
    EXPECT_TRUE(written(1));
    EXPECT_EQ(view->m_pendingCells.RangeCount(), 0);
}

}  // namespace
