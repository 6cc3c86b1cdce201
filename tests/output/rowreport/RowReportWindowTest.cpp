// The row report window offscreen: opened through its template and command, the worker's page
// handed back and redrawn on a change, a resize while drawing, the page buttons, the
// placement, and the settings sheet with its pages writing through to the report.

#include "tests/document/DocumentTestSupport.h"
#include "tests/document/ThumbTestSupport.h"
#include "tests/views/PrintTestSupport.h"
#include "tests/views/SettingsFolderTest.h"

#include "app/KesApp.h"
#include "app/KesMessages.h"
#include "app/WindowPlacement.h"
#include "document/KesDoc.h"
#include "output/ReportFieldsPage.h"
#include "output/ReportSheetPages.h"
#include "output/RowRptFrame.h"
#include "output/RowRptView.h"

#include "platform/framework/DocTemplate.h"
#include "platform/framework/Messages.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QWindow>

using namespace kes::test;
using platform::framework::DocTemplate;

namespace {

// Each test gets its own collection of three records and its own report template. The tests mostly
// write the view's members or call page handlers directly, then let events run until the worker's
// page has come back.
class RowReportWindowTest : public SettingsFolderTest {
protected:
    void SetUp() override
    {
        SettingsFolderTest::SetUp();
        m_template = std::make_unique<DocTemplate>(
            ROW_REPORT_TEMPLATE_ID, [] { return new CKesDoc; }, [] { return new CRowRptFrame; }, [] { return new CRowRptView; });
        // The application gets a bare pointer while the fixture owns the template, so TearDown
        // must clear it before the fixture's members are destroyed.
        theApp.m_pRowReportTemplate = m_template.get();
        // A fatal failure here keeps the test body from running, so the tests can use m_doc
        // without checking it.
        ASSERT_TRUE(MakeCollection(3));
    }
    void TearDown() override
    {
        // The flag is static and would outlive a test that stopped at a failed assertion before
        // resetting it, holding back the workers of later tests.
        CReportToolDrawThread::s_bHoldForTest = false;
        theApp.m_pRowReportTemplate = nullptr;
        SettingsFolderTest::TearDown();
    }
    bool MakeCollection(int count)
    {
        // The path is kept apart from the document, so a test can still name the file after the
        // report window has closed without going through m_doc.
        m_path = CreateCollection(Engine::SQLite);
        m_doc = Open(m_path);
        return m_doc && AddThumbRecords(m_doc, count, [](int) { return QSize(20, 20); });
    }
    // The report window through the document's command.
    CRowRptView* OpenReport(QSize size = QSize(640, 480))
    {
        // Returns null if the command is not carried out or leaves no report view, so callers
        // assert the result before using it.
        if (!platform::framework::ExecuteCommand(*m_doc, ID_ROW_REPORT))
            return nullptr;
        CRowRptView* view = ReportView();
        if (!view)
            return nullptr;
        m_frame = dynamic_cast<CRowRptFrame*>(view->GetParentFrame());
        m_frame->resize(size);
        // The native window handle may not exist at first, hence the null test before asking
        // whether it is exposed. The loop gives up after 100 rounds without failing; a test that
        // needs a drawn page finds that out in WaitForPage.
        for (int i = 0; i < 100 && !(m_frame->windowHandle() && m_frame->windowHandle()->isExposed()); ++i)
            QCoreApplication::processEvents();
        return view;
    }
    // Returns the first report view among the document's views, which may be of other kinds, or
    // null if there is none.
    CRowRptView* ReportView() const
    {
        for (auto* v : m_doc->Views())
            if (auto* view = dynamic_cast<CRowRptView*>(v))
                return view;
        return nullptr;
    }
    // Until the view shows a finished page and no worker runs.
    static bool WaitForPage(CRowRptView* view)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000) {
            // Events run before the first check, so that a repaint the caller has just caused gets
            // a turn before an older page could be taken for the result.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // The size comparison rules out a page drawn before a resize: it is finished and not
            // null, but it does not fit the view any more.
            if (!view->PreviewRunning() && !view->ShownPage().isNull() && view->ShownPage().size() == view->size())
                return true;
        }
        return false;
    }
    // Runs for the full time whatever happens. It suits checks that something does not occur,
    // where there is no condition to wait for.
    static void Pump(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Events delivered (deferred deletions too) until `done` or five seconds have passed: a
    // loaded machine may need more than one short pump.
    static void PumpUntil(const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // Plain event processing does not deliver deferred deletions here, so a frame released
            // through deleteLater would stay alive and m_frame would not become null.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Writing a member of the view tells nobody. Tests that do so send this message afterwards, as
    // the report must hear of the change before it is drawn.
    static void Changed(CRowRptView* view) { platform::framework::SendMessage(view, WM_KES_REPORT_CHANGED, 0, 0); }

    std::unique_ptr<DocTemplate> m_template;
    QString m_path;
    CKesDoc* m_doc = nullptr;
    // Becomes null by itself when the frame is deleted, which is how the closing tests notice that
    // the window is really gone.
    QPointer<CRowRptFrame> m_frame;
};

TEST_F(RowReportWindowTest, OpensOnceThroughItsTemplateAndRedrawsAChange)
{
    CRowRptView* view = OpenReport();
    ASSERT_TRUE(view);
    EXPECT_EQ(m_frame->GetDocTemplate(), m_template.get());
    EXPECT_TRUE(m_frame->windowTitle().contains(m_doc->GetTitle()));
    EXPECT_GE(m_frame->minimumWidth(), 400);
    EXPECT_GE(m_frame->minimumHeight(), 300);
    // The sheet loaded the collection's last settings (the defaults) before any page.
    EXPECT_TRUE(view->m_sheet.isVisible());
    EXPECT_EQ(view->m_strTitle, QStringLiteral("%C Collection Report"));
    EXPECT_FALSE(view->m_columns.empty());
    ASSERT_TRUE(WaitForPage(view));
    const QImage before = view->ShownPage();

    // Showing a finished page starts no further worker.
    const int started = view->WorkersStarted();
    view->update();
    Pump(200);
    EXPECT_EQ(view->WorkersStarted(), started);

    // A second command brings up the same window.
    const auto views = m_doc->Views().size();
    // The command must find the existing view: the number of views stays the same and the lookup
    // returns the same pointer.
    ASSERT_TRUE(platform::framework::ExecuteCommand(*m_doc, ID_ROW_REPORT));
    EXPECT_EQ(m_doc->Views().size(), views);
    EXPECT_EQ(ReportView(), view);

    // A change on the titles page is drawn.
    CReportPropertySheet& sheet = view->m_sheet;
    sheet.SetActivePage(1);
    auto* titles = dynamic_cast<CReportTitlesPage*>(sheet.GetActivePage());
    ASSERT_TRUE(titles);
    // Setting the text from code does not move the focus, so the handler for leaving the edit is
    // called by hand. It carries the text into the view and causes the redraw.
    titles->ControlAs<QLineEdit>(CReportTitlesPage::IDC_TITLE)->setText(QStringLiteral("Something else entirely"));
    titles->OnEditKillFocus(CReportTitlesPage::IDC_TITLE);
    EXPECT_EQ(view->m_strTitle, QStringLiteral("Something else entirely"));
    ASSERT_TRUE(WaitForPage(view));
    // Exactly one more worker than before the edit: the change must be drawn, but not twice.
    EXPECT_EQ(view->WorkersStarted(), started + 1);
    EXPECT_NE(view->ShownPage(), before);
}

TEST_F(RowReportWindowTest, AResizeWhileTheWorkerDrawsStartsANewOne)
{
    // Set before the window opens, so that the first worker is still running when the resize
    // comes. Without it a quick worker could finish first and there would be nothing to cancel.
    CReportToolDrawThread::s_bHoldForTest = true;
    CRowRptView* view = OpenReport(QSize(500, 400));
    ASSERT_TRUE(view);
    for (int i = 0; i < 200 && !view->PreviewRunning(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(view->PreviewRunning());
    const int started = view->WorkersStarted();
    m_frame->resize(700, 520);
    // Waits for the count to move instead of for a page, since no page can be expected while the
    // workers are held.
    for (int i = 0; i < 200 && view->WorkersStarted() == started; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(view->WorkersStarted(), started + 1);
    // The resize gives up the one worker that was drawing for the old size and starts a single
    // replacement.
    EXPECT_EQ(view->WorkersCancelled(), 1);
    // The hold has to end before the wait below; otherwise the wait would run out after its ten
    // seconds.
    CReportToolDrawThread::s_bHoldForTest = false;
    ASSERT_TRUE(WaitForPage(view));
    EXPECT_EQ(view->ShownPage().size(), view->size());
}

TEST_F(RowReportWindowTest, ThePageFollowsTheWorkersCount)
{
    CRowRptView* view = OpenReport();
    ASSERT_TRUE(view);
    ASSERT_TRUE(WaitForPage(view));
    // Three pages: one column each.
    view->m_columns = {1, -1, 2, -1, 3};
    // Page 5 does not exist in a report of three, so the worker has to bring the number back to 3.
    // The page and its count are read with load() because the worker's result is written to them.
    view->m_nPage = 5;
    Changed(view);
    ASSERT_TRUE(WaitForPage(view));
    EXPECT_EQ(view->m_nPage.load(), 3);
    EXPECT_EQ(view->m_nPageCount.load(), 3);
    EXPECT_FALSE(view->CanNextPage());
    EXPECT_TRUE(view->CanPrevPage());
    // The count reaches no further than the page after the current one. Back on page 1 it is
    // therefore 2 although the report has three pages, and going on to page 2 makes it 3 again.
    // That is enough to keep the next-page command available in every step.
    const struct {
        unsigned command;
        int page, count;
    } steps[] = {{ID_REPORT_PREV_PAGE, 2, 3}, {ID_REPORT_PREV_PAGE, 1, 2}, {ID_REPORT_NEXT_PAGE, 2, 3}};
    for (const auto& s : steps) {
        ASSERT_TRUE(platform::framework::ExecuteCommand(*view, s.command));
        // The wait belongs inside the loop: the count for the new page is known only when its
        // layout has finished, and the next command depends on it.
        ASSERT_TRUE(WaitForPage(view));
        EXPECT_EQ(view->m_nPage.load(), s.page);
        EXPECT_EQ(view->m_nPageCount.load(), s.count);
        EXPECT_TRUE(view->CanNextPage());
        EXPECT_EQ(view->CanPrevPage(), s.page > 1);
    }
}

TEST_F(RowReportWindowTest, APlacementOutsideTheMainWindowOpensAtTheTopLeftAndIsStoredOnClose)
{
    WindowPlacement stored;
    // A rectangle of 500 by 400 that starts far beyond the 900 by 700 area, so no part of it could
    // be seen if it were used as stored.
    stored.rcNormalPosition = {50000, 40000, 50500, 40400};
    ASSERT_TRUE(WriteWindowPlacement(m_doc->GetPathName(), QLatin1String(CRowRptFrame::PLACEMENT_ENTRY), &stored));
    QMdiArea area;
    area.resize(900, 700);
    area.show();
    // The frame is built step by step instead of through OpenReport, because it must sit in the
    // MDI area before InitialUpdateFrame runs. The expected position is measured against that
    // area's viewport.
    m_frame = dynamic_cast<CRowRptFrame*>(m_template->CreateNewFrame(m_doc));
    ASSERT_TRUE(m_frame);
    area.addSubWindow(m_frame);
    m_template->InitialUpdateFrame(m_frame, m_doc, true);
    Pump(50);
    EXPECT_EQ(m_frame->geometry().topLeft(), QPoint(0, 0));
    // QRect's bottomRight is one less than left plus width. A frame at 0 that is 32 smaller than
    // the viewport thus ends at the width minus 33, and the same holds for the height.
    EXPECT_EQ(m_frame->geometry().bottomRight(), QPoint(area.viewport()->width() - 33, area.viewport()->height() - 33));
    // Differs from both the stored rectangle and the corrected one, so the values read back can
    // only come from the geometry at closing.
    m_frame->setGeometry(10, 20, 450, 330);
    m_frame->close();
    PumpUntil([this] { return m_frame.isNull(); });
    EXPECT_TRUE(m_frame.isNull());
    WindowPlacement back;
    ASSERT_TRUE(ReadWindowPlacement(m_path, QLatin1String(CRowRptFrame::PLACEMENT_ENTRY), &back));
    EXPECT_EQ(back.rcNormalPosition.left, 10);
    EXPECT_EQ(back.rcNormalPosition.top, 20);
    EXPECT_EQ(back.flags, 0u);
}

TEST_F(RowReportWindowTest, ClosingTheSheetClosesTheWindowAndKeepsTheSettings)
{
    CRowRptView* view = OpenReport();
    ASSERT_TRUE(view);
    // Built while the window is still open, so that nothing has to be asked of the document after
    // the close.
    const QString key = QStringLiteral("KESRPT@@@") + m_doc->GetTitle();
    view->m_strFooter = QStringLiteral("kept %P");
    Changed(view);
    // The click goes to the sheet's own button, not to the frame: closing the sheet has to take
    // the whole report window with it. The footer is then read from the stored profile, since the
    // view may no longer be used.
    view->m_sheet.CloseButton()->click();
    PumpUntil([this] { return m_frame.isNull(); });
    EXPECT_TRUE(m_frame.isNull());
    EXPECT_EQ(theApp.GetProfileString(key, QStringLiteral("_FOOTER"), QString()), QStringLiteral("kept %P"));
}

// Create needs both a view and a bound store. The sheet is tried with neither and then with the
// view alone, and must refuse both times without becoming visible.
TEST_F(RowReportWindowTest, TheSheetRefusesToOpenUnbound)
{
    CReportPropertySheet sheet(QStringLiteral("Custom Report Dialog"));
    QWidget owner;
    EXPECT_FALSE(sheet.Create(&owner));
    CRowRptView view;
    sheet.m_pView = &view;
    EXPECT_FALSE(sheet.Create(&owner));  // the store still unbound
    EXPECT_FALSE(sheet.isVisible());
}

// ---- the pages ----------------------------------------------------------------------------------

TEST_F(RowReportWindowTest, LayoutPageTakesMeasuresWithTheirMinimumsAndTheStoresLimits)
{
    CRowRptView* view = OpenReport();
    ASSERT_TRUE(view);
    CReportPropertySheet& sheet = view->m_sheet;
    sheet.SetActivePage(2);
    auto* page = dynamic_cast<CReportLayoutPage*>(sheet.GetActivePage());
    ASSERT_TRUE(page);
    using P = CReportLayoutPage;
    // Column width 1200 and left margin 500 unless a case says otherwise; paper 8500.
    const struct {
        const char* what;
        int id;
        const char* typed;
        int before, stored;
        const char* shown;
        bool reported;
        int columnWidth = 1200;
    } cases[] = {
        {"column width below its minimum", P::IDC_COLUMN_WIDTH, "0.5", 1200, 750, "0.750", true},
        {"the minimum again still repaints", P::IDC_COLUMN_WIDTH, "0.25", 750, 750, "0.750", true},
        {"the same value reports nothing", P::IDC_COLUMN_WIDTH, "0.750", 750, 750, "0.750", false},
        {"paper rounds to the thousandth", P::IDC_PAPER_WIDTH, "4.1", 8500, 4100, "4.1", true},
        {"paper", P::IDC_PAPER_WIDTH, "8.5", 4100, 8500, "8.5", true},
        {"paper below 4 inches", P::IDC_PAPER_WIDTH, "3", 8500, 4000, "4.000", true},
        {"paper beyond 24 inches", P::IDC_PAPER_WIDTH, "30", 4000, 24000, "24.000", true},
        {"paper too narrow for two columns", P::IDC_PAPER_WIDTH, "5", 8500, 8500, "8.500", false, 2500},
        {"a column too wide for the paper", P::IDC_COLUMN_WIDTH, "4", 1200, 1200, "1.200", false},
        {"a margin that leaves no room", P::IDC_LEFT_MARGIN, "3.9", 500, 500, "0.500", false},
        {"left margin below its minimum", P::IDC_LEFT_MARGIN, "0", 500, 100, "0.100", true},
        {"a negative top margin", P::IDC_TOP_MARGIN, "-1", 500, 1000, "-1", true},
        {"an empty top margin", P::IDC_TOP_MARGIN, "", 1000, 0, "", true},
    };
    for (const auto& c : cases) {
        // The limits depend on one another, so column width, left margin and paper are put back
        // before each case; a value left by the case before could change what is refused. The
        // case's own starting value must follow these resets or it would be overwritten.
        view->m_nColumnWidth = c.columnWidth;
        view->m_nLeftMargin = 500;
        view->m_nPaperWidth = 8500;
        int* bound = c.id == P::IDC_COLUMN_WIDTH ? &view->m_nColumnWidth : c.id == P::IDC_PAPER_WIDTH ? &view->m_nPaperWidth
                     : c.id == P::IDC_LEFT_MARGIN                         ? &view->m_nLeftMargin
                                                                           : &view->m_nTopMargin;
        *bound = c.before;
        // Fills the edits from the view and therefore has to come before the typed text is set,
        // which it would otherwise replace.
        page->RefreshControls();
        auto* edit = page->ControlAs<QLineEdit>(c.id);
        ASSERT_TRUE(edit) << c.what;
        edit->setText(QString::fromLatin1(c.typed));
        // Cleared directly before the handler runs, so that the flag afterwards speaks for this
        // edit alone.
        sheet.m_bChanged = false;
        page->OnMeasureEdited(c.id);
        EXPECT_EQ(*bound, c.stored) << c.what;
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown)) << c.what;
        EXPECT_EQ(sheet.m_bChanged, c.reported) << c.what;
    }

    // Lines per row: typed values are kept beyond the list, never below 1.
    auto* lines = page->ControlAs<QComboBox>(P::IDC_LINES);
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->count(), 10);
    // The index shows whether the text matches an entry of the list: 3 is the third entry, index
    // 2, while 12 is stored without matching any. For 0 one line is stored, but the text is not
    // corrected under the user's hands, so the index stays -1.
    const struct {
        const char* typed;
        int stored, index;
    } typed[] = {{"12", 12, -1}, {"3", 3, 2}, {"0", 1, -1}, {"", 1, -1}, {"-4", 1, -1}};
    for (const auto& t : typed) {
        lines->setEditText(QString::fromLatin1(t.typed));
        EXPECT_EQ(view->m_nLinesPerRow, t.stored) << t.typed;
        EXPECT_EQ(lines->currentIndex(), t.index) << t.typed;
    }
}

TEST_F(RowReportWindowTest, TemplatesPageButtonsFollowTheNameAndTheChangedFlag)
{
    CRowRptView* view = OpenReport();
    ASSERT_TRUE(view);
    CReportPropertySheet& sheet = view->m_sheet;
    view->m_strTitle = QStringLiteral("Stored one");
    // Saved before the templates page is shown, so that the page finds one name when it fills its
    // box.
    ASSERT_EQ(sheet.m_template.SaveTemplate(QStringLiteral("Weekly")), 1);
    sheet.SetActivePage(4);
    auto* page = dynamic_cast<CReportTemplatesPage*>(sheet.GetActivePage());
    ASSERT_TRUE(page);
    auto* combo = page->ControlAs<QComboBox>(CReportTemplatesPage::IDC_NAME);
    auto* save = page->ControlAs<QPushButton>(CReportTemplatesPage::IDC_SAVE);
    auto* del = page->ControlAs<QPushButton>(CReportTemplatesPage::IDC_DELETE);
    ASSERT_TRUE(combo && save && del);
    ASSERT_EQ(combo->count(), 1);
    const QString saveNew = LoadKesString(IDS_REPORT_SAVE_NEW), saveOld = LoadKesString(IDS_REPORT_SAVE_EXISTING);
    // Save needs a name and unsaved changes; Delete needs a name that is already stored. Names
    // match without regard to case, so WEEKLY finds Weekly and the caption turns to the one for an
    // existing template.
    const struct {
        const char* text;
        bool changed, save, del;
        QString caption;
    } cases[] = {
        {"Monthly", true, true, false, saveNew},
        {"", true, false, false, saveNew},
        {"WEEKLY", true, true, true, saveOld},
        {"weekly", false, false, true, saveOld},
    };
    for (const auto& c : cases) {
        // The flag must be set before the text, because the buttons are worked out when the text
        // changes. The other way round they would show the flag of the case before.
        sheet.m_bChanged = c.changed;
        combo->setEditText(QString::fromLatin1(c.text));
        EXPECT_EQ(save->isEnabled(), c.save) << c.text;
        EXPECT_EQ(del->isEnabled(), c.del) << c.text;
        EXPECT_EQ(save->text(), c.caption) << c.text;
    }

    // Choosing the template loads it, repaints and disables Save; a later change on another
    // page enables it again when this page is next shown.
    view->m_strTitle = QStringLiteral("Unsaved");
    sheet.m_bChanged = true;
    page->OnSelectTemplate(0);
    EXPECT_EQ(view->m_strTitle, QStringLiteral("Stored one"));
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(del->isEnabled());
    // The titles page is not the one shown, so loading just marks it; it would otherwise go on
    // showing the old title.
    EXPECT_TRUE(sheet.m_pTitlesPage->m_bRefresh);
    sheet.SetActivePage(3);
    // Reports a change the way an edit on that page would. The templates page hears nothing of it
    // at this moment and works out its buttons again when it becomes active.
    dynamic_cast<CReportPage*>(sheet.GetActivePage())->NotifyChanged();
    sheet.SetActivePage(4);
    EXPECT_TRUE(save->isEnabled());

    // Save under a new name adds it; Delete takes it away again.
    combo->setEditText(QStringLiteral("Monthly"));
    page->OnSaveTemplate();
    EXPECT_EQ(combo->count(), 2);
    EXPECT_FALSE(sheet.m_bChanged);
    // Saving also marks the other pages, as loading does.
    EXPECT_TRUE(sheet.m_pFieldsPage->m_bRefresh);
    // Acts on the name still standing in the box, Monthly. Afterwards the box is empty, so the
    // deleted name cannot be saved again by accident.
    page->OnDeleteTemplate();
    EXPECT_EQ(combo->count(), 1);
    EXPECT_EQ(CReportTemplate::TemplateNames(), QStringList{QStringLiteral("Weekly")});
    EXPECT_TRUE(combo->currentText().isEmpty());
}

TEST_F(RowReportWindowTest, RestoreDefaultsRefreshesTheShownPageAndMarksTheOthers)
{
    CRowRptView* view = OpenReport();
    ASSERT_TRUE(view);
    CReportPropertySheet& sheet = view->m_sheet;
    sheet.SetActivePage(1);
    auto* titles = dynamic_cast<CReportTitlesPage*>(sheet.GetActivePage());
    view->m_strTitle = QStringLiteral("Mine");
    // Puts "Mine" into the edit first. Without this the edit might still hold the default title,
    // and the check after the click would prove nothing.
    titles->RefreshControls();
    sheet.RestoreButton()->click();
    EXPECT_EQ(view->m_strTitle, QStringLiteral("%C Collection Report"));
    EXPECT_EQ(titles->ControlAs<QLineEdit>(CReportTitlesPage::IDC_TITLE)->text(), QStringLiteral("%C Collection Report"));
    // The shown page is refreshed at once and needs no mark, while the fonts page keeps one until
    // it is shown. Restoring counts as a change, so the settings can be saved to a template
    // afterwards.
    EXPECT_FALSE(titles->m_bRefresh);
    EXPECT_TRUE(sheet.m_pFontsPage->m_bRefresh);
    EXPECT_TRUE(sheet.m_bChanged);
}

TEST_F(RowReportWindowTest, TitlesPageInsertsMacrosIntoTheButtonsEditAndSetsAlignments)
{
    CRowRptView* view = OpenReport();
    ASSERT_TRUE(view);
    CReportPropertySheet& sheet = view->m_sheet;
    sheet.SetActivePage(1);
    auto* page = dynamic_cast<CReportTitlesPage*>(sheet.GetActivePage());
    ASSERT_TRUE(page);
    using T = CReportTitlesPage;
    view->m_strFooter = QStringLiteral("Page  of report");
    page->RefreshControls();
    // The focus is put in the title edit on purpose: the macro has to go to the edit that belongs
    // to the pressed button, whichever edit has the focus.
    page->ControlAs<QLineEdit>(T::IDC_TITLE)->setFocus();
    // Position 5 lies between the two blanks of "Page  of report", so inserting %P there gives
    // "Page %P of report".
    page->ControlAs<QLineEdit>(T::IDC_FOOTER)->setCursorPosition(5);
    // The footer button's menu: the macros, then the alignment, checked as it stands.
    QMenu* menu = page->MacroMenu(T::IDC_FOOTER_MACROS);
    ASSERT_TRUE(menu);
    // Asking for the menu records which edit the macro is meant for, so it must come before
    // OnMenuCommand. The alignment commands name their own line and do not depend on it.
    EXPECT_EQ(page->m_nMacroTarget, T::IDC_FOOTER);
    QStringList checked;
    for (QAction* a : menu->actions())
        if (a->isChecked())
            checked << a->text();
    EXPECT_EQ(checked, QStringList{LoadKesString(IDS_ALIGN_RIGHT)});
    page->OnMenuCommand(T::ID_MACRO_PAGE);
    EXPECT_EQ(view->m_strFooter, QStringLiteral("Page %P of report"));
    // The inserted macro is left selected, so typing replaces it as a whole.
    EXPECT_EQ(page->ControlAs<QLineEdit>(T::IDC_FOOTER)->selectedText(), QStringLiteral("%P"));
    // 0 is left and 1 is right. The rows build on each other: each command changes its own line
    // and leaves the other as the row before set it, the first row starting from a footer aligned
    // right.
    const struct {
        unsigned command;
        int header, footer;
    } alignments[] = {{T::ID_HEADER_LEFT, 0, 1}, {T::ID_FOOTER_LEFT, 0, 0}, {T::ID_HEADER_RIGHT, 1, 0}, {T::ID_FOOTER_RIGHT, 1, 1}};
    for (const auto& a : alignments) {
        page->OnMenuCommand(a.command);
        EXPECT_EQ(view->m_nHeaderLoc, a.header) << a.command;
        EXPECT_EQ(view->m_nFooterLoc, a.footer) << a.command;
    }
    EXPECT_EQ(page->ControlAs<QLineEdit>(T::IDC_TITLE)->maxLength(), 48);
}

TEST_F(RowReportWindowTest, FieldsPageShowsWhatTheListNamesAndKeepsTheRest)
{
    CRowRptView* view = OpenReport();
    ASSERT_TRUE(view);
    CReportPropertySheet& sheet = view->m_sheet;
    // 99 names no field and the second 7 is a repeat, so four entries give two rows. Shown row 0
    // is position 1 in the column list, which is what the removal below has to respect.
    view->m_columns = {99, 2, 7, 7};
    CReportFieldsPage* page = sheet.m_pFieldsPage;
    ASSERT_EQ(sheet.GetActivePage(), page);
    // The columns were written straight into the view, so the page must read them again before its
    // list can be used.
    page->RefreshControls();
    QListWidget* report = page->ReportList();
    ASSERT_TRUE(report);
    ASSERT_EQ(report->count(), 2);
    // The item carries the field number as user data, so the check does not depend on the label
    // shown for it.
    EXPECT_EQ(report->item(0)->data(Qt::UserRole).toInt(), 2);
    // Removing the shown 2 removes that entry, not the hidden one before it.
    report->item(0)->setSelected(true);
    page->OnRemoveColumns();
    // The repeated 7 survives as well: removing one entry must not clean up others that the page
    // does not show.
    EXPECT_EQ(view->m_columns, (std::vector<int>{99, 7, 7}));
    page->UpdateButtons();
    // Nothing is selected in the available list, so there is nothing to add, while the remaining
    // shown 7 is enough to keep Remove All on.
    EXPECT_FALSE(page->GetDlgItem(CReportFieldsPage::IDC_ADD)->isEnabled());
    EXPECT_TRUE(page->GetDlgItem(CReportFieldsPage::IDC_REMOVE_ALL)->isEnabled());
}

}  // namespace
