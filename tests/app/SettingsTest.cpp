/*
 * Checks how the application object loads, limits and saves its settings, and how window
 * placements, colours, fonts and shared pictures follow from them. The fixture points both
 * settings roots at one temporary folder, and the tests then drive the global theApp. Tests about
 * stored values seed the machine or user root first, open the program keys, reset to the defaults
 * and load, then compare members of theApp. Values written by the application are checked through
 * a separate Store on the user path, so what was really saved is compared and not what is still in
 * memory.
 */
#include "app/KesApp.h"
#include "app/WindowPlacement.h"

#include "platform/framework/DialogBuilder.h"
#include "platform/framework/ResourceManager.h"
#include "platform/registry/Store.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>

using platform::framework::ResourceManager;
using platform::registry::Store;

namespace {

const QString kSettings = QStringLiteral("Settings");

// Each test runs in its own process with a fresh theApp. The settings store lives in a
// temporary config folder; the machine root is a machine.conf in a temporary resource folder.
class SettingsTest : public ::testing::Test {
protected:
    // The folder is checked first, since both roots are placed inside it. The two redirections
    // come before any store is opened, so a test cannot reach the real settings.
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
        ResourceManager::Instance().SetResourceFolder(m_home.filePath("resources"));
        Machine().CreateKey({QStringLiteral("Locale")});
    }

    // Built on first use, because its path needs m_home, and kept afterwards so that the seeding
    // calls of a test go through one object.
    Store& Machine()
    {
        if (!m_machine)
            m_machine = std::make_unique<Store>(m_home.filePath("resources/machine.conf"), false);
        return *m_machine;
    }
    // Builds a new Store on the same path at each call. A seeding line such as
    // User().SetNumber(...) therefore closes its store at the end of the statement, before Start()
    // opens the program's own.
    static Store User() { return Store(CKesApp::UserStorePath(), false); }

    // Seed the stores before calling this: values are read once, here. The defaults go in ahead of
    // the load, so a setting that neither root supplies in the right type ends up with its
    // default.
    void Start()
    {
        ASSERT_TRUE(theApp.OpenProgramKeys(QString::fromLatin1(KES_PRODUCT_KEY), false));
        theApp.SetDefaultSettings();
        theApp.LoadSettings();
    }

    // Declared before m_machine, and so destroyed after it: the machine store is gone by the time
    // the temporary folder is removed.
    QTemporaryDir m_home;
    std::unique_ptr<Store> m_machine;
};

