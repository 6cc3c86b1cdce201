/*
 * Works the Preferences sheet as a user would and checks what reaches theApp, the open
 * collection's view and the message boxes. SetUp starts the program, lists one collection with a
 * recording view and puts a fixed data source list in place of the real one. RunPreferences then
 * opens the modal sheet, and a timer hands it to the test's lambda from inside the sheet's own
 * event loop. Expectations in the lambda therefore see the open sheet, while those after the call
 * see the settled result.
 */
#include "AppTestHome.h"

#include "app/EditCtrl.h"
#include "app/KesApp.h"
#include "app/MainFrm.h"
#include "app/SystemPropSheet.h"
#include "document/KesDoc.h"
#include "document/RangeHint.h"

#include "platform/framework/PropertySheet.h"
#include "platform/framework/View.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QPushButton>
#include <QTimer>

#include <functional>

using namespace platform::framework;

namespace {

// A view that records the hints its collection hands it.
class HintView : public View {
public:
    void OnUpdate(View*, LPARAM, Object* hint) override
    {
        // The cast gives null for a missing hint and for hints of other types, so those updates
        // are not recorded.
        if (auto* range = dynamic_cast<CRangeHint*>(hint))
            kinds.push_back(range->kind);
    }
    std::vector<int> kinds;
};

// The fixture owns the collection and the view it creates and deletes both itself.
class PreferencesTest : public AppTestHome {
protected:
    void SetUp() override
    {
        AppTestHome::SetUp();
        ASSERT_TRUE(theApp.InitInstance());
        theApp.CloseStartupWindow();
        m_doc = new CKesDoc;
        theApp.m_docList.push_back(m_doc);
        m_view = new HintView;
        m_doc->AddView(m_view);
        // The listing function is a static shared by all sheets, so the real one is kept here and
        // put back in TearDown. The fixed names make the tests independent of the data sources set
        // up on the machine.
        m_savedList = CDataSourcePrefsPage::s_listDataSources;
        CDataSourcePrefsPage::s_listDataSources = [](QStringList& names) {
            names << "Orn Access" << "Team Server";
            return true;
        };
    }
    void TearDown() override
    {
        CDataSourcePrefsPage::s_listDataSources = m_savedList;
        // The view is detached before it is deleted, and the collection leaves the open list
        // before it is deleted, so ExitInstance meets no pointer to a dead object.
        m_doc->RemoveView(m_view);
        delete m_view;
        theApp.m_docList.remove(m_doc);
        delete m_doc;
        theApp.ExitInstance();
        AppTestHome::TearDown();
    }

    // Runs command 27801 while `drive` works the sheet from inside its loop; a sheet the drive
    // left open is cancelled. Returns how often the drive ran.
    int RunPreferences(std::function<void(CSystemPropSheet&)> drive)
    {
        int ran = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* sheet = dynamic_cast<CSystemPropSheet*>(QApplication::activeModalWidget());
            if (!sheet || !sheet->isVisible())
                return;
            // Stopped before the lambda runs; an event loop started from inside the lambda could
            // otherwise fire the timer and drive the sheet a second time.
            poll.stop();
            ++ran;
            drive(*sheet);
            // A failed ASSERT only returns from the lambda and leaves the sheet open. Without this
            // cancel, OnPreferences would never return and the test would hang.
            if (sheet->isVisible())
                sheet->PressButton(IDCANCEL);
        });
        // Started before the call below, which does not come back until the sheet is closed.
        poll.start(5);
        theApp.OnPreferences();
        return ran;
    }
    static PropertyPage* Show(CSystemPropSheet& sheet, PropertyPage* page)
    {
        // An EXPECT, because a googletest ASSERT cannot be used in a function that returns a
        // value. The page is handed back so that a control call can follow directly.
        EXPECT_TRUE(sheet.SetActivePage(sheet.GetPageIndex(page)));
        return page;
    }
    int DropHints() const { return static_cast<int>(std::count(m_view->kinds.begin(), m_view->kinds.end(), HINT_DROP_BITMAPS)); }

    CKesDoc* m_doc = nullptr;
    HintView* m_view = nullptr;
    std::function<bool(QStringList&)> m_savedList;
};

}  // namespace

