// The full-image window offscreen: opening a record (zoom, caption, frame), the hints, display
// rotation on top of the record's turn, the tools and their command states, copies to the
// clipboard, movies and sounds with the media bar, files that cannot be shown, and printing.

#include "tests/document/DocumentTestSupport.h"
#include "tests/platform/media/MovieFixture.h"
#include "tests/views/PrintTestSupport.h"
#include "tests/views/SettingsFolderTest.h"

#include "app/KesApp.h"
#include "document/RangeHint.h"
#include "media/DIB.h"
#include "media/MciHelpers.h"
#include "media/MediaBar.h"
#include "views/FullFrame.h"
#include "views/FullView.h"

#include "platform/framework/CommandTarget.h"
#include "platform/framework/DocTemplate.h"
#include "platform/media/Player.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QWindow>

#include <sys/stat.h>

using namespace kes::test;
using platform::framework::CmdUI;
using platform::framework::DocTemplate;
using platform::framework::ExecuteCommand;
using platform::framework::PrintInfo;
using platform::framework::UpdateCommand;

namespace {

// 60 x 30: left third red, middle green, right third blue.
QImage ThreeBands()
{
    QImage image(60, 30, QImage::Format_RGB32);
    QPainter p(&image);
    // The three fills cover all 60 x 30 pixels. A new QImage holds undefined pixels, so a gap
    // between the bands would make the colour checks depend on chance.
    p.fillRect(0, 0, 20, 30, Qt::red);
    p.fillRect(20, 0, 20, 30, Qt::green);
    p.fillRect(40, 0, 20, 30, Qt::blue);
    return image;
}

// Gives each test a full-image window without the program's main window: a document template in
// theApp and a fixed main window size. A test first calls MakeCollection, then OpenAt, and from
// there drives the view by commands, by events or by hints sent through the document.
class FullViewTest : public SettingsFolderTest {
protected:
    // The base class goes first, and what is set here afterwards goes into theApp and a static of
    // CFullView. Both outlive the test, so TearDown has to undo the template pointer and the size
    // function.
    void SetUp() override
    {
        SettingsFolderTest::SetUp();
        theApp.m_bDarkBackground = false;
        theApp.SetColors();
        theApp.LoadSharedResources();
        // theApp gets only a plain pointer to the template; the fixture keeps the ownership.
        m_template = std::make_unique<DocTemplate>(
            FULL_TEMPLATE_ID, [] { return new CKesDoc; }, [] { return new CFullFrame; }, [] { return new CFullView; });
        theApp.m_pFullTemplate = m_template.get();
        // Stands in for the main window's client area, on which the opening zoom depends. With
        // 1024 x 768 a 4000 x 3000 picture opens at 1/5, and another size here would change the
        // expected zooms.
        CFullView::s_mainClientSize = [] { return QSize(1024, 768); };
    }
    // Runs before the fixture's members are destroyed, so theApp lets go of the template while it
    // still exists. The size function is emptied because it is static and would reach into later
    // tests.
    void TearDown() override
    {
        theApp.m_pFullTemplate = nullptr;
        CFullView::s_mainClientSize = {};
        SettingsFolderTest::TearDown();
    }
    // Saves the image in the test's temporary folder and returns its full path. The check is an
    // EXPECT because an ASSERT returns without a value and cannot stand in a function that returns
    // one.
    QString Picture(const QString& name, const QImage& image)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // True only if the collection opened and every file was added. The tests then name records by
    // list position, so a file left out would shift the positions they count on.
    bool MakeCollection(const QStringList& files)
    {
        m_doc = Open(CreateCollection(Engine::SQLite));
        return m_doc && m_doc->AddFileList(files, false, false, false, 0) == files.size();
    }
    // The window of the record at a list position, opened as command 27782 opens it.
    CFullView* OpenAt(int position)
    {
        // The window is not handed back by OpenRecord, so it is looked up by record ID among the
        // open full views. That finds a new window as well as one that was already open or was
        // reused for this record.
        m_doc->OpenRecord(position);
        Settle();
        const std::int32_t id = m_doc->m_mainSet.GetIDAt(position);
        for (QWidget* w : theApp.m_fullViews)
            if (auto* view = dynamic_cast<CFullView*>(w); view && view->GetRecordID() == id)
                return view;
        // No window shows the record. Callers assert on the result before they use it.
        return nullptr;
    }
    static void Settle()
    {
        // Handling one event can post others, as closing and resizing do, so a single pass may
        // leave work behind. The fixed count also ends the wait when events keep coming.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Changes the row by plain SQL, as another user of the database would, and rereads the record
    // set. No hint is sent, so open windows learn of the change only when the test notifies them.
    // The assignments go into the statement as they are, so text values need their own quotes.
    void SetFields(std::int32_t id, const QString& assignments)
    {
        Exec(m_doc, QStringLiteral("UPDATE KesData SET %1 WHERE ID = %2").arg(assignments).arg(id));
        ASSERT_TRUE(m_doc->m_mainSet.Requery());
    }
    // The button is the one that changed, while held is the state after the event: a release
    // passes NoButton as held, and a move passes NoButton as button with the left one held.
    // sendEvent delivers at once, so the result can be checked on the next line.
    static void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    // For a press of Shift or Ctrl the caller passes the matching modifier too, and for its
    // release none, as the real keyboard events of these tests' keys would carry them.
    static void Key(QWidget* w, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent e(type, key, modifiers);
        QCoreApplication::sendEvent(w, &e);
    }
    static QColor At(const QImage& grab, QPoint p) { return grab.pixelColor(p); }

    std::unique_ptr<DocTemplate> m_template;
    // Null until MakeCollection has run. OpenAt and SetFields use it without a check, so they must
    // come after it.
    CKesDoc* m_doc = nullptr;
};

// Follows one large and one small picture from opening to caption and window size, and checks that
// opening the same record twice does not add a second window.
TEST_F(FullViewTest, OpeningFitsTheZoomAndTheFrameAndShowsTheCaption)
{
    ASSERT_TRUE(MakeCollection({Picture(QStringLiteral("big.png"), QImage(4000, 3000, QImage::Format_RGB32)),
                                Picture(QStringLiteral("small.png"), ThreeBands())}));
    CFullView* big = OpenAt(0);
    ASSERT_TRUE(big);
    CFullFrame* frame = big->GetFullFrame();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isVisible());
    // 1/4 would give 1000 x 750 and leave only 24 and 18 pixels of the 1024 x 768 area, less than
    // the 50 to spare that the opening zoom wants. 1/5 gives 800 x 600.
    EXPECT_EQ(big->m_zoom, (fullview::Zoom{1, 5}));
    EXPECT_EQ(big->ImageSize(), QSize(4000, 3000));
    EXPECT_TRUE(frame->windowTitle().startsWith(QStringLiteral("Source File:  "))) << frame->windowTitle().toStdString();
    EXPECT_TRUE(frame->windowTitle().endsWith(QStringLiteral(" 1:5"))) << frame->windowTitle().toStdString();
    // The frame is fitted one pixel taller than the image, so that no scroll bar shows.
    EXPECT_EQ(big->GetClientRect().size(), QSize(800, 601));