// Follows one full cycle: seed both roots, start, change two members, save, reset in memory, load
// again. The reset in the middle matters, as without it the last checks would pass on values that
// had never left memory.
TEST_F(SettingsTest, ReadsUserThenMachineThenDefaultAndWritesEverythingBackAtExit)
{
    // Present in the machine root only, so 64 must reach the member. SlideShowDelay below is in
    // both roots, 9 here and 12 for the user, and must come out as 12.
    Machine().SetNumber({kSettings}, "ThumbSize", 64);
    Machine().SetNumber({kSettings}, "SlideShowDelay", 9);
    Machine().SetText({kSettings}, "DSConfig", "DBQ=seed");
    User().SetNumber({kSettings}, "SlideShowDelay", 12);     // the user's value wins
    User().SetText({kSettings}, "Time", "1");                 // wrong type: as if missing
    User().SetNumber({kSettings}, "DefaultDSN", 3);           // wrong type for a text
    Start();
    EXPECT_TRUE(theApp.m_bSettingsLoaded);
    EXPECT_EQ(theApp.m_nThumbSize, 64);
    EXPECT_EQ(theApp.m_nSlideShowDelay, 12);
    EXPECT_EQ(theApp.m_strDSConfig, "DBQ=seed");
    EXPECT_FALSE(theApp.m_bTime);
    EXPECT_EQ(theApp.m_strDefaultDSN, "Orn Access");  // the data source made at start-up
    // Neither root holds TimeFormat, so this is the plain default.
    EXPECT_EQ(theApp.m_nTimeFormat, 2);

    theApp.m_nThumbSize = 96;
    theApp.m_bDarkBackground = false;
    theApp.SaveSettings();

    // Every value is in the user root now, the unchanged ones too.
    const Store user = User();
    // The names whose values must read back as numbers, flags included. "Time" was seeded as text,
    // so finding a number there also shows that saving replaces a value of the wrong type.
    const QStringList numbers = {"AcquireThumbSize", "ThumbSize", "CompressThumbs", "CompressRatio", "PrintThumbsW",
                                 "PrintThumbsH", "DontScaleThumbUp", "ioMegaDefDrive", "DontAskioMegaDefDrive",
                                 "TimeFormat", "ThumbLabels", "ScaleFont", "ConfirmCreateKeyword", "ConfirmDetachKeyword",
                                 "ConfirmDeleteKeyword", "WatchOtherUsersChanges", "SearchByHidden", "SlideShowDelay",
                                 "SlideShowSmall", "SlideShowMax", "SlideShowLoop", "Warnings", "DarkBackground", "Time",
                                 "FullPathName", "MultiRecords", "FullViews", "RecViews", "EnableDSConfig",
                                 "PCD Ask Always", "PCD Page", "PCD Color", "DoFastAcquire"};
    for (const QString& name : numbers)
        EXPECT_TRUE(user.GetNumber({kSettings}, name).has_value()) << name.toStdString();
    // This came from the machine root and was never changed, yet saving copies it to the user
    // root. DefaultDSN, seeded as the number 3, is now text.
    EXPECT_EQ(user.GetText({kSettings}, "DSConfig"), "DBQ=seed");
    EXPECT_EQ(user.GetText({kSettings}, "DefaultDSN"), "Orn Access");
    // Numbers are stored as unsigned 32-bit values, so the member's -1 is written as 0xFFFFFFFF.
    // The reload below must turn it back into -1.
    EXPECT_EQ(user.GetNumber({kSettings}, "ioMegaDefDrive"), 0xFFFFFFFFu);

    // The next start reads what was written, over the machine root's values.
    theApp.SetDefaultSettings();
    // Shows that the saved 96 is really gone from memory before the load brings it back.
    EXPECT_EQ(theApp.m_nThumbSize, 128);
    theApp.LoadSettings();
    EXPECT_EQ(theApp.m_nThumbSize, 96);
    EXPECT_FALSE(theApp.m_bDarkBackground);
    EXPECT_EQ(theApp.m_nioMegaDefDrive, -1);
    EXPECT_EQ(theApp.m_nSlideShowDelay, 12);
}

TEST_F(SettingsTest, StoredValuesAreBroughtIntoRange)
{
    // The member is read through a function because it must be looked up after the load, not when
    // the table is built, and because Warnings is a bool while the others are numbers.
    struct Case {
        const char* name;
        std::int32_t stored;
        std::function<int()> member;
        int expected;
    };
    // Two kinds of correction appear. Some values move to the nearest limit: RecViews 12 becomes 9
    // and SlideShowDelay 5000000 becomes 3600. Others are replaced by a fixed choice: ThumbSize
    // 100 becomes 128, and ioMegaDefDrive 26 becomes -1. Rows such as AcquireThumbSize 64 check
    // that a valid value is left as it is.
    const Case cases[] = {
        {"ThumbSize", 100, [] { return theApp.m_nThumbSize; }, 128},
        {"AcquireThumbSize", 64, [] { return theApp.m_nAcquireThumbSize; }, 64},
        {"FullViews", 0, [] { return theApp.m_nFullViews; }, 1},
        {"RecViews", 12, [] { return theApp.m_nRecViews; }, 9},
        {"PrintThumbsW", 0, [] { return theApp.m_nPrintThumbsW; }, 1},
        {"PrintThumbsH", 99, [] { return theApp.m_nPrintThumbsH; }, 24},
        {"CompressRatio", 0, [] { return theApp.m_nCompressRatio; }, 25},
        {"SlideShowDelay", -1, [] { return theApp.m_nSlideShowDelay; }, 0},
        {"SlideShowDelay", 5000000, [] { return theApp.m_nSlideShowDelay; }, 3600},
        {"SlideShowMax", 0, [] { return theApp.m_nSlideShowMax; }, 1},
        {"TimeFormat", 7, [] { return theApp.m_nTimeFormat; }, 2},
        {"TimeFormat", 0, [] { return theApp.m_nTimeFormat; }, 0},
        {"ioMegaDefDrive", 26, [] { return theApp.m_nioMegaDefDrive; }, -1},
        {"ioMegaDefDrive", 4, [] { return theApp.m_nioMegaDefDrive; }, 4},
        {"PCD Page", 6, [] { return theApp.m_nPCDPage; }, 2},
        {"PCD Color", -1, [] { return theApp.m_nPCDColor; }, 1},
        {"Warnings", 7, [] { return theApp.m_bWarnings ? 1 : 0; }, 1},
    };
    ASSERT_TRUE(theApp.OpenProgramKeys(QString::fromLatin1(KES_PRODUCT_KEY), false));
    // Stored values pile up in the user root from row to row, but a row checks only the member it
    // has just written. A repeated name overwrites the earlier value. The cast stores -1 as
    // 0xFFFFFFFF, which must be read as negative to give the expected 0 for SlideShowDelay.
    for (const Case& c : cases) {
        ASSERT_TRUE(User().SetNumber({kSettings}, c.name, static_cast<std::uint32_t>(c.stored)));
        theApp.SetDefaultSettings();
        theApp.LoadSettings();
        EXPECT_EQ(c.member(), c.expected) << c.name << " stored as " << c.stored;
    }
}

