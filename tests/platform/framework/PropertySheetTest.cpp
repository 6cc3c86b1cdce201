/*
 * Runs property sheets inside a live event loop and checks the order in which their pages are
 * called. Pages write "template id hook" entries to one log owned by the fixture, so calls on
 * different pages can be compared as one list of strings. A modal test queues a lambda that starts
 * once DoModal is in its loop; the lambda works the sheet, and the result and log are checked
 * after DoModal returns. SetUp loads the sample language bundle and answers message boxes with a
 * counting handler, so no box waits for a user.
 */
#include "platform/framework/DataExchange.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/PropertyPage.h"
#include "platform/framework/PropertySheet.h"
#include "platform/framework/ResourceManager.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

using namespace platform::framework;

namespace {

// A page that records the hooks the sheet calls, in one log shared by the sheet's pages.
class LogPage : public PropertyPage {
public:
    // The log is kept by reference and must outlive the page; the fixture's member does, as the
    // sheets are locals of the test bodies.
    LogPage(unsigned templateId, std::vector<std::string>& log) : PropertyPage(templateId), m_log(log) {}

    bool m_bActivate = true;  // answer of OnSetActive
    int m_nNext = 0;          // answer of OnWizardNext
    int m_nValue = 5;         // exchanged with edit 1001 of template 110, 0..9

    bool OnInitDialog() override { Note("init"); return PropertyPage::OnInitDialog(); }
    // The base class runs for its effects, but m_bActivate alone gives the answer. The entry is
    // written first, so a page that refuses to be shown still appears in the log.
    bool OnSetActive() override
    {
        Note("active");
        PropertyPage::OnSetActive();
        return m_bActivate;
    }
    // Logged before the base class decides, so a refused attempt to leave the page is logged too.
    bool OnKillActive() override { Note("kill"); return PropertyPage::OnKillActive(); }
    void OnOK() override { Note("ok"); }
    void OnCancel() override { Note("cancel"); }
    // An answer of 0 moves to the next page that accepts, -1 stays, and another value is the
    // template id of the page to go to, such as 113.
    int OnWizardNext() override { Note("next"); return m_nNext; }
    void DoDataExchange(DataExchange& dx) override
    {
        // Pages of other templates exchange nothing here, so no range check can hold them back.
        if (TemplateId() != 110)
            return;
        // The transfer comes before the range check so that the check sees the number just typed
        // and not the previous one.
        DDX_Text(dx, 1001, m_nValue);
        DDV_MinMaxInt(dx, m_nValue, 0, 9);
    }

private:
    void Note(const char* hook) { m_log.push_back(std::to_string(TemplateId()) + " " + hook); }
    std::vector<std::string>& m_log;
};

class PropertySheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(ResourceManager::Instance().LoadLanguageBundle(0, QStringLiteral(KES_SAMPLE_RESOURCE_DIR)), 0);
        SetMessageBoxHandler([this](const MessageBoxRequest&) {
            ++m_nBoxes;
            return IDOK;
        });
    }
    // The handler captures the fixture, so it is removed before the fixture goes away.
    void TearDown() override { SetMessageBoxHandler({}); }

    // Adds pages of the given templates and returns them in order.
    std::vector<LogPage*> AddPages(PropertySheet& sheet, std::initializer_list<unsigned> ids)
    {
        std::vector<LogPage*> pages;
        for (unsigned id : ids) {
            // Nothing in the tests deletes these pages; the returned pointers are only for looking
            // at them while the sheet lives.
            pages.push_back(new LogPage(id, m_log));
            sheet.AddPage(pages.back());
        }
        return pages;
    }

    // Runs the sheet modally while `drive` works it from inside the loop.
    static int RunModal(PropertySheet& sheet, std::function<void()> drive)
    {
        // A zero timer fires only when an event loop runs, which here is the one inside DoModal.
        // With the sheet as context object, the call is dropped if the sheet is destroyed first.
        QTimer::singleShot(0, &sheet, [&sheet, drive] {
            drive();
            // A failed ASSERT in the drive leaves only the lambda. Without this the loop would
            // keep running and the test would hang; -7 then makes the caller's check of the result
            // fail.
            if (sheet.isVisible())
                sheet.EndDialog(-7);  // the drive left the sheet open
        });
        return sheet.DoModal();
    }

    std::vector<std::string> m_log;
    int m_nBoxes = 0;
};

}  // namespace