TEST_F(PreferencesTest, SheetHasFivePagesInOrderWithDefaultsButton)
{
    // The expected result of 1 proves that the lambda ran; if the sheet never came up, the checks
    // inside it would be skipped without a failure.
    EXPECT_EQ(RunPreferences([](CSystemPropSheet& sheet) {
                  EXPECT_EQ(sheet.windowTitle(), "Preferences");
                  ASSERT_EQ(sheet.GetPageCount(), 5);
                  const unsigned order[] = {1641, 1644, 1642, 1643, 1650};
                  for (int i = 0; i < 5; ++i)
                      EXPECT_EQ(sheet.GetPage(i)->TemplateId(), order[i]);
                  // The sheet uses its Apply button for "Defaults", so it has to be enabled even
                  // though nothing was changed yet.
                  QPushButton* apply = sheet.Button(ID_APPLY_NOW);
                  ASSERT_TRUE(apply);
                  EXPECT_EQ(apply->text(), "&Defaults");
                  EXPECT_TRUE(apply->isEnabled());
                  // Without the Iomega library the start-up drive question is not offered.
                  Show(sheet, sheet.m_pGeneral);
                  EXPECT_FALSE(sheet.m_pGeneral->GetDlgItem(CGeneralPrefsPage::IDC_ASK_IOMEGA)->isVisibleTo(sheet.m_pGeneral));
                  EXPECT_TRUE(sheet.Button(ID_APPLY_NOW)->isEnabled());
              }),
              1);
}

// The after-OK effects, as before and after values of what the sheet changed.
TEST_F(PreferencesTest, AfterOkEffectsFollowWhatChanged)
{
    // Each case makes one kind of change, presses OK and lists the effects it may have, so an
    // effect that comes too often fails as well as one that is missing.
    struct Case {
        const char* name;
        std::function<void(CSystemPropSheet&)> change;
        int hints;        // HINT_DROP_BITMAPS reaching the open collection
        bool recolored;   // the scheme switched
        int messages;     // 30301
    };
    const Case cases[] = {
        {"only the compression quality",
         [](CSystemPropSheet& s) { Show(s, s.m_pThumbnail)->SetDlgItemText(CThumbnailPrefsPage::IDC_RATIO, "60"); }, 0, false, 0},
        {"dark background off",
         [](CSystemPropSheet& s) { Show(s, s.m_pDisplay)->CheckDlgButton(1109, 0); }, 1, true, 0},
        {"captions", [](CSystemPropSheet& s) { Show(s, s.m_pDisplay)->CheckDlgButton(1284, 0); }, 1, false, 0},
        {"times", [](CSystemPropSheet& s) { Show(s, s.m_pDisplay)->CheckDlgButton(1311, 1); }, 1, false, 0},
        {"displayed 96, stored 128, warnings on",
         [](CSystemPropSheet& s) {
             // Only the displayed size changes, to 96, while the stored size stays at 128. With
             // the warnings switched on, this difference brings up the one message.
             Show(s, s.m_pGeneral)->CheckDlgButton(1103, 1);
             Show(s, s.m_pThumbnail)->CheckDlgButton(1097, 1);
         },
         1, false, 1},
        {"both 96, warnings on",
         [](CSystemPropSheet& s) {
             // Displayed and stored size are now both 96, so there is nothing to warn about. The
             // displayed size still changed, so the views have to drop their bitmaps.
             Show(s, s.m_pGeneral)->CheckDlgButton(1103, 1);
             Show(s, s.m_pThumbnail)->CheckDlgButton(1097, 1);
             s.m_pThumbnail->CheckDlgButton(1101, 1);
         },
         1, false, 0},
        {"stored 64 only, warnings off", [](CSystemPropSheet& s) { Show(s, s.m_pThumbnail)->CheckDlgButton(1100, 1); }, 0, false, 0},
    };
    for (const Case& c : cases) {
        // Every case starts from the defaults, because OK in the case before it changed theApp for
        // good.
        theApp.SetDefaultSettings();
        // The colors follow the settings only when this is called. Without it, the case after
        // "dark background off" would start with the light background although its setting says
        // dark.
        theApp.SetColors();
        m_view->kinds.clear();
        m_boxes.clear();
        const QColor before = theApp.m_crBackground;
        RunPreferences([&](CSystemPropSheet& sheet) {
            c.change(sheet);
            sheet.PressButton(IDOK);
            EXPECT_FALSE(sheet.isVisible()) << c.name;
        });
        EXPECT_EQ(DropHints(), c.hints) << c.name;
        EXPECT_EQ(theApp.m_crBackground != before, c.recolored) << c.name;
        // Must stop the test on a mismatch, since m_boxes[0] is read next.
        ASSERT_EQ(static_cast<int>(m_boxes.size()), c.messages) << c.name;
        if (c.messages)
            EXPECT_TRUE(m_boxes[0].contains("different sizes")) << c.name;
    }
    // The last OK left the light scheme off; the main window's client area follows the scheme.
    theApp.SetDefaultSettings();
    RunPreferences([](CSystemPropSheet& s) {
        Show(s, s.m_pDisplay)->CheckDlgButton(1109, 0);
        s.PressButton(IDOK);
    });
    EXPECT_FALSE(theApp.m_bDarkBackground);
    EXPECT_EQ(theApp.GetMainFrame()->MdiArea()->background().color(), QColor(0xC0, 0xC0, 0xC0));
    // The quality of 60 from the first case is gone, because the defaults were restored before
    // this last run.
    EXPECT_EQ(theApp.m_nCompressRatio, 95);
}