TEST_F(SettingsTest, DefaultsMatchTheMembersOfAFreshApplication)
{
    // theApp is fresh in this process: resetting to the defaults changes nothing (the
    // offscreen screen is 800 x 600, so thumbnails are 128).
    const int thumb = theApp.m_nThumbSize, acquire = theApp.m_nAcquireThumbSize, ratio = theApp.m_nCompressRatio;
    const int w = theApp.m_nPrintThumbsW, h = theApp.m_nPrintThumbsH, drive = theApp.m_nioMegaDefDrive;
    const int tf = theApp.m_nTimeFormat, delay = theApp.m_nSlideShowDelay, max = theApp.m_nSlideShowMax;
    const int page = theApp.m_nPCDPage, color = theApp.m_nPCDColor;
    const bool del = theApp.m_bConfirmDeleteKeyword, dark = theApp.m_bDarkBackground, fast = theApp.m_bDoFastAcquire;
    // Moves two members off their defaults, so that the comparison also fails if the reset does
    // nothing at all.
    theApp.m_nTimeFormat = 3;
    theApp.m_bDarkBackground = false;
    theApp.SetDefaultSettings();
    EXPECT_EQ(theApp.m_nThumbSize, thumb);
    EXPECT_EQ(thumb, 128);
    EXPECT_EQ(theApp.m_nAcquireThumbSize, acquire);
    EXPECT_EQ(theApp.m_nCompressRatio, ratio);
    EXPECT_EQ(theApp.m_nPrintThumbsW, w);
    EXPECT_EQ(theApp.m_nPrintThumbsH, h);
    EXPECT_EQ(theApp.m_nioMegaDefDrive, drive);
    EXPECT_EQ(theApp.m_nTimeFormat, tf);
    EXPECT_EQ(theApp.m_nSlideShowDelay, delay);
    EXPECT_EQ(theApp.m_nSlideShowMax, max);
    EXPECT_EQ(theApp.m_nPCDPage, page);
    EXPECT_EQ(theApp.m_nPCDColor, color);
    EXPECT_EQ(theApp.m_bConfirmDeleteKeyword, del);
    EXPECT_EQ(theApp.m_bDarkBackground, dark);
    EXPECT_EQ(theApp.m_bDoFastAcquire, fast);
}