    // Zooming rebuilds the caption; command 27782 finds the open window again.
    big->ZoomStep(true);
    EXPECT_TRUE(frame->windowTitle().endsWith(QStringLiteral(" 1:4")));
    // The count is taken before the record is opened again. The same pointer and an unchanged
    // count together show that the window was found and not replaced.
    const int frames = int(theApp.m_fullViews.size());
    EXPECT_EQ(OpenAt(0), big);
    EXPECT_EQ(int(theApp.m_fullViews.size()), frames);

    CFullView* small = OpenAt(1);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->m_zoom, (fullview::Zoom{1, 1}));
    EXPECT_EQ(small->GetClientRect().size(), QSize(60, 31));
}

// The caption is built from two settings, the full-path flag and the chosen caption column, where
// column -1 means that none is chosen. Without a column the document's title is used, whatever the
// flag says.
TEST_F(FullViewTest, CaptionShowsTheCaptionFieldAndWithFullPathNameTheLocation)
{
    const QString file = Picture(QStringLiteral("bands.png"), ThreeBands());
    ASSERT_TRUE(MakeCollection({file}));
    CKesSet& set = m_doc->m_mainSet;
    const std::int32_t id = set.GetIDAt(0);
    QString location, volume;
    ASSERT_TRUE(set.ReadPath(id, location, volume));
    // Ends in a space of its own, so that a field's text can follow directly. When nothing
    // follows, the caption has two spaces before the zoom.
    const QString where = QStringLiteral("[") + volume + QStringLiteral("] ") + location + QStringLiteral(" ");
    const int fileName = set.FindColumn(QStringLiteral("FileName")), fileType = set.FindColumn(QStringLiteral("FileType"));
    // GetFieldText reads the current record, so the set has to stand on this one first.
    ASSERT_TRUE(set.MoveToID(id));
    const QString type = set.GetFieldText(fileType);
    struct {
        bool fullPath;
        int field;
        QString expected;
    } cases[] = {
        {false, -1, m_doc->GetTitle()},
        {false, fileName, QStringLiteral("bands.png")},
        {true, fileName, where},          // the name is in the location already
        {true, fileType, where + type},
        {true, -1, m_doc->GetTitle()},
    };
    for (const auto& c : cases) {
        // Both settings are in place before the window opens, since the caption is made on
        // opening.
        theApp.m_bFullPathName = c.fullPath;
        set.m_nThumbLabelColumn = c.field;
        CFullView* view = OpenAt(0);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->GetFullFrame()->windowTitle(), QStringLiteral("Source File:  ") + c.expected + QStringLiteral(" 1:1"))
            << c.fullPath << " " << c.field;
        // A window left open would be found again by the next OpenAt, and the next row would not
        // test a fresh opening.
        view->GetFullFrame()->close();
        Settle();
    }
    // The flag lives in theApp and not in the fixture, so it is put back by hand.
    theApp.m_bFullPathName = false;
}