// Values are corrected silently, in contrast to the slide show delay, which is refused with a
// message. Here 0 full views become 1, a quality of 10 becomes 25 and a slide show maximum of 9
// becomes 5, while 7 record views are in range and stay.
TEST_F(PreferencesTest, PageValuesAreCheckedAndClamped)
{
    theApp.m_nSlideShowMax = 9;  // out of range before the sheet
    RunPreferences([](CSystemPropSheet& s) {
        auto* display = Show(s, s.m_pDisplay);
        display->SetDlgItemText(1118, "0");
        display->SetDlgItemText(1119, "7");
        display->CheckDlgButton(1300, 1);

        auto* slides = Show(s, s.m_pSlideShow);
        // The 9 set above already appears as 5 when the page is shown, not only after OK.
        EXPECT_EQ(slides->GetDlgItemText(1318), "5");
        // The enlargement controls follow the fitting choice.
        const auto enlargeShown = [slides] { return slides->GetDlgItem(1318)->isVisibleTo(slides); };
        EXPECT_TRUE(enlargeShown());
        slides->CheckDlgButton(CSlideShowPrefsPage::IDC_ACTUAL_SIZE, 1);
        // Checking the button and sending its command are separate steps here, so the command is
        // passed to the page as a click would send it.
        slides->OnCmdMsg(CSlideShowPrefsPage::IDC_ACTUAL_SIZE, CmdCode::Command, nullptr);
        EXPECT_FALSE(enlargeShown());
        slides->CheckDlgButton(CSlideShowPrefsPage::IDC_FIT, 1);
        slides->OnCmdMsg(CSlideShowPrefsPage::IDC_FIT, CmdCode::Command, nullptr);
        EXPECT_TRUE(enlargeShown());

        auto* thumbs = Show(s, s.m_pThumbnail);
        // The quality edit is a number edit of three characters, enabled with compression.
        auto* ratio = s.m_pThumbnail->m_pRatio;
        ASSERT_TRUE(ratio);
        EXPECT_EQ(ratio->m_nEditMode, EDIT_NUMBER);
        EXPECT_EQ(ratio->m_nMaxLength, 3);
        EXPECT_TRUE(ratio->isEnabled());
        thumbs->CheckDlgButton(CThumbnailPrefsPage::IDC_COMPRESS, 0);
        thumbs->OnCmdMsg(CThumbnailPrefsPage::IDC_COMPRESS, CmdCode::Command, nullptr);
        EXPECT_FALSE(ratio->isEnabled());
        // The edit is disabled at this point, but its text is still read at OK: the ratio ends as
        // 25 although compression is off.
        thumbs->SetDlgItemText(CThumbnailPrefsPage::IDC_RATIO, "10");
        s.PressButton(IDOK);
    });
    EXPECT_EQ(theApp.m_nFullViews, 1);
    EXPECT_EQ(theApp.m_nRecViews, 7);
    EXPECT_EQ(theApp.m_nTimeFormat, 3);
    EXPECT_EQ(theApp.m_nSlideShowMax, 5);
    EXPECT_EQ(theApp.m_nCompressRatio, 25);
    EXPECT_FALSE(theApp.m_bCompressThumbs);
    // Not stored before exit.
    EXPECT_EQ(StoredNumber("Settings", "FullViews"), -12345);
}

TEST_F(PreferencesTest, DelayOutOfRangeKeepsTheSheetOpen)
{
    // Kept to show at the end that 3600 was not already the value, which would make the last check
    // meaningless.
    const int delay = theApp.m_nSlideShowDelay;
    RunPreferences([&](CSystemPropSheet& s) {
        // One above the upper limit. The refused OK leaves the sheet open with one message, and
        // the limit itself is then accepted in the same sheet.
        Show(s, s.m_pSlideShow)->SetDlgItemText(1008, "3601");
        s.PressButton(IDOK);
        EXPECT_TRUE(s.isVisible());
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0], "Please enter an integer between 0 and 3600.");
        s.m_pSlideShow->SetDlgItemText(1008, "3600");
        s.PressButton(IDOK);
        EXPECT_FALSE(s.isVisible());
    });
    EXPECT_NE(delay, 3600);
    EXPECT_EQ(theApp.m_nSlideShowDelay, 3600);
}