TEST_F(PropertySheetTest, ModalSheetMakesPagesWhenShownChecksOnLeavingAndAppliesVisitedPages)
{
    PropertySheet sheet(QStringLiteral("Sheet"));
    auto pages = AddPages(sheet, {110, 111, 112});
    const int result = RunModal(sheet, [&] {
        auto* tabs = sheet.findChild<QTabBar*>();
        ASSERT_TRUE(tabs && tabs->isVisible());
        EXPECT_EQ(tabs->tabText(1), QStringLiteral("Second"));
        EXPECT_TRUE(pages[0]->HasWindow());
        // A page gets its window when it is first shown, so adding it to the sheet is not enough.
        EXPECT_FALSE(pages[1]->HasWindow());
        EXPECT_EQ(pages[0]->GetDlgItemText(1001), QStringLiteral("5"));
        ASSERT_TRUE(sheet.Button(ID_APPLY_NOW));
        EXPECT_FALSE(sheet.Button(ID_APPLY_NOW)->isEnabled());

        // A refused value keeps its page: by a tab click and by SetActivePage.
        pages[0]->SetDlgItemText(1001, QStringLiteral("12"));
        // Changing the index raises the same signal as a click, after the tab bar has already
        // moved to 1. The sheet has to move it back when the page refuses, so both indexes are
        // checked.
        tabs->setCurrentIndex(1);
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_EQ(tabs->currentIndex(), 0);
        EXPECT_FALSE(sheet.SetActivePage(1));
        // One box for each refused attempt: 12 lies outside 0 to 9 and was tried twice.
        EXPECT_EQ(m_nBoxes, 2);
        EXPECT_FALSE(pages[1]->HasWindow());

        pages[0]->SetDlgItemText(1001, QStringLiteral("7"));
        tabs->setCurrentIndex(1);
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        EXPECT_EQ(pages[0]->m_nValue, 7);
        EXPECT_TRUE(pages[1]->HasWindow());

        pages[1]->SetModified();
        EXPECT_TRUE(sheet.Button(ID_APPLY_NOW)->isEnabled());
        // Cleared here so that the expected list covers only the two button presses that follow.
        m_log.clear();
        sheet.PressButton(ID_APPLY_NOW);
        EXPECT_FALSE(sheet.Button(ID_APPLY_NOW)->isEnabled());
        sheet.PressButton(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // Apply and OK each check the active page and apply the two pages made; the third page
    // never had a window and is neither made nor applied.
    const std::vector<std::string> expected = {"111 kill", "110 ok", "111 ok", "111 kill", "110 ok", "111 ok"};
    EXPECT_EQ(m_log, expected);
    EXPECT_FALSE(pages[2]->HasWindow());
}

TEST_F(PropertySheetTest, HandlersOfTheSheetAndPagesTakeTheirButtons)
{
    class Sheet : public PropertySheet {
    public:
        Sheet() { OnCommand(ID_APPLY_NOW, [this] { ++m_nApplyHandled; }); }
        int m_nApplyHandled = 0;
    };
    Sheet sheet;
    auto pages = AddPages(sheet, {110});
    // Stays 0 if an ASSERT leaves the drive early, which the check after the loop then reports.
    int done = 0;
    const int result = RunModal(sheet, [&] {
        // Gives Apply a flag to clear; the flag still being set after the press shows that the
        // built-in Apply did not run.
        pages[0]->SetModified();
        m_log.clear();
        sheet.PressButton(ID_APPLY_NOW);  // the sheet's own handler replaces Apply
        EXPECT_EQ(sheet.m_nApplyHandled, 1);
        EXPECT_TRUE(m_log.empty());
        EXPECT_TRUE(pages[0]->IsModified());

        auto* button = qobject_cast<QPushButton*>(pages[0]->GetDlgItem(1002));
        ASSERT_TRUE(button);
        button->click();  // a page button without a handler does nothing
        sheet.PressButton(IDCANCEL);
        done = 1;
    });
    EXPECT_EQ(done, 1);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(m_log.back(), "110 cancel");
}

TEST_F(PropertySheetTest, WizardSkipsRefusingPagesBothWaysAndEndsWithTheFinishCode)
{
    PropertySheet sheet;
    auto pages = AddPages(sheet, {110, 111, 112, 113});
    // With 111 and 112 refusing, Next from index 0 has to land on 3, and Back from 3 on 0.
    pages[1]->m_bActivate = false;
    pages[2]->m_bActivate = false;
    sheet.SetWizardMode();
    const int result = RunModal(sheet, [&] {
        EXPECT_FALSE(sheet.findChild<QTabBar*>()->isVisible());
        EXPECT_FALSE(sheet.Button(IDOK));
        // Visibility can only be checked inside the loop, as a child of a hidden window is never
        // visible. With Next alone, Back is disabled and Finish is hidden.
        sheet.SetWizardButtons(PSWIZB_NEXT);
        EXPECT_FALSE(sheet.Button(ID_WIZBACK)->isEnabled());
        EXPECT_TRUE(sheet.Button(ID_WIZNEXT)->isVisible());
        EXPECT_FALSE(sheet.Button(ID_WIZFINISH)->isVisible());

        sheet.PressButton(ID_WIZNEXT);
        EXPECT_EQ(sheet.GetActiveIndex(), 3);
        sheet.SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
        EXPECT_FALSE(sheet.Button(ID_WIZNEXT)->isVisible());
        sheet.PressButton(ID_WIZBACK);
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        sheet.SetWizardButtons(PSWIZB_NEXT);

        // A Next the page refuses stays; so does a move no page takes.
        pages[0]->m_nNext = -1;
        sheet.PressButton(ID_WIZNEXT);
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        pages[0]->m_nNext = 0;
        pages[3]->m_bActivate = false;
        m_log.clear();
        sheet.PressButton(ID_WIZNEXT);
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        // Page 110 agrees to Next and is left, the three others refuse in turn, and 110 is then
        // made active again.
        const std::vector<std::string> stayed = {"110 next", "110 kill", "111 active", "112 active",
                                                 "113 active", "110 active"};
        EXPECT_EQ(m_log, stayed);

        // Next may name the page to go to.
        pages[3]->m_bActivate = true;
        // This is a template id; the page it names sits at index 3.
        pages[0]->m_nNext = 113;
        sheet.PressButton(ID_WIZNEXT);
        EXPECT_EQ(sheet.GetActiveIndex(), 3);
        sheet.SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
        m_log.clear();
        sheet.PressButton(ID_WIZFINISH);
    });
    EXPECT_EQ(result, ID_WIZFINISH);
    // Finish only checks the active page on leaving; OnOK is not called on it or on the earlier
    // pages.
    EXPECT_EQ(m_log, std::vector<std::string>{"113 kill"});
}

TEST_F(PropertySheetTest, ModelessSheetCanBeRefusedAndRoutesItsOwnButtons)
{
    class Sheet : public PropertySheet {
    public:
        Sheet()
        {
            OnCommand(1389, [this] { ++m_nClicks; });
        }
        // A refusal here makes Create fail and leaves the sheet hidden. The same object can be
        // created later, once m_bBound is set.
        bool OnCreate() override { return m_bBound; }
        bool OnInitDialog() override
        {
            // Records that the first page already has its window when the sheet's own
            // initialisation runs.
            m_bFirstPageMade = GetPage(0)->HasWindow();
            AddButton(1389, QStringLiteral("Close"));
            return true;
        }
        bool m_bBound = false;
        bool m_bFirstPageMade = false;
        int m_nClicks = 0;
    };
    Sheet sheet;
    AddPages(sheet, {111, 112});
    EXPECT_FALSE(sheet.Create());
    EXPECT_FALSE(sheet.isVisible());

    sheet.m_bBound = true;
    ASSERT_TRUE(sheet.Create());
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(sheet.m_bFirstPageMade);
    // A modeless sheet gets neither OK nor Apply; the button added in OnInitDialog works through
    // its command handler.
    EXPECT_FALSE(sheet.Button(IDOK));
    EXPECT_FALSE(sheet.Button(ID_APPLY_NOW));
    sheet.PressButton(1389);
    EXPECT_EQ(sheet.m_nClicks, 1);
    ASSERT_TRUE(sheet.SetActivePage(1));
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    sheet.close();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), IDCANCEL);
}
