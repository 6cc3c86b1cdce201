// The Photo CD options command: the dialog shows the settings, OK changes them and hands them
// to the image object, Cancel changes nothing.

#include "tests/document/DocumentTestSupport.h"
#include "tests/views/PrintTestSupport.h"

#include "app/KesApp.h"
#include "media/MediaSettings.h"
#include "media/PcdOptionsDlg.h"
#include "views/FullView.h"

#include "platform/framework/CommandTarget.h"

using namespace kes::test;
using platform::framework::Dialog;

namespace {

class PhotoCdOptionsTest : public DocumentTest {
protected:
    void SetUp() override
    {
        // The base fixture runs first, so the values set below are the ones in force when the test
        // body starts.
        DocumentTest::SetUp();
        theApp.m_bPCDAskAlways = false;
        theApp.m_nPCDPage = 2;
        theApp.m_nPCDColor = 1;
        // Page 2 and colour 1 differ from what OK chooses later (5 and 0), so the assertions can
        // tell a change from a leftover.
        theApp.ApplyMediaSettings();
    }
};

TEST_F(PhotoCdOptionsTest, OkChangesTheSettingsCancelKeepsThem)
{
    int shown = 0;
    {
        // The answer is armed before the command because a modal dialog blocks its caller; the
        // inner scope drops the watch before the next one is set.
        const auto answer = AnswerNextDialog(CPcdOptionsDlg::IDD, [](Dialog& d) {
            EXPECT_EQ(d.IsDlgButtonChecked(CPcdOptionsDlg::IDC_ASK_ALWAYS), 0);
            EXPECT_EQ(d.IsDlgButtonChecked(230), 1);  // 768 x 512
            EXPECT_EQ(d.IsDlgButtonChecked(226), 1);  // full colour
            // Each group's old button is cleared along with setting the new one; 234 comes back as
            // page 5 and 225 as colour 0.
            CheckAndOk(d, {{230, 0}, {234, 1}, {226, 0}, {225, 1}, {CPcdOptionsDlg::IDC_ASK_ALWAYS, 1}});
        }, &shown);
        // The command reaches the application from the menu's route.
        ASSERT_TRUE(theApp.OnCmdMsg(ID_PCD_OPTIONS, platform::framework::CmdCode::Command, nullptr));
    }
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(theApp.m_bPCDAskAlways);
    EXPECT_EQ(theApp.m_nPCDPage, 5);
    EXPECT_EQ(theApp.m_nPCDColor, 0);
    EXPECT_EQ(GetMediaSettings().pcdPage, 5);
    EXPECT_EQ(GetMediaSettings().pcdColor, 0);

    {
        const auto answer = AnswerNextDialog(CPcdOptionsDlg::IDD, [](Dialog& d) {
            EXPECT_EQ(d.IsDlgButtonChecked(234), 1);
            // Another page is picked before cancelling, so a dialog that stored its state on any
            // close would fail the page checks below.
            d.CheckDlgButton(234, 0);
            d.CheckDlgButton(228, 1);
            d.EndDialog(platform::framework::IDCANCEL);
        }, &shown);
        theApp.OnPhotoCdOptions();
    }
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(theApp.m_nPCDPage, 5);
    EXPECT_EQ(GetMediaSettings().pcdPage, 5);
}

}  // namespace
