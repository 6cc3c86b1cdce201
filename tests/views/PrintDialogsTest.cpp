// The print range and print options dialogs driven offscreen, and what the print-options
// command stores.

#include "tests/document/DocumentTestSupport.h"
#include "tests/document/ThumbTestSupport.h"
#include "tests/views/PrintTestSupport.h"
#include "tests/views/SettingsFolderTest.h"

#include "app/EditCtrl.h"
#include "app/KesApp.h"
#include "views/PrintOptionsDlg.h"
#include "views/PrintRangeDlg.h"
#include "views/ThumbFrame.h"
#include "views/ThumbView.h"

#include "platform/framework/DocTemplate.h"

#include <QAbstractButton>
#include <QLineEdit>

using namespace kes::test;
using platform::framework::Dialog;
using platform::framework::DocTemplate;
using platform::framework::IDOK;

namespace {

const QString kSettings = QStringLiteral("Settings");

// Works on the settings store of the base fixture, so the tests can compare what a command wrote
// with what theApp holds in memory.
class PrintDialogsTest : public SettingsStoreTest {
protected:
    void SetUp() override
    {
        SettingsStoreTest::SetUp();
        // The first round of the options test expects exactly these counts, 4 across and 5 down,
        // in the dialog's boxes.
        theApp.m_nPrintThumbsW = 4;
        theApp.m_nPrintThumbsH = 5;
    }
    // The default of -99 is no value the tests expect, so a key that was never written cannot pass
    // for a stored 0 or 1.
    static int Stored(const char* name, int missing = -99)
    {
        return theApp.GetProfileInt(kSettings, QString::fromLatin1(name), missing);
    }
    // Goes through the widget's click() so that its signals fire as for a user's press. A failed
    // ASSERT leaves this helper, not the calling test.
    static void Click(Dialog& dlg, int id)
    {
        auto* button = qobject_cast<QAbstractButton*>(dlg.GetDlgItem(id));
        ASSERT_TRUE(button) << id;
        button->click();
    }

};

// Each row fills the dialog's members as a caller would, checks the controls while the dialog is
// up, then checks the members after OK.
TEST_F(PrintDialogsTest, RangeDialogCaptionsChoicesAndTheCollateBox)
{
    const struct {
        bool listMode;
        int selected, style;
        const char* ownCaption;
        bool selectedEnabled, collateShown;
    } cases[] = {
        {false, 0, 0, "&Thumbnails", false, false},  // only all records can be printed
        {false, 2, 1, "&Thumbnails", true, false},   // the thumbnail view keeps the template's caption
        {true, 3, 0, "Text List", true, true},
        {true, 3, 1, "Text List", true, false},
    };
    for (const auto& c : cases) {
        CPrintRangeDlg dlg;
        dlg.m_bListMode = c.listMode;
        dlg.m_nSelected = c.selected;
        dlg.m_nTotal = 45;
        dlg.m_nStyle = c.style;
        // Range 0 stands for the selected records. With none selected the dialog has to move to
        // all records by itself, and m_nRange comes back as 1.
        dlg.m_nRange = 0;
        const auto answer = AnswerNextDialog(CPrintRangeDlg::IDD, [&](Dialog& d) {
            EXPECT_EQ(d.GetDlgItemText(CPrintRangeDlg::IDC_RANGE_SELECTED), QStringLiteral("&Selected records (%1)").arg(c.selected));
            EXPECT_EQ(d.GetDlgItemText(CPrintRangeDlg::IDC_RANGE_ALL), QStringLiteral("&All records (45)"));
            EXPECT_EQ(d.GetDlgItemText(CPrintRangeDlg::IDC_STYLE_OWN), QLatin1String(c.ownCaption));
            EXPECT_EQ(d.GetDlgItem(CPrintRangeDlg::IDC_RANGE_SELECTED)->isEnabled(), c.selectedEnabled);
            EXPECT_EQ(d.IsDlgButtonChecked(CPrintRangeDlg::IDC_RANGE_ALL), c.selected == 0 ? 1 : 0);
            EXPECT_EQ(d.GetDlgItem(CPrintRangeDlg::IDC_COLLATE)->isVisibleTo(&d), c.collateShown);
            // Clicks the style that is not current. Starting from style 0 this hides the collate
            // box; starting from style 1 it brings the box up.
            if (c.listMode) {
                // The collate box follows the style.
                Click(d, c.style == 0 ? CPrintRangeDlg::IDC_STYLE_INFO_SHEETS : CPrintRangeDlg::IDC_STYLE_OWN);
                EXPECT_EQ(d.GetDlgItem(CPrintRangeDlg::IDC_COLLATE)->isVisibleTo(&d), c.style == 1);
                // Set in both list rows, also where the click has just hidden the box: m_bCollate
                // still has to come back as 1.
                d.CheckDlgButton(CPrintRangeDlg::IDC_COLLATE, 1);
            }
            CheckAndOk(d, {{CPrintRangeDlg::IDC_DONT_ASK, 1}});
        });
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.m_nRange, c.selected == 0 ? 1 : 0);
        // The click above swapped the style in list mode, so 0 becomes 1 and 1 becomes 0;
        // thumbnail rows keep theirs.
        EXPECT_EQ(dlg.m_nStyle, c.listMode ? 1 - c.style : c.style);
        EXPECT_EQ(dlg.m_bDontAsk, 1);
        EXPECT_EQ(dlg.m_bCollate, c.listMode ? 1 : 0);
    }
}

