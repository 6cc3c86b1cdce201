/*
 * Checks how the main window arranges, shows, saves and restores its parts. The plain tests pass
 * rectangles, lists and counts straight to the layout functions and need no running program, while
 * the MainFrameTest ones start theApp and look at the real frame. The restart tests start, change
 * something, close the frame, call ExitInstance and start again in the same process. The close has
 * to come before ExitInstance there, since it is the close that writes the band layout and the
 * window placement.
 */
#include "AppTestHome.h"

#include "app/CoolBar.h"
#include "app/KesApp.h"
#include "app/MainFrm.h"
#include "app/ProgressStatusBar.h"

#include "platform/framework/Beep.h"
#include "platform/framework/MenuBuilder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QMenu>

using namespace platform::framework;

namespace {
using MainFrameTest = AppTestHome;

// Drops the break and visible flags, so a layout can be compared by order alone.
std::vector<unsigned> Ids(const std::vector<BandSlot>& layout)
{
    std::vector<unsigned> ids;
    for (const BandSlot& s : layout)
        ids.push_back(s.id);
    return ids;
}

// The default order of the bands. It is not numeric: 27973 comes before 27972.
const std::vector<unsigned> kTableOrder = {27967, 27969, 27970, 27971, 27973, 27972, 27974};
}  // namespace