// The Defaults button writes to theApp at once, so Cancel cannot take it back. Cancel drops only
// what was typed afterwards: the full views go from 8 to 4 with the button, the 2 typed later is
// lost, and 4 remains.
TEST_F(PreferencesTest, RestoredDefaultsStayAfterCancelAndTakeEffect)
{
    theApp.m_bDarkBackground = false;
    theApp.m_nFullViews = 8;
    theApp.m_bThumbLabels = false;
    // Puts the light scheme into effect first, so that the background color checked below can only
    // come from the restored defaults.
    theApp.SetColors();
    RunPreferences([](CSystemPropSheet& s) {
        Show(s, s.m_pDisplay);
        EXPECT_EQ(s.m_pDisplay->GetDlgItemText(1118), "8");
        s.PressButton(ID_APPLY_NOW);
        // The shown page shows the defaults at once; the button stays usable.
        EXPECT_EQ(s.m_pDisplay->GetDlgItemText(1118), "4");
        EXPECT_EQ(s.m_pDisplay->IsDlgButtonChecked(1109), 1);
        EXPECT_TRUE(s.Button(ID_APPLY_NOW)->isEnabled());
        s.m_pDisplay->SetDlgItemText(1118, "2");
        s.PressButton(IDCANCEL);
    });
    EXPECT_EQ(theApp.m_nFullViews, 4);
    EXPECT_TRUE(theApp.m_bDarkBackground);
    EXPECT_TRUE(theApp.m_bThumbLabels);
    // The scheme and the views follow the restored values as after OK.
    EXPECT_EQ(theApp.m_crBackground, QColor(0x7F, 0x7F, 0x7F));
    // One hint for the whole run, although several restored settings affect the views.
    EXPECT_EQ(DropHints(), 1);

    // A plain Cancel changes nothing and has no effects.
    m_view->kinds.clear();
    RunPreferences([](CSystemPropSheet& s) {
        Show(s, s.m_pDisplay)->CheckDlgButton(1109, 0);
        s.PressButton(IDCANCEL);
    });
    EXPECT_TRUE(theApp.m_bDarkBackground);
    EXPECT_EQ(DropHints(), 0);
}

// Covers a listing that fails halfway and the filtering of the connect text. The names read before
// the failure are still offered, together with one message.
TEST_F(PreferencesTest, DataSourcePageListsSourcesAndStoresOnlySafeConnectItems)
{
    theApp.m_strDefaultDSN = "Team Server";
    CDataSourcePrefsPage::s_listDataSources = [](QStringList& names) {
        names << "Orn Access" << "Team Server";
        return false;  // the listing broke off after these
    };
    RunPreferences([&](CSystemPropSheet& s) {
        auto* page = Show(s, s.m_pDataSource);
        EXPECT_EQ(m_boxes.size(), 1u);
        auto* combo = qobject_cast<QComboBox*>(page->GetDlgItem(CDataSourcePrefsPage::IDC_DSN));
        ASSERT_TRUE(combo);
        // An empty entry for "no data source" comes first, followed by the two names.
        ASSERT_EQ(combo->count(), 3);
        EXPECT_EQ(combo->itemText(0), "");
        EXPECT_EQ(combo->itemText(1), "Orn Access");
        // The stored default is preselected; index 1 below then switches to "Orn Access".
        EXPECT_EQ(combo->currentText(), "Team Server");
        combo->setCurrentIndex(1);
        page->CheckDlgButton(1067, 1);
        // Four items go in. DATABASE and UID must come out again, while the password and the
        // FILEDSN item must not be kept.
        page->SetDlgItemText(1008, "DATABASE=pics;UID=ann;PWD=secret;FILEDSN=/tmp/x.dsn");
        s.PressButton(IDOK);
    });
    ASSERT_FALSE(m_boxes.empty());
    EXPECT_TRUE(m_boxes[0].contains("could not be read completely"));
    EXPECT_EQ(theApp.m_strDefaultDSN, "Orn Access");
    EXPECT_TRUE(theApp.m_bEnableDSConfig);
    EXPECT_TRUE(theApp.m_strDSConfig.contains("DATABASE=pics"));
    EXPECT_TRUE(theApp.m_strDSConfig.contains("UID=ann"));
    // Searches for the password's value instead of its key, so it would be found under any other
    // key too.
    EXPECT_FALSE(theApp.m_strDSConfig.contains("secret"));
    EXPECT_FALSE(theApp.m_strDSConfig.contains("FILEDSN"));
}