// Runs the command once per row against the same settings, so each row starts from what the one
// before it left behind.
TEST_F(PrintDialogsTest, PrintOptionsStoresTheChoicesAndOnlyValidCounts)
{
    // Seeded with values the first round can recognise in the controls: asking is off for lists
    // and collating is off.
    theApp.WriteProfileInt(kSettings, QStringLiteral("ListPrintRange"), 1);
    theApp.WriteProfileInt(kSettings, QStringLiteral("ListPrintDontAsk"), 1);
    theApp.WriteProfileInt(kSettings, QStringLiteral("CollateList"), 0);

    // The accepted 6 x 8 comes first, so a refused row must leave 6 x 8. The row 13 x 5 also shows
    // that the pair is taken or refused as a whole: the valid 5 must not replace the 8.
    const struct {
        const char* across;
        const char* down;
        int w, h;       // the counts afterwards
        bool message;   // 30364 shown
    } cases[] = {
        {"6", "8", 6, 8, false},
        {"13", "5", 6, 8, true},   // across beyond 12: the counts stay
        {"4", "25", 6, 8, true},   // down beyond 24
        {"0", "5", 6, 8, true},
        {"", "5", 6, 8, true},     // not a number
        {"12", "24", 12, 24, false},
        {"1", "1", 1, 1, false},
    };
    int round = 0;
    for (const auto& c : cases) {
        // Emptied each round so that the box count below belongs to this row alone.
        m_boxes.clear();
        // Alternates 0, 1, 0 and so on, so the style stored in one round can never satisfy the
        // next. Round 1 is a refused row, which shows the style is stored despite the message.
        const int thumbStyle = round % 2;
        const auto answer = AnswerNextDialog(CPrintOptionsDlg::IDD, [&](Dialog& d) {
            auto& dlg = dynamic_cast<CPrintOptionsDlg&>(d);
            if (round == 0) {
                // Filled from the stored values and the current counts; the ask flags are the
                // negated "...DontAsk" values.
                EXPECT_EQ(d.IsDlgButtonChecked(1206), 1);
                EXPECT_EQ(d.IsDlgButtonChecked(1350), 1);
                EXPECT_EQ(d.IsDlgButtonChecked(CPrintOptionsDlg::IDC_ASK_LISTS), 0);
                EXPECT_EQ(d.IsDlgButtonChecked(CPrintOptionsDlg::IDC_ASK_THUMBS), 1);
                EXPECT_EQ(d.IsDlgButtonChecked(CPrintOptionsDlg::IDC_COLLATE), 0);
                EXPECT_EQ(d.GetDlgItemText(CPrintOptionsDlg::IDC_THUMBS_ACROSS), QStringLiteral("4"));
                EXPECT_EQ(d.GetDlgItemText(CPrintOptionsDlg::IDC_THUMBS_DOWN), QStringLiteral("5"));
            }
            ASSERT_TRUE(dlg.m_pEditAcross && dlg.m_pEditDown);
            dlg.m_pEditAcross->setText(QLatin1String(c.across));
            dlg.m_pEditDown->setText(QLatin1String(c.down));
            // Clearing the ask box is stored the other way round, as ThumbPrintDontAsk 1. The
            // range buttons are left alone, so both stored ranges must keep their values.
            CheckAndOk(d, {{thumbStyle ? 1210 : 1209, 1}, {1208, 1}, {CPrintOptionsDlg::IDC_ASK_THUMBS, 0},
                           {CPrintOptionsDlg::IDC_COLLATE, 1}});
        });
        theApp.OnPrintOptions();
        EXPECT_EQ(theApp.m_nPrintThumbsW, c.w) << c.across << "x" << c.down;
        EXPECT_EQ(theApp.m_nPrintThumbsH, c.h) << c.across << "x" << c.down;
        // The counts are checked in the store as well as in theApp, so the two cannot drift apart
        // after a refused entry.
        EXPECT_EQ(Stored("PrintThumbsW"), c.w);
        EXPECT_EQ(Stored("PrintThumbsH"), c.h);
        ASSERT_EQ(m_boxes.size(), c.message ? 1u : 0u) << c.across << "x" << c.down;
        if (c.message)
            EXPECT_TRUE(m_boxes[0].text.startsWith(QStringLiteral("Please enter from 1 to 12")));
        // The other choices are stored either way.
        EXPECT_EQ(Stored("ThumbPrintDontAsk"), 1);
        EXPECT_EQ(Stored("ThumbPrintStyle"), thumbStyle);
        EXPECT_EQ(Stored("ThumbPrintRange"), 0);
        EXPECT_EQ(Stored("ListPrintRange"), 1);
        EXPECT_EQ(Stored("ListPrintStyle"), 1);
        EXPECT_EQ(Stored("ListPrintDontAsk"), 1);
        EXPECT_EQ(Stored("CollateList"), 1);
        ++round;
    }

    // Cancel writes nothing.
    const auto cancel = AnswerNextDialog(CPrintOptionsDlg::IDD, [](Dialog& d) {
        // Had Cancel stored this, ThumbPrintDontAsk would drop to 0; the last check expects the 1
        // from the rounds above.
        d.CheckDlgButton(CPrintOptionsDlg::IDC_ASK_THUMBS, 1);
        d.EndDialog(platform::framework::IDCANCEL);
    });
    theApp.OnPrintOptions();
    EXPECT_EQ(Stored("ThumbPrintDontAsk"), 1);
}