// Takes a frame through minimising and restoring inside an MDI area, and checks the small picture
// painted for it and the tool that is active afterwards.
TEST_F(FullViewTest, MinimisedFrameShowsTheMiniatureAndRestoringPicksTheZoomTools)
{
    ASSERT_TRUE(MakeCollection({Picture(QStringLiteral("bands.png"), ThreeBands())}));
    CFullView* view = OpenAt(0);
    ASSERT_TRUE(view);
    CFullFrame* frame = view->GetFullFrame();
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    area.addSubWindow(frame);
    frame->show();
    Settle();
    frame->showMinimized();
    Settle();
    ASSERT_TRUE(frame->isMinimized());
    const QImage miniature = view->MakeMiniature().toImage();
    EXPECT_EQ(miniature.size(), QSize(36, 36));
    // 60 x 30 shrinks by 3/4 to 33 x 16, centred on grey: red at the left, blue at the right.
    EXPECT_TRUE(Near(miniature.pixelColor(5, 18), Qt::red)) << miniature.pixelColor(5, 18).name().toStdString();
    // Two steps of 3/4, each rounded down, give 45 x 22 and then 33 x 16. Centred in 36 x 36 that
    // starts at about (1, 10), so row 18 crosses the bands, with blue from about x = 23, while
    // (18, 2) lies above the picture.
    EXPECT_TRUE(Near(miniature.pixelColor(30, 18), Qt::blue));
    EXPECT_TRUE(Near(miniature.pixelColor(18, 2), QColor(0x7F, 0x7F, 0x7F)));
    EXPECT_FALSE(frame->windowIcon().pixmap(36, 36).isNull());
    frame->showNormal();
    Settle();
    // A window that has just been opened has the zoom-in tool, so this value shows that the tool
    // changed on the way.
    EXPECT_EQ(view->m_nTool, IDC_TOOL_ZOOM_OUT);
    // Takes the frame out of the area before the area, a local object, is destroyed. A widget
    // deletes its children, and the frame would go with it.
    area.removeSubWindow(frame);
}

// The width and height fields decide the opening zoom before the picture's own size counts. Here
// they are too large, zero or negative for a 60 x 30 file; the window must still open at a bounded
// size and end up with the file's size.
TEST_F(FullViewTest, SizesFromTheFieldsNeitherHangNorBreakTheWindow)
{
    ASSERT_TRUE(MakeCollection({Picture(QStringLiteral("bands.png"), ThreeBands())}));
    const std::int32_t id = m_doc->m_mainSet.GetIDAt(0);
    struct {
        const char* fields;
        fullview::Zoom zoom;
    } cases[] = {
        {"ImageWidth = 10000, ImageHeight = 7500", {1, 8}},   // still too big at 1/8
        {"ImageWidth = 2147483647, ImageHeight = 2147483647", {1, 8}},
        {"ImageWidth = 0, ImageHeight = 0", {1, 1}},          // read from the file
        {"ImageWidth = -5, ImageHeight = 40", {1, 1}},
    };
    for (const auto& c : cases) {
        // The fields are changed while no window is open, so that OpenAt works out its zoom from
        // them.
        SetFields(id, QString::fromLatin1(c.fields));
        CFullView* view = OpenAt(0);
        ASSERT_TRUE(view) << c.fields;
        EXPECT_EQ(view->m_zoom, c.zoom) << c.fields;
        EXPECT_TRUE(view->GetFullFrame()->isVisible()) << c.fields;
        EXPECT_TRUE(view->IsImageShown()) << c.fields;
        // 10000 at 1/8 is still 1250 wide, so a frame sized from the fields alone would fail here.
        // The limit leaves some room above the main window's 1024.
        EXPECT_LE(view->GetFullFrame()->width(), 1100) << c.fields;
        // Renders the view, so the painting code runs with these fields too before the size is
        // compared.
        view->grab();
        EXPECT_EQ(view->ImageSize(), QSize(60, 30)) << c.fields;
        view->GetFullFrame()->close();
        Settle();
    }
}