// The ten numbers are, in order, flags, showCmd, the x and y of the minimised and of the maximised
// position, then left, top, right and bottom of the normal rectangle.
TEST_F(SettingsTest, PlacementTextMustBeExactlyTenNumbers)
{
    struct Case {
        const char* text;
        bool ok;
    };
    // Spaces around a number are accepted, while an empty field, a wrong count or trailing
    // characters refuse the whole text. A coordinate that is too large is no error: it is clamped,
    // even when it does not fit in 32 bits.
    const Case cases[] = {
        {"0,1,-1,-1,-8,-8,10,20,810,620", true},
        {" 2 , 3 ,0,0,0,0,1,2,3,4", true},
        {"0,1,-1,-1,-8,-8,10,20,810", false},          // nine
        {"0,1,-1,-1,-8,-8,10,20,810,620,5", false},    // eleven
        {"0,1,-1,-1,-8,-8,10,20,810,620x", false},     // trailing junk
        {"-1,1,0,0,0,0,0,0,10,10", false},             // negative flags
        {"0,1,,-1,-8,-8,10,20,810,620", false},
        {"", false},
        {"0,1,0,0,0,0,-2147483648,-2147483648,2147483647,2147483647", true},  // extremes are clamped
        {"0,1,0,0,0,0,-99999999999,0,99999999999,10", true},                  // beyond 32 bits too
    };
    for (const Case& c : cases) {
        WindowPlacement wp;
        // A marker that no row contains as its left edge, so a refused text that had still written
        // its rectangle would show.
        wp.rcNormalPosition = {7, 7, 7, 7};
        EXPECT_EQ(ParseWindowPlacement(QString::fromLatin1(c.text), &wp), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(wp.rcNormalPosition.left, 7) << c.text;  // untouched on failure
        }
    }

    // Clamped coordinates leave room for any width or height computed from them.
    WindowPlacement huge;
    // The four corners mix values beyond 32 bits with the 32-bit extremes, and both must end at
    // the same limit. The -1 of the minimised position is in range and stays.
    ASSERT_TRUE(ParseWindowPlacement("0,1,-1,-1,-8,-8,-99999999999,-2147483648,99999999999,2147483647", &huge));
    EXPECT_EQ(huge.rcNormalPosition.left, -KES_MAX_PLACEMENT_COORDINATE);
    EXPECT_EQ(huge.rcNormalPosition.top, -KES_MAX_PLACEMENT_COORDINATE);
    EXPECT_EQ(huge.rcNormalPosition.right, KES_MAX_PLACEMENT_COORDINATE);
    EXPECT_EQ(huge.rcNormalPosition.bottom, KES_MAX_PLACEMENT_COORDINATE);
    EXPECT_EQ(huge.ptMinPosition.x, -1);

    // The round trip needs the program keys open, since the placement is written to the user root
    // and checked there as text.
    ASSERT_TRUE(theApp.OpenProgramKeys(QString::fromLatin1(KES_PRODUCT_KEY), false));
    WindowPlacement wp;
    wp.flags = 2;
    wp.showCmd = SW_SHOWMAXIMIZED;
    wp.ptMinPosition = {-1, -1};
    wp.ptMaxPosition = {-8, -8};
    wp.rcNormalPosition = {10, 20, 810, 620};
    ASSERT_TRUE(WriteWindowPlacement(kSettings, "WindowPos", &wp));
    EXPECT_EQ(User().GetText({kSettings}, "WindowPos"), "2,3,-1,-1,-8,-8,10,20,810,620");
    WindowPlacement back;
    ASSERT_TRUE(ReadWindowPlacement(kSettings, "WindowPos", &back));
    EXPECT_EQ(back.showCmd, SW_SHOWMAXIMIZED);
    EXPECT_EQ(back.ptMaxPosition.x, -8);
    EXPECT_EQ(back.rcNormalPosition.bottom, 620);
    // A missing name is reported as false, so a caller can tell it from a stored placement.
    EXPECT_FALSE(ReadWindowPlacement(kSettings, "NoSuchPos", &back));
}