// Joins the two dialogs: what the options command stores has to steer OnPreparePrinting of a real
// thumbnail view.
TEST_F(PrintDialogsTest, WithoutTheQuestionTheThumbnailViewPrintsTheStoredChoice)
{
    CKesDoc* doc = Open(CreateCollection(Engine::SQLite));
    ASSERT_TRUE(doc && AddThumbRecords(doc, 6, [](int) { return QSize(40, 30); }));
    // The factories say what the template can build; here it gets the document already opened, so
    // the frame shows the six records added above.
    DocTemplate thumbs(13, [] { return new CKesDoc; }, [] { return new CThumbFrame; }, [] { return new CThumbView; });
    auto* frame = thumbs.CreateNewFrame(doc);
    ASSERT_TRUE(frame);
    thumbs.InitialUpdateFrame(frame, doc, true);
    auto* view = dynamic_cast<CThumbView*>(frame->GetActiveView());
    ASSERT_TRUE(view);

    // Ask-for-thumbnails cleared in the options: printing starts without the range dialog.
    const auto options = AnswerNextDialog(CPrintOptionsDlg::IDD, [](Dialog& d) {
        // Button 1210 is thumbnail style 1, the info sheets, which is why the view is expected in
        // info sheet mode below.
        CheckAndOk(d, {{CPrintOptionsDlg::IDC_ASK_THUMBS, 0}, {1351, 1}, {1210, 1}});
    });
    theApp.OnPrintOptions();
    ASSERT_EQ(Stored("ThumbPrintDontAsk"), 1);
    int asked = 0;
    // Set up to catch a dialog that should not come: it would be cancelled and counted in asked,
    // instead of blocking the test.
    const auto none = AnswerNextDialog(CPrintRangeDlg::IDD, [](Dialog& d) { d.EndDialog(platform::framework::IDCANCEL); }, &asked);
    platform::framework::PrintInfo info;
    ASSERT_TRUE(view->OnPreparePrinting(info));
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(view->m_bInfoSheetMode);
    // All six records are in the print range, taken from the stored choice without a question.
    EXPECT_EQ(view->m_infoSheet.m_printRange.Count(), 6);
}

}  // namespace