// Sends the document's hints one after another to the same window and tells by its state whether
// it stayed, reloaded or closed. The steps build on each other: the database, the open window and
// the list positions carry over from one to the next.
TEST_F(FullViewTest, HintsCloseReloadOrLeaveTheWindow)
{
    ASSERT_TRUE(MakeCollection({Picture(QStringLiteral("a.png"), ThreeBands()), Picture(QStringLiteral("b.png"), ThreeBands())}));
    // IDs are taken before anything is deleted, because positions move up afterwards while IDs do
    // not.
    const std::int32_t first = m_doc->m_mainSet.GetIDAt(0), second = m_doc->m_mainSet.GetIDAt(1);
    CFullView* view = OpenAt(0);
    ASSERT_TRUE(view);
    // A reload starts again at rotation 0.
    const auto turned = [&] { return view->m_nDisplayRotation == 90; };
    // Turns the display by 90 degrees, the first step after ID_FULL_ROTATE_0. From here on a
    // rotation of 90 means that the file has not been loaded again.
    ExecuteCommand(*view, ID_FULL_ROTATE_0 + 1);
    ASSERT_TRUE(turned());

    // Another user's change of something else: the window stays as it is.
    SetFields(first, QStringLiteral("FileType = 'XYZ'"));
    CRangeHint changed(HINT_DATABASE_CHANGED, HINT_ALL, HINT_ALL);
    m_doc->NotifyViews(nullptr, 0, &changed);
    EXPECT_TRUE(turned());
    // A hint about another record does nothing either.
    CRangeHint other(HINT_RECORD_CHANGED, second, second);
    m_doc->NotifyViews(nullptr, 0, &other);
    EXPECT_TRUE(turned());
    // A new RecModTime: the file is loaded again.
    SetFields(first, QStringLiteral("RecModTime = {ts '2031-02-03 04:05:06'}"));
    // The same hint as before, which left the window alone after the FileType change. What differs
    // now is the record's time stamp, and that is what brings the reload.
    m_doc->NotifyViews(nullptr, 0, &changed);
    EXPECT_FALSE(turned());
    EXPECT_TRUE(view->IsImageShown());

    // The record deleted by another user, then by this one.
    QPointer<CFullView> watched(view);
    // QPointer turns null when the view is destroyed, so the closing can be checked without
    // touching the dead object. The row is deleted by SQL and the set reread, so the general hint
    // finds the record gone.
    Exec(m_doc, QStringLiteral("DELETE FROM KesData WHERE ID = %1").arg(first));
    ASSERT_TRUE(m_doc->m_mainSet.Requery());
    m_doc->NotifyViews(nullptr, 0, &changed);
    Settle();
    EXPECT_TRUE(watched.isNull());
    CFullView* next = OpenAt(0);
    ASSERT_TRUE(next);
    // With the first record gone, position 0 is the second one.
    ASSERT_EQ(next->GetRecordID(), second);
    // With "MultiRecords" off another record reuses the window.
    Picture(QStringLiteral("c.png"), QImage(70, 20, QImage::Format_RGB32));
    ASSERT_EQ(m_doc->AddFileList({m_dir.filePath(QStringLiteral("c.png"))}, false, false, false, 0), 1);
    theApp.m_bMultiRecords = false;
    // The same view object now shows the record at position 1, the file just added. The different
    // picture size proves that the new file was loaded and not only the ID changed.
    EXPECT_EQ(OpenAt(1), next);
    EXPECT_EQ(next->GetRecordID(), m_doc->m_mainSet.GetIDAt(1));
    EXPECT_EQ(next->ImageSize(), QSize(70, 20));
    next->OnUpdate(nullptr, 0, &changed);   // its own stamp was read with it: no reload
    EXPECT_EQ(next->ImageSize(), QSize(70, 20));
    theApp.m_bMultiRecords = true;
    // Brings the window back to the second record, so that the deletion hint below names the
    // record it shows.
    CRangeHint back(HINT_SHOW_RECORD, second, second);
    m_doc->NotifyViews(nullptr, 0, &back);
    ASSERT_EQ(next->GetRecordID(), second);
    watched = next;
    // The row is still in the database here: the hint alone has to close the window, without a
    // look at the record set.
    CRangeHint deleted(HINT_RECORD_DELETED, second, second);
    m_doc->NotifyViews(nullptr, 0, &deleted);
    Settle();
    EXPECT_TRUE(watched.isNull());
}

// The record's stored turn and the display rotation add up. The row {90, 90} shows it: together
// they make 180 degrees, so the size is 60 x 30 again and red is on the right. If one replaced the
// other, the picture would be 30 x 60.
TEST_F(FullViewTest, DisplayRotationTurnsThePictureOnceOnTopOfTheRecordsTurn)
{
    ASSERT_TRUE(MakeCollection({Picture(QStringLiteral("bands.png"), ThreeBands())}));
    const std::int32_t id = m_doc->m_mainSet.GetIDAt(0);
    // Where red and blue end up: the left band's side after each turn.
    struct {
        int record, display;
        QSize size;
        const char* redSide;
    } cases[] = {
        {0, 0, {60, 30}, "left"},   {0, 90, {30, 60}, "top"},  {0, 180, {60, 30}, "right"},
        {0, 270, {30, 60}, "bottom"}, {90, 90, {60, 30}, "right"}, {90, 0, {30, 60}, "top"},
    };
    for (const auto& c : cases) {
        // Stored before the window opens, so the view starts with the record's turn.
        ASSERT_TRUE(m_doc->m_mainSet.SetRotation(id, c.record));
        CFullView* view = OpenAt(0);
        ASSERT_TRUE(view);
        // 0, 90, 180 and 270 become offsets 0 to 3 from the first rotation command.
        ExecuteCommand(*view, ID_FULL_ROTATE_0 + c.display / 90);
        ExecuteCommand(*view, ID_FULL_SIZE_TO_IMAGE);
        Settle();
        const QImage grab = view->grab().toImage();
        const std::string name = std::to_string(c.record) + "+" + std::to_string(c.display);
        ASSERT_EQ(view->ImageSize(), c.size) << name;
        // The four probes lie three pixels in from each side, halfway along it. For 60 x 30 the
        // left one is (3, 15) and the right one (56, 15), both counted from the picture's origin
        // in the window.
        const QPoint o = view->ImageOrigin();
        const int w = c.size.width(), h = c.size.height();
        const QPoint left = o + QPoint(3, h / 2), right = o + QPoint(w - 4, h / 2), top = o + QPoint(w / 2, 3),
                     bottom = o + QPoint(w / 2, h - 4);
        const std::string side = c.redSide;
        const QPoint red = side == "left" ? left : side == "right" ? right : side == "top" ? top : bottom;
        // Blue is expected opposite red. Checking both tells a turn from a picture that is merely
        // filled with one colour.
        const QPoint blue = side == "left" ? right : side == "right" ? left : side == "top" ? bottom : top;
        EXPECT_TRUE(Near(At(grab, red), Qt::red)) << name << " " << At(grab, red).name().toStdString();
        EXPECT_TRUE(Near(At(grab, blue), Qt::blue)) << name << " " << At(grab, blue).name().toStdString();
        // The radio group shows the display rotation.
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(UpdateCommand(*view, ID_FULL_ROTATE_0 + r).m_nCheck, r * 90 == c.display ? 1 : 0) << name;
        view->GetFullFrame()->close();
        Settle();
    }
}