// The plan keeps the first occurrence of each known id in stored order, drops repeats and unknown
// ids, and then appends the missing bands in table order. For 27974, 27974, 27967 it keeps 27974
// and 27967 and appends 27969, 27970, 27971, 27973 and 27972, which makes seven again.
TEST(BandLayout, DamagedOrPartialLayoutsGiveEveryBandOnce)
{
    struct Case {
        const char* what;
        std::vector<BandSlot> stored;
        std::vector<unsigned> expected;
    };
    const std::vector<Case> cases = {
        {"empty section", std::vector<BandSlot>(7), kTableOrder},
        {"unknown id first: the missing band is appended",
         {{0}, {27969}, {27970}, {27971}, {27973}, {27972}, {27974}},
         {27969, 27970, 27971, 27973, 27972, 27974, 27967}},
        {"a band twice", {{27974}, {27974}, {27967}}, {27974, 27967, 27969, 27970, 27971, 27973, 27972}},
        {"garbage ids", {{1}, {4294967295u}, {27968}}, kTableOrder},
        {"reordered", {{27972}, {27967}, {27974}, {27969}, {27970}, {27971}, {27973}},
         {27972, 27967, 27974, 27969, 27970, 27971, 27973}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ids(PlanBandLayout(c.stored)), c.expected) << c.what;
}

// The width is the pane's 200 pixels times current over total, so 5 of 10 gives 100. A count of 0
// still draws one pixel, while a zero total, a negative count or a count above the total draws
// nothing. In the last case the product is 600,000,000,000, far beyond 32 bits, and the result
// must still be 150.
TEST(ProgressBar, BarWidthIsSafeForAnyCount)
{
    const QRect pane(0, 0, 208, 24);  // 200 pixels wide once shrunk
    struct Case {
        long current, total;
        int width;  // 0: nothing drawn
    };
    const std::vector<Case> cases = {
        {5, 0, 0},      {0, 10, 1},    {5, 10, 100},   {10, 10, 200}, {11, 10, 0},
        {-1, 10, 0},    {3'000'000'000L, 4'000'000'000L, 150},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CProgressStatusBar::BarRect(pane, c.current, c.total).width(), c.width) << c.current << "/" << c.total;
}

TEST(Tiling, CellsGrowAsSquareAsTheRuleGives)
{
    const QRect client(0, 0, 1200, 600);
    // Five windows get three columns and two rows, so a cell is 1200 / 3 = 400 wide and 600 / 2 =
    // 300 high. Cells fill row by row: index 3 starts the second row, and the sixth place stays
    // empty.
    const auto grid = CMainFrame::TileGrid(5, client);
    ASSERT_EQ(grid.size(), 5u);
    EXPECT_EQ(grid[0], QRect(0, 0, 400, 300));
    EXPECT_EQ(grid[2], QRect(800, 0, 400, 300));
    EXPECT_EQ(grid[3], QRect(0, 300, 400, 300));
    // A single window gets no grid at all, so a caller must be ready for an empty list.
    EXPECT_TRUE(CMainFrame::TileGrid(1, client).empty());

    const auto side = CMainFrame::TileSideBySide(3, client);
    ASSERT_EQ(side.size(), 3u);
    EXPECT_EQ(side[2], QRect(800, 0, 400, 600));
    const auto stacked = CMainFrame::TileStacked(2, client);
    ASSERT_EQ(stacked.size(), 2u);
    EXPECT_EQ(stacked[1], QRect(0, 300, 1200, 300));
}

// Only the last extension counts, in any letter case, and there must be a name before it. So
// "c.KES" is a collection, while ".kes", "kes" and "y.kes.jpg" are files to add. Both lists keep
// the dropped order.
TEST(DroppedFiles, CollectionsAreToldFromFilesToAdd)
{
    QStringList collections, files;
    CMainFrame::SplitDroppedFiles({"/a/b.kes", "/a/c.KES", "/p/x.jpg", ".kes", "/p/kes", "/p/y.kes.jpg"}, collections,
                                  files);
    EXPECT_EQ(collections, (QStringList{"/a/b.kes", "/a/c.KES"}));
    EXPECT_EQ(files, (QStringList{"/p/x.jpg", ".kes", "/p/kes", "/p/y.kes.jpg"}));
}

TEST_F(MainFrameTest, ProgressShowsCountsAndMakesTheProgramBusy)
{
    ASSERT_TRUE(theApp.InitInstance());
    CMainFrame* frame = theApp.GetMainFrame();
    CProgressStatusBar* bar = frame->StatusBar();

    frame->SetProgress(3, 10, true, "a.jpg");
    EXPECT_TRUE(theApp.IsBusy());
    EXPECT_EQ(bar->CounterText(), "3 of 10");
    EXPECT_TRUE(bar->Message().isEmpty());
    EXPECT_EQ(bar->ProgressText(), "a.jpg");

    // A total of -1 means that it is unknown: the count stands alone, padded to six characters.
    frame->SetProgress(7, -1, true);
    EXPECT_EQ(bar->CounterText(), "     7");
    // With a current count of -1 as well there is nothing to count, and the counter is blank.
    frame->SetProgress(-1, -1, true);
    EXPECT_TRUE(bar->CounterText().isEmpty());

    // Ending the operation turns the total into a record count and brings the "Ready" message
    // back, which was empty during the operation.
    frame->SetProgress(-1, 10, false);
    EXPECT_FALSE(theApp.IsBusy());
    EXPECT_EQ(bar->CounterText(), "10 records");
    EXPECT_EQ(bar->Message(), "Ready");

    // A drop while an operation runs only beeps.
    frame->SetProgress(0, 10, true);
    const int beeps = BeepCount();
    frame->OnDropFiles({"/nowhere/a.kes"});
    EXPECT_EQ(BeepCount(), beeps + 1);
    frame->SetProgress(-1, 10, false);
    theApp.ExitInstance();
}

TEST_F(MainFrameTest, FirstRunHidesThreeBandsAndTheLayoutSurvivesARestart)
{
    ASSERT_TRUE(theApp.InitInstance());
    CKesCoolBar* bands = theApp.GetMainFrame()->CoolBar();
    for (unsigned id : kTableOrder)
        EXPECT_EQ(bands->IsBandVisible(id), id != 27972 && id != 27969 && id != 27974) << id;

    // Hide all, show all, then hide one through the band menu.
    bands->ShowBand(ID_BAND_HIDE_ALL, 2);
    for (unsigned id : kTableOrder)
        EXPECT_FALSE(bands->IsBandVisible(id));
    EXPECT_TRUE(theApp.GetMainFrame()->RouteCommand(ID_BAND_SHOW_ALL));
    for (unsigned id : kTableOrder)
        EXPECT_TRUE(bands->IsBandVisible(id));
    // The caller owns the menu, so the unique_ptr deletes it.
    std::unique_ptr<QMenu> menu(bands->CreateContextMenu(nullptr));
    ASSERT_TRUE(menu);
    QAction* views = FindCommandAction(menu.get(), 27970);
    ASSERT_NE(views, nullptr);
    EXPECT_TRUE(views->isChecked());
    // The entry is checked because the band is visible; triggering it switches the band off.
    views->trigger();
    EXPECT_FALSE(bands->IsBandVisible(27970));

    theApp.GetMainFrame()->close();
    EXPECT_EQ(StoredText("SafeToOpen", "Safe"), "Yes");
    // The stored keys count positions from 0, so Band2 is the third band in table order, 27970.
    // Band1 is 27969, which the first run hid and "show all" made visible.
    EXPECT_EQ(StoredNumber("Toolbar", "Band2_ID"), 27970);
    EXPECT_EQ(StoredNumber("Toolbar", "Band2_Visible"), 0);
    EXPECT_EQ(StoredNumber("Toolbar", "Band1_Visible"), 1);
    theApp.ExitInstance();

    // The next start restores what was saved, and is no longer a first run.
    ASSERT_TRUE(theApp.InitInstance());
    // Fetched again, because the earlier pointer belonged to the frame of the previous run.
    bands = theApp.GetMainFrame()->CoolBar();
    for (unsigned id : kTableOrder)
        EXPECT_EQ(bands->IsBandVisible(id), id != 27970) << id;
    EXPECT_EQ(Ids(bands->CurrentLayout()), kTableOrder);
    theApp.ExitInstance();
}

TEST_F(MainFrameTest, AStoredOrderWithBreaksIsRestored)
{
    const std::vector<unsigned> order = {27974, 27971, 27967, 27969, 27970, 27973, 27972};
    // The break is stored at position 3 (band 27969) and the hidden flag at position 5 (band
    // 27973). With two different positions, mixed-up flags or flags tied to the table order would
    // show.
    for (int p = 0; p < 7; ++p) {
        StoreNumber("Toolbar", QStringLiteral("Band%1_ID").arg(p), static_cast<int>(order[static_cast<std::size_t>(p)]));
        StoreNumber("Toolbar", QStringLiteral("Band%1_Break").arg(p), p == 3 ? 1 : 0);
        StoreNumber("Toolbar", QStringLiteral("Band%1_Visible").arg(p), p == 5 ? 0 : 1);
    }
    ASSERT_TRUE(theApp.InitInstance());
    const auto layout = theApp.GetMainFrame()->CoolBar()->CurrentLayout();
    EXPECT_EQ(Ids(layout), order);
    for (int p = 0; p < 7; ++p) {
        EXPECT_EQ(layout[static_cast<std::size_t>(p)].brk, p == 3) << p;
        EXPECT_EQ(layout[static_cast<std::size_t>(p)].visible, p != 5) << p;
    }
    theApp.ExitInstance();
}

TEST(Placement, AStoredRectangleIsFittedToTheScreen)
{
    const QRect screen(0, 0, 1280, 800);
    // The minimum grows with the thumbnail size, here 4 * 128 + 32 = 544 by 3 * 128 + 84 = 468.
    // Sizes below 96 count as 96, so 64 gives 416 by 372.
    const QSize minimum = CMainFrame::MinimumTrackingSize(128);
    EXPECT_EQ(minimum, QSize(4 * 128 + 32, 3 * 128 + 84));
    EXPECT_EQ(CMainFrame::MinimumTrackingSize(64), QSize(4 * 96 + 32, 3 * 96 + 84));
    struct Case {
        const char* what;
        QRect stored, expected;
    };
    // A rectangle that is too small keeps its right and bottom edges: 600 + 100 = 700, so the left
    // edge moves to 700 - 544 = 156. One that sticks out is moved without resizing: 1280 - 800 =
    // 480. One larger than the screen is not shrunk but replaced by the default.
    const std::vector<Case> cases = {
        {"inside stays", {100, 100, 800, 600}, {100, 100, 800, 600}},
        {"too small widens left and up", {600, 500, 100, 100}, {600 + 100 - 544, 500 + 100 - 468, 544, 468}},
        {"off the right moves back", {1000, 100, 800, 600}, {480, 100, 800, 600}},
        {"negative moves back", {-300, -50, 800, 600}, {0, 0, 800, 600}},
        {"from a larger screen: the default", {0, 0, 2560, 1440}, {96, 96, 1152, 672}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMainFrame::FitToScreen(c.stored, screen, minimum), c.expected) << c.what;
}

TEST_F(MainFrameTest, ThePlacementIsSavedAtCloseAndRestoredAtTheNextStart)
{
    ASSERT_TRUE(theApp.InitInstance());
    CMainFrame* frame = theApp.GetMainFrame();
    frame->setGeometry(QRect(40, 50, 700, 560));
    // Read back instead of reusing the requested rectangle, so the comparison after the restart is
    // with what the window really got.
    const QRect before = frame->geometry();
    frame->close();
    const QString stored = StoredText("Settings", "WindowPos");
    EXPECT_EQ(stored.split(',').size(), 10) << stored.toStdString();
    theApp.ExitInstance();

    ASSERT_TRUE(theApp.InitInstance());
    EXPECT_EQ(theApp.GetMainFrame()->geometry(), before);
    theApp.ExitInstance();
}

TEST_F(MainFrameTest, AStoredPlacementWithExtremeNumbersStartsOnTheScreen)
{
    // The last four numbers carry the extremes. The difference between the first text's pairs is
    // 4294967295, too large for an int; the second swaps the pairs, and the third has numbers that
    // do not fit into 32 bits at all.
    for (const char* stored : {"0,1,0,0,0,0,-2147483648,-2147483648,2147483647,2147483647",
                               "0,1,0,0,0,0,2147483647,2147483647,-2147483648,-2147483648",
                               "0,1,0,0,0,0,-99999999999,-99999999999,99999999999,99999999999"}) {
        StoreText("Settings", "WindowPos", stored);
        ASSERT_TRUE(theApp.InitInstance()) << stored;
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_TRUE(screen.contains(theApp.GetMainFrame()->geometry())) << stored;
        theApp.ExitInstance();
    }
}