TEST_F(SettingsTest, ColourSchemeFollowsDarkBackgroundAndDepth)
{
    struct Depth {
        int bits, cls;
    };
    // The values sit on both sides of the edges: 1 to 4 bits give 4, 5 to 8 give 8, 9 to 16 give
    // 16, and 17 to 32 give 24. A depth of 0 counts as 24, and 33 is refused with -1.
    for (const Depth& d : {Depth{0, 24}, Depth{1, 4}, Depth{4, 4}, Depth{5, 8}, Depth{8, 8}, Depth{9, 16}, Depth{16, 16},
                           Depth{17, 24}, Depth{32, 24}, Depth{33, -1}})
        EXPECT_EQ(CKesApp::ColorDepthClass(d.bits), d.cls) << d.bits;

    theApp.m_bDarkBackground = true;
    theApp.SetColors();
    // The exact colours below are expected only at 16 bits or more, so the test stops here on a
    // lower depth.
    ASSERT_GE(theApp.m_nColorDepth, 16);
    EXPECT_EQ(theApp.m_crText, QColor(Qt::white));
    EXPECT_EQ(theApp.m_crBackground, QColor(0x7F, 0x7F, 0x7F));
    EXPECT_EQ(theApp.m_crFrame, QColor(0x1F, 0x1F, 0x1F));
    EXPECT_EQ(theApp.m_brGrey3.color(), QColor(0x5F, 0x5F, 0x5F));
    EXPECT_EQ(theApp.m_crGrey[7], QColor(0x2F, 0x2F, 0x2F));

    // Changing the flag alone recolours nothing; SetColors() has to run again to derive the
    // colours from it.
    theApp.m_bDarkBackground = false;
    theApp.SetColors();
    EXPECT_EQ(theApp.m_crText, QColor(Qt::black));
    EXPECT_EQ(theApp.m_crBackground, QColor(0xC0, 0xC0, 0xC0));
}

TEST_F(SettingsTest, FontsAndCellsFollowTheirSizes)
{
    theApp.LoadSharedResources();
    struct Case {
        int w, h;
        QFont* font;
        int pixels;
    };
    // The expected fonts fit a size that is the smaller of the height and five thirds of the
    // width, in whole numbers. For 210 x 1000 that is 350, limited by the width; for 1000 x 399 it
    // is 399, limited by the height. The -1 marks the row whose pixel size is not checked.
    const Case cases[] = {
        {300, 500, &theApp.m_fontUI, -1},  // 300 * 5 / 3 = 500
        {150, 500, &theApp.m_fontUI9, 9},  // 250
        {1000, 399, &theApp.m_fontUI11, 11},
        {210, 1000, &theApp.m_fontUI11, 11},  // 350
        {1000, 300, &theApp.m_fontUI10, 10},
        {1000, 200, &theApp.m_fontUI8, 8},
        {119, 1000, &theApp.m_fontUI7, 7},  // 198
    };
    for (const Case& c : cases) {
        // Pointers are compared, so the result must be one of the application's own font objects
        // and not an equal copy. The caller does not own it.
        QFont* f = theApp.GetFontForSize(c.w, c.h);
        EXPECT_EQ(f, c.font) << c.w << " x " << c.h;
        if (c.pixels > 0) {
            EXPECT_EQ(f->pixelSize(), c.pixels);
        }
    }
    EXPECT_EQ(theApp.m_fontUI.family(), "Arial");

    QFont fixed;
    // Asking for this face must give a fixed-pitch font whatever fonts are installed, and the
    // weight 700 must arrive as bold.
    CreateUiFont(&fixed, 10, QStringLiteral("fixedsys"), 700);
    EXPECT_TRUE(fixed.fixedPitch());
    EXPECT_EQ(fixed.weight(), QFont::Bold);

    theApp.m_nThumbSize = 96;
    theApp.m_bThumbLabels = true;
    // With thumbnails of 96 the cell is 14 wider and, with labels, 42 higher. Without labels the
    // extra height drops to 12, so the label takes 30.
    EXPECT_EQ(theApp.GetThumbCellWidth(), 110);
    EXPECT_EQ(theApp.GetThumbCellHeight(), 138);
    theApp.m_bThumbLabels = false;
    EXPECT_EQ(theApp.GetThumbCellHeight(), 108);
}