// One long session in a single window: the tool, the zoom, the scroll position and the selection
// left by one step are the start of the next, so steps cannot be moved or removed alone.
TEST_F(FullViewTest, ToolsZoomPanSelectAndSwitchWithTheKeysAndTheRightButton)
{
    ASSERT_TRUE(MakeCollection({Picture(QStringLiteral("bands.png"), ThreeBands())}));
    CFullView* view = OpenAt(0);
    ASSERT_TRUE(view);
    const QCursor& zoomOut = theApp.GetSharedCursor(IDC_TOOL_ZOOM_OUT);
    // Compares the cursors by their pictures.
    const auto cursorIs = [&](const QCursor& c) { return view->cursor().pixmap().toImage() == c.pixmap().toImage(); };
    struct State {
        unsigned id;
        bool enabled;
        int checked;
    };
    // Asks for each command's state as a menu or toolbar would. A checked value of -1 means that
    // the check mark does not matter for that command.
    const auto expectStates = [&](std::initializer_list<State> states, const char* when) {
        for (const State& s : states) {
            const CmdUI ui = UpdateCommand(*view, s.id);
            EXPECT_EQ(ui.m_bEnabled, s.enabled) << when << " " << s.id;
            if (s.checked >= 0)
                EXPECT_EQ(ui.m_nCheck, s.checked) << when << " " << s.id;
        }
    };
    // The 60 x 30 picture fits the 60 x 31 client area, so there is nothing to pan and that tool
    // is disabled. Zoom in is the tool a window starts with.
    expectStates({{ID_FULL_ZOOM_IN_TOOL, true, 1}, {ID_FULL_ZOOM_OUT_TOOL, true, 0}, {ID_FULL_PAN_TOOL, false, 0},
                  {ID_FULL_SELECT_TOOL, true, 0}, {ID_EDIT_COPY, true, -1}, {ID_EDIT_PASTE, false, -1},
                  {ID_FULL_FIT_TO_WINDOW, true, -1}, {ID_FULL_FIT_AND_SIZE, true, -1}, {ID_FULL_SIZE_TO_IMAGE, true, -1},
                  {platform::framework::ID_FILE_PRINT, true, -1}},
                 "opened");

    // Shift over an image that fits: no pan tool. Ctrl: the other zoom tool while held.
    Key(view, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(view->m_nTool, IDC_TOOL_ZOOM_IN);
    Key(view, QEvent::KeyRelease, Qt::Key_Shift);
    // Ctrl swaps the tool only while it is held, so the release has to bring the zoom-in tool
    // back.
    Key(view, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(view->m_nTool, IDC_TOOL_ZOOM_OUT);
    Key(view, QEvent::KeyRelease, Qt::Key_Control);
    EXPECT_EQ(view->m_nTool, IDC_TOOL_ZOOM_IN);

    // A left click zooms in, the right button out, showing the zoom-out cursor while held.
    Mouse(view, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
    Mouse(view, QEvent::MouseButtonRelease, QPoint(10, 10), Qt::LeftButton, Qt::NoButton);
    // One step up the ladder from 1/1 is 4/3. The right button's press then takes the step back at
    // once, without waiting for the release.
    EXPECT_EQ(view->m_zoom, (fullview::Zoom{4, 3}));
    Mouse(view, QEvent::MouseButtonPress, QPoint(10, 10), Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(view->m_zoom, (fullview::Zoom{1, 1}));
    EXPECT_TRUE(cursorIs(zoomOut));
    Mouse(view, QEvent::MouseButtonRelease, QPoint(10, 10), Qt::RightButton, Qt::NoButton);
    EXPECT_FALSE(view->m_bRightButton);
    EXPECT_TRUE(cursorIs(theApp.GetSharedCursor(IDC_TOOL_ZOOM_IN)));
    // Keypad plus and minus; the plain minus key is no zoom.
    Key(view, QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier);
    Key(view, QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier);
    // Two steps, 1/1 to 4/3 and on to 2/1. The keypad modifier makes the difference: the minus key
    // below comes without it and changes nothing.
    EXPECT_EQ(view->m_zoom, (fullview::Zoom{2, 1}));
    Key(view, QEvent::KeyPress, Qt::Key_Minus);
    EXPECT_EQ(view->m_zoom, (fullview::Zoom{2, 1}));

    // Larger than the window now: pan is offered, and Shift takes it while held.
    ExecuteCommand(*view, ID_FULL_SIZE_TO_IMAGE);
    // At 2/1 the picture is 120 x 60, larger than the 70 x 40 client area asked for here.
    // FrameSizeFor adds the frame's borders to that size.
    view->GetFullFrame()->resize(view->FrameSizeFor(QSize(70, 40)));
    Settle();
    expectStates({{ID_FULL_PAN_TOOL, true, 0}}, "zoomed in");
    Key(view, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(view->m_nTool, IDC_TOOL_PAN);
    Key(view, QEvent::KeyRelease, Qt::Key_Shift);
    EXPECT_EQ(view->m_nTool, IDC_TOOL_ZOOM_IN);
    ExecuteCommand(*view, ID_FULL_PAN_TOOL);
    Mouse(view, QEvent::MouseButtonPress, QPoint(30, 20), Qt::LeftButton, Qt::LeftButton);
    Mouse(view, QEvent::MouseMove, QPoint(10, 15), Qt::NoButton, Qt::LeftButton);
    Mouse(view, QEvent::MouseButtonRelease, QPoint(10, 15), Qt::LeftButton, Qt::NoButton);
    // The mouse went from (30, 20) to (10, 15), that is 20 left and 5 up, and the scroll position
    // moves by as much the other way, as if the picture were held by the hand.
    EXPECT_EQ(view->GetScrollPosition(), QPoint(20, 5));

    // The select tool works for one drag and then gives the pan tool back.
    ExecuteCommand(*view, ID_FULL_SELECT_TOOL);
    expectStates({{ID_FULL_SELECT_TOOL, true, 1}, {ID_FULL_PAN_TOOL, true, 0}}, "selecting");
    Mouse(view, QEvent::MouseButtonPress, QPoint(40, 30), Qt::LeftButton, Qt::LeftButton);
    Mouse(view, QEvent::MouseMove, QPoint(0, 0), Qt::NoButton, Qt::LeftButton);
    Mouse(view, QEvent::MouseButtonRelease, QPoint(0, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(view->m_nTool, IDC_TOOL_PAN);
    // The press at (40, 30) is (60, 35) with the scroll position, and halved (30, 17); the release
    // at (0, 0) gives (10, 2). With both corners included that is 21 x 16.
    EXPECT_EQ(view->m_rcSelection, QRect(10, 2, 21, 16));   // (20, 5) + client, halved, both corners in
    // The right button while selecting drops the tool and the selection.
    ExecuteCommand(*view, ID_FULL_SELECT_TOOL);
    Mouse(view, QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(view->m_nTool, IDC_TOOL_PAN);
    // The selection from the drag before is gone too, not just the one that was about to start.
    EXPECT_TRUE(view->m_rcSelection.isEmpty());

    // Fitting never shrinks a side below 101 pixels (120 x 60 here); 8/1 disables zoom in.
    ExecuteCommand(*view, ID_FULL_FIT_TO_WINDOW);
    EXPECT_EQ(view->m_zoom, (fullview::Zoom{2, 1}));
    // From 2/1 the ladder runs 3/1, 4/1 and so on to 8/1, so the loop ends after six steps.
    while (view->m_zoom.num < 8)
        view->ZoomStep(true);
    expectStates({{ID_FULL_ZOOM_IN_TOOL, false, 0}, {ID_FULL_ZOOM_OUT_TOOL, true, 0}}, "at 8/1");
}

// The picture first has a margin around it and then, after one step, is larger than the window.
// The point under the mouse has to stay put although the origin moves from (20, 20) to the corner
// and scrolling begins.
TEST_F(FullViewTest, ZoomingAboutAPointKeepsItAlsoFromAnImageSmallerThanTheWindow)
{
    ASSERT_TRUE(MakeCollection({Picture(QStringLiteral("square.png"), QImage(360, 360, QImage::Format_RGB32))}));
    CFullView* view = OpenAt(0);
    ASSERT_TRUE(view);
    view->GetFullFrame()->resize(view->FrameSizeFor(QSize(400, 400)));
    Settle();
    ASSERT_EQ(view->ImageOrigin(), QPoint(20, 20));
    view->ZoomAt(300, 300, true);
    ASSERT_EQ(view->m_zoom, (fullview::Zoom{4, 3}));
    const QPoint under = fullview::ClientToImage(QPoint(300, 300), view->ImageOrigin(), view->GetScrollPosition(), view->m_zoom);
    // Client 300 less the margin of 20 is image pixel 280. At 4/3 it lies at 373, so the view
    // scrolls by about 73, and (300 + 73) * 3/4 rounds down to 279. The tolerance of 1 covers that
    // rounding.
    EXPECT_NEAR(under.x(), 280, 1);
    EXPECT_NEAR(under.y(), 280, 1);
}

TEST_F(FullViewTest, CopiesTheWholeImageOrTheSelectionToTheClipboard)
{
    ASSERT_TRUE(MakeCollection({Picture(QStringLiteral("bands.png"), ThreeBands())}));
    CFullView* view = OpenAt(0);
    ASSERT_TRUE(view);
    const QPoint o = view->ImageOrigin();
    // Clears the clipboard before each copy, so that the picture of an earlier copy cannot pass
    // for the new one.
    const auto copied = [&] {
        QGuiApplication::clipboard()->clear();
        EXPECT_TRUE(view->CopySelection());
        return QGuiApplication::clipboard()->image().size();
    };
    EXPECT_EQ(copied(), QSize(60, 30));
    // A selection dragged up and to the left, and one reaching past the image.
    ExecuteCommand(*view, ID_FULL_SELECT_TOOL);
    Mouse(view, QEvent::MouseButtonPress, o + QPoint(29, 19), Qt::LeftButton, Qt::LeftButton);
    Mouse(view, QEvent::MouseMove, o + QPoint(10, 5), Qt::NoButton, Qt::LeftButton);
    Mouse(view, QEvent::MouseButtonRelease, o + QPoint(10, 5), Qt::LeftButton, Qt::NoButton);
    // From (29, 19) to (10, 5) with both corners included: 20 wide and 15 high, whichever way the
    // mouse was dragged.
    EXPECT_EQ(copied(), QSize(20, 15));
    // The outline is painted inverted over the picture (red turns cyan); inside it stays red.
    const QImage grab = view->grab().toImage();
    EXPECT_EQ(grab.pixelColor(o + QPoint(10, 12)), QColor(Qt::cyan));
    EXPECT_TRUE(Near(grab.pixelColor(o + QPoint(14, 12)), Qt::red));
    view->SetSelection(fullview::SelectionRect(QPoint(50, 20), QPoint(500, 500), view->ImageSize()));
    // Columns 50 to 59 and rows 20 to 29 are what is left after the cut to 60 x 30.
    EXPECT_EQ(copied(), QSize(10, 10));
    // Turned, the copy is of the turned picture.
    ExecuteCommand(*view, ID_FULL_ROTATE_0 + 1);
    // The full turned size: the selection made before the turn no longer limits the copy.
    EXPECT_EQ(copied(), QSize(30, 60));
    EXPECT_TRUE(Near(QGuiApplication::clipboard()->image().pixelColor(15, 2), Qt::red));
}

// A movie and a sound each get the media bar and a player, which is looked up by the file's path.
// The test watches that player directly while it works the window with the mouse.
TEST_F(FullViewTest, MoviesAndSoundsPlayWithTheMediaBar)
{
    const QString movie = m_dir.filePath(QStringLiteral("clip.avi")), sound = m_dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(WriteStandardMovie(movie));
    ASSERT_TRUE(WriteTestWav(sound, 600));
    ASSERT_TRUE(MakeCollection({movie, sound}));
    const int bar = CMediaBar::GetBarHeight();

    CFullView* view = OpenAt(0);
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->m_bMovieMode);
    ASSERT_FALSE(view->m_bFailed) << view->m_strMessage.toStdString();
    EXPECT_TRUE(view->m_pMediaBar->isVisible());
    // The film is 160 x 120, and the bar's height is added below it.
    EXPECT_EQ(view->GetTotalSize(), QSize(160, 120 + bar));
    for (unsigned id : {ID_FULL_FIT_TO_WINDOW, ID_FULL_ROTATE_0, ID_EDIT_COPY, ID_FULL_SELECT_TOOL})
        EXPECT_FALSE(UpdateCommand(*view, id).m_bEnabled) << id;
    platform::media::Player* player = MciDevice(view->m_strPath);
    ASSERT_TRUE(player);
    Mouse(view, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(player->Mode(), platform::media::PlayMode::Playing);
    QElapsedTimer t;
    t.start();
    // Events have to be handled while the movie plays, or its end might never be noticed. After
    // ten seconds the loop gives up, and the check for Stopped fails instead of the test hanging.
    while (player->Mode() == platform::media::PlayMode::Playing && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(player->Mode(), platform::media::PlayMode::Stopped);
    // Copied first, because the view and its path are gone once the frame is closed.
    const QString moviePath = view->m_strPath;
    view->GetFullFrame()->close();
    Settle();
    EXPECT_FALSE(MciDevice(moviePath));   // closed with its window

    view = OpenAt(1);
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->m_bSoundMode);
    ASSERT_FALSE(view->m_bFailed) << view->m_strMessage.toStdString();
    EXPECT_TRUE(view->m_pMediaBar->isVisible());
    Mouse(view, QEvent::MouseButtonPress, QPoint(5, 2), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(MciDevice(view->m_strPath)->Mode(), platform::media::PlayMode::Playing);
}

// The collection is made from good files, so the records keep their types. Afterwards their stored
// paths are pointed at files that cannot be shown, or removed, and each window must still open and
// give its reason.
TEST_F(FullViewTest, FilesThatCannotBeShownFailAtOnceWithTheirReason)
{
    const QString movie = m_dir.filePath(QStringLiteral("clip.avi"));
    ASSERT_TRUE(WriteStandardMovie(movie));
    ASSERT_TRUE(MakeCollection({movie, Picture(QStringLiteral("bands.png"), ThreeBands())}));
    const std::int32_t movieId = m_doc->m_mainSet.GetIDAt(0), imageId = m_doc->m_mainSet.GetIDAt(1);

    // A broken movie: 400 x 300 and the player's reason.
    const QString broken = m_dir.filePath(QStringLiteral("broken.avi"));
    {
        // The block closes the file, which writes the bytes out before the player opens it.
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("these bytes are no movie");
    }
    ASSERT_TRUE(m_doc->m_mainSet.WritePath(movieId, broken));
    CFullView* view = OpenAt(0);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->m_bFailed);
    EXPECT_EQ(view->GetTotalSize(), QSize(400, 300));
    EXPECT_EQ(view->GetClientRect().size(), QSize(400, 300));
    EXPECT_TRUE(view->m_strMessage.contains(QStringLiteral("broken.avi"))) << view->m_strMessage.toStdString();
    EXPECT_FALSE(view->m_pMediaBar->isVisible());
    EXPECT_TRUE(view->GetFullFrame()->isVisible());

    // A pipe where the picture was: no read that waits for a writer.
    const QString fifo = m_dir.filePath(QStringLiteral("pipe.png"));
    // Opening a pipe for reading normally waits until something opens it for writing, and nothing
    // does here. If the load waited, OpenAt would not return.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(m_doc->m_mainSet.WritePath(imageId, fifo));
    QElapsedTimer t;
    t.start();
    view = OpenAt(1);
    ASSERT_TRUE(view);
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_TRUE(view->m_bFailed);
    EXPECT_TRUE(view->GetFullFrame()->isVisible());
    const CmdUI copy = UpdateCommand(*view, ID_EDIT_COPY);
    EXPECT_FALSE(copy.m_bEnabled);
    EXPECT_FALSE(UpdateCommand(*view, ID_FULL_ROTATE_0).m_bEnabled);
    // The missing picture and the message, in red, at the top.
    const QImage grab = view->grab().toImage();
    bool red = false;
    // Looks for one pixel of pure red in the top 20 rows. Smoothed letters have blended edges, so
    // one exact hit is enough and the position of the text does not matter.
    for (int y = 0; y < 20 && !red; ++y)
        for (int x = 0; x < grab.width() && !red; ++x)
            red = grab.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_TRUE(red);

    // A record without a stored location says so.
    Exec(m_doc, QStringLiteral("DELETE FROM KesPath WHERE ID = %1").arg(imageId));
    CRangeHint hint(HINT_RECORD_CHANGED, imageId, imageId);
    // Only the location was deleted, so the record still exists and the window stays open. The
    // hint makes the view look the location up again.
    m_doc->NotifyViews(nullptr, 0, &hint);
    EXPECT_TRUE(view->m_bFailed);
    EXPECT_EQ(view->m_strMessage, LoadKesString(IDS_NO_RECORD_LOCATION));
}

// Prints to a PDF and then measures the picture on the rendered page, so the printer's zoom factor
// is checked by its effect on paper.
TEST_F(FullViewTest, AnImagePrintsOnOnePage)
{
    ASSERT_TRUE(MakeCollection({Picture(QStringLiteral("bands.png"), ThreeBands())}));
    CFullView* view = OpenAt(0);
    ASSERT_TRUE(view);
    const QString pdf = m_dir.filePath(QStringLiteral("image.pdf"));
    auto printer = PdfPrinter(pdf);
    PrintInfo info;
    ASSERT_TRUE(view->OnPreparePrinting(info));
    ASSERT_TRUE(view->DoPrint(*printer, info));
    EXPECT_EQ(PdfPageCount(pdf), 1);
    // The factor applies only while printing; on the screen the view is back at its own zoom.
    EXPECT_EQ(view->m_nPrintFactor, 1);
    // 150 dpi printed from a 96 dpi screen doubles the zoom: the red band is 40 pixels wide.
    ASSERT_EQ(view->logicalDpiX(), 96);
    QProcess render;
    // Rendered at the 150 dpi it was printed with, so that one pixel of the page is one printer
    // dot and the band can be counted in pixels.
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"),
                                              QStringLiteral("-singlefile"), pdf, m_dir.filePath(QStringLiteral("page"))});
    // Also false when the program could not be started. The checks before this point have run by
    // then; only the measuring is skipped.
    if (!render.waitForFinished(30000) || render.exitCode() != 0)
        GTEST_SKIP() << "pdftoppm is not available";
    const QImage page(m_dir.filePath(QStringLiteral("page.png")));
    ASSERT_FALSE(page.isNull());
    int red = 0;
    // Counts along the page's middle row, which has to cross the picture. The wide colour
    // tolerance and the margin of 2 allow for blended pixels at the band's edges.
    for (int x = 0; x < page.width(); ++x)
        red += Near(page.pixelColor(x, page.height() / 2), Qt::red, 40) ? 1 : 0;
    EXPECT_NEAR(red, 40, 2);
}

}  // namespace