TEST_F(SettingsTest, EverySharedPictureIsOneOfTheProgramsOwn)
{
    theApp.LoadSharedResources();
    // The counts are pinned: adding or removing a shared picture means changing them here too.
    EXPECT_EQ(theApp.m_bitmaps.size(), 40u);
    EXPECT_EQ(theApp.m_icons.size(), 15u);
    EXPECT_EQ(theApp.m_cursors.size(), 9u);
    // An id that is not in the table gives a null picture.
    EXPECT_TRUE(theApp.GetSharedBitmap(9999).isNull());

    // Each picture is a file of the program's resources that decodes.
    const QDir program(kes::test::FixturePath(QStringLiteral("../../resources/program")));
    // Builds names like bitmaps/138.png from the ids and decodes the files straight from the
    // source tree, so this part works even when the resources are not linked in.
    auto check = [&program](const char* folder, unsigned id) {
        const QString name = QStringLiteral("%1/%2.png").arg(QLatin1String(folder)).arg(id);
        EXPECT_FALSE(QPixmap(program.filePath(name)).isNull()) << name.toStdString();
    };
    for (const auto& [id, bitmap] : theApp.m_bitmaps)
        check("bitmaps", id);
    for (const auto& [id, icon] : theApp.m_icons)
        check("icons", id);
    for (const auto& [id, cursor] : theApp.m_cursors)
        check("cursors", id);

    // One known bitmap stands for the whole set. The skip comes after the file checks, which have
    // therefore run in either case; only the loaded pictures remain unchecked.
    if (!QFile::exists(ResourceManager::ProgramResourcePath(QStringLiteral("bitmaps/138.png"))))
        GTEST_SKIP() << "the program's resources are not linked into this test program";
    for (const auto& [id, bitmap] : theApp.m_bitmaps)
        EXPECT_FALSE(bitmap.isNull()) << "bitmap " << id;
    for (const auto& [id, icon] : theApp.m_icons)
        EXPECT_FALSE(icon.isNull()) << "icon " << id;
    for (const auto& [id, cursor] : theApp.m_cursors)
        EXPECT_FALSE(cursor.pixmap().isNull()) << "cursor " << id;
    EXPECT_EQ(theApp.GetSharedCursor(131).hotSpot(), QPoint(13, 13));
}

TEST_F(SettingsTest, DarkFormColoursLeaveDialogButtonsAlone)
{
    theApp.m_bDarkBackground = true;
    theApp.SetColors();
    QWidget form;
    auto* ok = new QPushButton(&form);
    auto* other = new QPushButton(&form);
    auto* listed = new QPushButton(&form);
    auto* edit = new QLineEdit(&form);
    // Ids as the dialog builder gives them.
    for (auto [w, id] : {std::pair<QWidget*, int>{ok, 1}, {other, 1010}, {listed, 1011}, {edit, 1008}})
        w->setProperty("kesControlId", id);
    // Confirms that the property set above is the one the dialog builder reads; otherwise the ids
    // would mean nothing to the checks below.
    ASSERT_EQ(platform::framework::DialogBuilder::ControlIdOf(ok), 1);

    // Names the one extra button to leave alone. The button with id 1 is not listed and must still
    // keep its colours.
    const int keep[] = {1011, 0};
    QPalette pal;
    // A brush without a style means the control keeps its normal look. For a coloured control the
    // call returns the background brush and also fills in the palette passed to it.
    EXPECT_EQ(theApp.ApplyCtlColors(pal, ok, CKesApp::CTLCOLOR_BTN, keep).style(), Qt::NoBrush);
    EXPECT_EQ(theApp.ApplyCtlColors(pal, listed, CKesApp::CTLCOLOR_BTN, keep).style(), Qt::NoBrush);
    EXPECT_EQ(theApp.ApplyCtlColors(pal, other, CKesApp::CTLCOLOR_BTN, keep).color(), theApp.m_crFrame);
    EXPECT_EQ(pal.color(QPalette::ButtonText), QColor(Qt::white));
    EXPECT_EQ(theApp.ApplyCtlColors(pal, edit, CKesApp::CTLCOLOR_EDIT).color(), theApp.m_crGrey[3]);
    EXPECT_EQ(pal.color(QPalette::Text), QColor(Qt::white));
    EXPECT_EQ(pal.color(QPalette::Base), theApp.m_crGrey[3]);

    // The calls above changed only the local palette. This one applies the same rules to the child
    // widgets themselves, so their own palettes are checked.
    theApp.ApplyCtlColorsToChildren(&form, keep);
    EXPECT_EQ(edit->palette().color(QPalette::Base), theApp.m_crGrey[3]);
    EXPECT_EQ(other->palette().color(QPalette::Button), theApp.m_crFrame);
    EXPECT_NE(ok->palette().color(QPalette::Button), theApp.m_crFrame);
}

}  // namespace
