// The keywords window offscreen on both engines: the typing and choice steps with their button
// states, New, Attach, Detach, Delete and Rename checked in KesKeys and KesK2ID, the keyword
// copy and the paste into the master list, moving between records, and the frame's sizes.

#include "tests/document/DocumentTestSupport.h"
#include "tests/document/ThumbTestSupport.h"

#include "app/KesApp.h"
#include "database/KeywordOperations.h"
#include "document/ConfirmAllDlg.h"
#include "document/KeywordClipboard.h"
#include "document/RangeHint.h"
#include "views/GridView.h"
#include "views/KeywFrame.h"
#include "views/KeywordsView.h"

#include "platform/framework/Beep.h"
#include "platform/framework/CommandTarget.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/FormatMessage.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <deque>

using namespace kes::test;
using platform::framework::DocTemplate;

namespace {

// CreationRect keeps the next cascade position in static members, so these calls depend on their
// order. The explicit positions further down are taken as given and only pulled in where the frame
// would stick out.
TEST(KeywFrameSize, FollowsTheThumbnailSize)
{
    // The cascade position is shared by all keyword frames in the process, so it is set here;
    // otherwise the expected corners would depend on which tests ran before.
    CKeywFrame::s_nCascadeX = CKeywFrame::s_nCascadeY = 16;
    // Room enough: the size from "ThumbSize" 128 at the cascade position, which moves on.
    EXPECT_EQ(CKeywFrame::CreationRect(128, {-1, -1}, {2000, 2000}), QRect(16, 16, 546, 378));
    // Each call with {-1, -1} uses the stored position and moves it on by 16 in both directions.
    EXPECT_EQ(CKeywFrame::CreationRect(128, {-1, -1}, {2000, 2000}).topLeft(), QPoint(32, 32));
    EXPECT_EQ(CKeywFrame::CreationRect(128, {-1, -1}, {2000, 2000}).topLeft(), QPoint(48, 48));
    // After 48 the cascade starts again at 0, not at the 16 this test began with.
    EXPECT_EQ(CKeywFrame::CreationRect(128, {-1, -1}, {2000, 2000}).topLeft(), QPoint(0, 0));
    // Too narrow, then too low: the minimum size, pulled in.
    EXPECT_EQ(CKeywFrame::CreationRect(128, {100, 10}, {500, 2000}), QRect(88, 10, 412, 288));
    // The low area moves only the top edge: 300 - 288 = 12. In the narrow one before it, the left
    // edge gives way: 500 - 412 = 88.
    EXPECT_EQ(CKeywFrame::CreationRect(128, {10, 100}, {2000, 300}), QRect(10, 12, 412, 288));
    // An area smaller than the minimum would give negative corners (200 - 412), so the frame stays
    // at 0, 0 and keeps its minimum size, sticking out to the right and below.
    EXPECT_EQ(CKeywFrame::CreationRect(128, {10, 10}, {200, 200}), QRect(0, 0, 412, 288));
    // The same width as the minimum used by CreationRect above, but 32 more in height (320 against
    // 288).
    EXPECT_EQ(CKeywFrame::MinTrackSize(128), QSize(412, 320));
    EXPECT_EQ(CKeywFrame::MinTrackSize(64), QSize(316, 248));  // never below a 96-pixel thumbnail
}

// Every test starts from three records, the master keywords Sea, Sky and Sun, and a single link
// from Sky to record 1. Tests act on the view's controls or handlers, then compare the lists on
// screen (Items) with the database (Master, Linked), so a change that reaches only one of them is
// noticed.
class KeywordsViewTest : public DocumentTest, public ::testing::WithParamInterface<Engine> {
protected:
    void SetUp() override
    {
        // The base class comes first because the lines below use its directory and document
        // helpers. If an ASSERT here fails, Google Test skips the test body but still runs
        // TearDown, so the settings are saved before anything that can fail.
        DocumentTest::SetUp();
        // State files go to the test's own directory instead of the user's.
        qputenv("XDG_STATE_HOME", m_dir.filePath(QStringLiteral("state")).toUtf8());
        // The order of the four flags must be the same as in the std::tie of TearDown. All four
        // are bool, so a swap would compile and put values back into the wrong settings.
        m_saved = {theApp.m_bConfirmDetachKeyword, theApp.m_bConfirmDeleteKeyword, theApp.m_bDarkBackground, theApp.m_bScaleFont};
        m_nSavedThumbSize = theApp.m_nThumbSize;
        // The expected sizes in the tests are worked out from this thumbnail size, for example the
        // 128 + 16 of the thumbnail frame.
        theApp.m_nThumbSize = 128;
        // With the questions off, detaching and deleting run straight through. A test that wants
        // them turns the flag on and calls AnswerConfirmations first, or the modal dialog would
        // wait for a click.
        theApp.m_bConfirmDetachKeyword = false;
        theApp.m_bConfirmDeleteKeyword = false;
        theApp.m_bDarkBackground = false;
        theApp.m_bScaleFont = false;
        theApp.m_cfKeywords = QStringLiteral("application/x-KES_KEYWORDS");
        m_template = std::make_unique<DocTemplate>(
            KEYWORDS_TEMPLATE_ID, [] { return new CKesDoc; }, [] { return new CKeywFrame; }, [] { return new CKeywordsView; });
        m_doc = Open(CreateCollection(GetParam()));
        ASSERT_TRUE(m_doc);
        ASSERT_TRUE(AddThumbRecords(m_doc, 3, [](int) { return QSize(20, 20); }));
        for (const char* k : {"Sea", "Sky", "Sun"})
            ASSERT_TRUE(GetOrCreateKeyword(m_doc->m_mainSet, QLatin1String(k)));
        // Only record 1 gets a keyword, so records 2 and 3 open with an empty record list unless a
        // test links something itself.
        ASSERT_TRUE(AddKeywordToRecord(m_doc->m_mainSet, 1, FindKeyword(m_doc->m_mainSet, QStringLiteral("Sky"))));
    }
    void TearDown() override
    {
        // The hooks are static and outlive the test, while a lambda set by a test may hold
        // references to its local variables. They are emptied here, which also works after an
        // ASSERT has left the test early.
        CKeywordsView::s_askRecordNumber = {};
        CKeywordsView::s_openThumbnails = {};
        std::tie(theApp.m_bConfirmDetachKeyword, theApp.m_bConfirmDeleteKeyword, theApp.m_bDarkBackground, theApp.m_bScaleFont) = m_saved;
        theApp.m_nThumbSize = m_nSavedThumbSize;
        DocumentTest::TearDown();
    }
    // Opens one more window on the record and returns its view, or null if the frame is not a
    // CKeywFrame. It goes through the template and not the document's command, so calling it twice
    // gives two windows side by side.
    CKeywordsView* Show(std::int32_t id)
    {
        // CreateNewFrame is given only the document, so the record to show has to be stored there
        // before the frame is made.
        m_doc->m_nWindowRecord = id;
        auto* frame = dynamic_cast<CKeywFrame*>(m_template->CreateNewFrame(m_doc));
        if (!frame)
            return nullptr;
        m_template->InitialUpdateFrame(frame, m_doc, true);
        frame->show();
        // Lets the events of showing the window run, so that the tests see a laid-out form.
        QCoreApplication::processEvents();
        return frame->GetKeywordsView();
    }
    // KesKeys as the master list reads it, and the record's links in KesK2ID.
    QStringList Master()
    {
        QStringList all;
        EnumAllKeywords(m_doc->m_mainSet, [&](const QString& k) { all << k; });
        return all;
    }
    // Tests compare the whole list, so the order counts too: with Sky linked first and Sea and Sun
    // after it, the expected result is still Sea, Sky, Sun.
    QStringList Linked(std::int32_t id)
    {
        QStringList all;
        EnumRecordKeywords(m_doc->m_mainSet, id, [&](const QString& k) { all << k; });
        return all;
    }
    // Goes through the rows from top to bottom even for the selected ones, since
    // QListWidget::selectedItems() promises no order.
    static QStringList Items(const QListWidget* list, bool selectedOnly = false)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            if (!selectedOnly || list->item(i)->isSelected())
                texts << list->item(i)->text();
        return texts;
    }
    // The items are selected one at a time, and the view reacts after each. Selecting Sea and Sun
    // therefore passes through a state with Sea alone, which puts "Sea" into the entry. Texts are
    // compared with case, and one not in the list is passed over silently.
    static void Select(QListWidget* list, const QStringList& texts)
    {
        list->clearSelection();
        for (int i = 0; i < list->count(); ++i)
            if (texts.contains(list->item(i)->text()))
                list->item(i)->setSelected(true);
    }
    // The flags stand for New, Delete, Rename, Attach and Detach, in this order: {true, false,
    // true, true, false} means that only Delete and Detach are off.
    static std::vector<bool> Buttons(const CKeywordsView* v)
    {
        return {v->m_pNew->isEnabled(), v->m_pDelete->isEnabled(), v->m_pRename->isEnabled(), v->m_pAttach->isEnabled(),
                v->m_pDetach->isEnabled()};
    }
    // Answers the confirm-all questions with these buttons, in order, keeping their texts.
    void AnswerConfirmations(std::deque<int> buttons)
    {
        // Must be called before the command, which does not return while its dialog is open; the
        // timer fires inside the dialog's own event loop. Give one button for each question
        // expected: once the queue is empty, a further dialog is left open and the command keeps
        // waiting.
        m_answers = std::move(buttons);
        // Questions of an earlier call are dropped, so a test calling this twice counts only the
        // latest ones.
        m_questions.clear();
        // The document owns the timer, which goes on ticking after the answers are used up. A
        // second call adds another timer, and both take from the same queue.
        auto* timer = new QTimer(m_doc);
        QObject::connect(timer, &QTimer::timeout, timer, [this] {
            auto* dialog = qobject_cast<CConfirmAllDlg*>(QApplication::activeModalWidget());
            // Most ticks find no dialog or have nothing left to answer; they leave the queue alone
            // and the next tick looks again.
            if (!dialog || m_answers.empty())
                return;
            // The text is read before the click, because the click closes the dialog.
            m_questions << dialog->GetDlgItemText(CConfirmAllDlg::IDC_MESSAGE);
            const int id = m_answers.front();
            m_answers.pop_front();
            static_cast<QPushButton*>(dialog->GetDlgItem(id))->click();
        });
        timer->start(5);
    }
    static void Settle()
    {
        // Handling one event can post others, such as a close followed by a new layout, so a
        // single round may not be enough.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    std::unique_ptr<DocTemplate> m_template;
    CKesDoc* m_doc = nullptr;
    std::tuple<bool, bool, bool, bool> m_saved;
    int m_nSavedThumbSize = 128;
    std::deque<int> m_answers;
    QStringList m_questions;
};

TEST_P(KeywordsViewTest, OpensOnTheRecordWithBothListsAndItsTitle)
{
    CKeywordsView* view = Show(1);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->GetRecordID(), 1);
    EXPECT_EQ(Items(view->m_pMasterList), (QStringList{"Sea", "Sky", "Sun"}));
    // Each master item carries its keyword's ID as user data, which must match the ID in the
    // database.
    EXPECT_EQ(view->m_pMasterList->item(1)->data(Qt::UserRole).toInt(), FindKeyword(m_doc->m_mainSet, QStringLiteral("Sky")));
    EXPECT_EQ(Items(view->m_pRecordList), QStringList{"Sky"});
    // The entry is empty and nothing is chosen in either list, so there is nothing for a button to
    // act on.
    EXPECT_EQ(Buttons(view), (std::vector<bool>{false, false, false, false, false}));
    EXPECT_EQ(view->GetParentFrame()->windowTitle(), QStringLiteral("Keywords:  r1.jpg"));
    // The form laid itself out: the entry over the master list, the thumbnail in the middle.
    EXPECT_LT(view->m_pEntry->geometry().bottom(), view->m_pMasterList->geometry().top());
    EXPECT_LT(view->m_pMasterList->geometry().right(), view->m_pThumbFrame->geometry().left());
    EXPECT_LT(view->m_pThumbFrame->geometry().right(), view->m_pRecordList->geometry().left());
    // The entry accepts more than the 64 characters a keyword may have, so a text that is too long
    // does reach OnNew, which has to refuse it.
    EXPECT_EQ(view->m_pEntry->maxLength(), 255);
    // The frame is wider than the thumbnail by an eighth of its size: 128 / 8 = 16 here, and 96 /
    // 8 = 12 after the change below.
    EXPECT_EQ(view->m_pThumbFrame->width(), 128 + 16);
    // Another thumbnail size lays the form out again.
    theApp.m_nThumbSize = 96;
    CRangeHint drop(HINT_DROP_BITMAPS, HINT_ALL, HINT_ALL);
    m_doc->NotifyViews(nullptr, 0, &drop);
    Settle();
    EXPECT_EQ(view->m_pThumbFrame->width(), 96 + 12);
}

TEST_P(KeywordsViewTest, TypingAndChoosingSetTheEntryCaretAndButtons)
{
    CKeywordsView* view = Show(1);
    ASSERT_TRUE(view);
    // Another case of a master keyword: the caret goes there, nothing is selected, only Delete.
    view->m_pEntry->setText(QStringLiteral("sKY"));
    // The rows are Sea 0, Sky 1 and Sun 2.
    EXPECT_EQ(view->m_pMasterList->currentRow(), 1);
    EXPECT_TRUE(view->m_pMasterList->selectedItems().isEmpty());
    EXPECT_EQ(Buttons(view), (std::vector<bool>{false, true, false, false, false}));
    // Choosing one master keyword puts it in the entry.
    Select(view->m_pMasterList, {"Sun"});
    EXPECT_EQ(view->m_pEntry->text(), QStringLiteral("Sun"));
    // A new text with one keyword chosen: New and Rename; with two chosen Rename is off.
    view->m_pEntry->setText(QStringLiteral("Sand"));
    // Sun is still chosen from the step before: a text that matches no keyword leaves the choice
    // alone. That is why Rename has its one keyword and Attach is on as well.
    EXPECT_EQ(Buttons(view), (std::vector<bool>{true, false, true, true, false}));
    // Adds Sea to Sun. With two chosen, the typed text stays in the entry instead of being
    // replaced by a keyword.
    view->m_pMasterList->item(0)->setSelected(true);
    EXPECT_EQ(view->m_pEntry->text(), QStringLiteral("Sand"));
    EXPECT_EQ(Buttons(view), (std::vector<bool>{true, false, false, true, false}));
    // An empty entry leaves nothing chosen; with an empty entry and a choice, Delete.
    view->m_pEntry->clear();
    EXPECT_TRUE(view->m_pMasterList->selectedItems().isEmpty());
    // A choice in the record list with an empty entry turns on Detach alone.
    view->m_pRecordList->item(0)->setSelected(true);
    EXPECT_EQ(Buttons(view), (std::vector<bool>{false, false, false, false, true}));
}

TEST_P(KeywordsViewTest, NewMakesAKeywordOnceAndRefusesOneTooLong)
{
    CKeywordsView* view = Show(1);
    ASSERT_TRUE(view);
    view->m_pEntry->setText(QStringLiteral("Sand"));
    view->m_pNew->click();  // the button's click reaches the view as its command
    EXPECT_EQ(Master(), (QStringList{"Sand", "Sea", "Sky", "Sun"}));
    EXPECT_EQ(Items(view->m_pMasterList), Master());
    // Sand sorts before Sea, so the new keyword is at row 0 and the caret goes to it.
    EXPECT_EQ(view->m_pMasterList->currentRow(), 0);
    EXPECT_EQ(view->m_pMasterList->item(0)->data(Qt::UserRole).toInt(), FindKeyword(m_doc->m_mainSet, QStringLiteral("Sand")));
    // The text stays in the entry but is selected, so typing the next keyword replaces it.
    EXPECT_EQ(view->m_pEntry->selectedText(), QStringLiteral("Sand"));
    EXPECT_EQ(Buttons(view), (std::vector<bool>{false, true, false, false, false}));
    // The same text in another case is the same keyword.
    view->m_pEntry->setText(QStringLiteral("SAND"));
    // Called directly, because click() does nothing on a disabled button; this checks that the
    // handler itself makes no duplicate.
    view->OnNew();
    EXPECT_EQ(Master().size(), 4);

    // Longer than the column: refused alike on every engine, with a beep and a message.
    const int beeps = platform::framework::BeepCount();
    // One character over the limit of 64. The beep counter only adds up, hence the value taken
    // beforehand.
    view->m_pEntry->setText(QString(65, QLatin1Char('x')));
    view->OnNew();
    EXPECT_EQ(platform::framework::BeepCount(), beeps + 1);
    EXPECT_EQ(BoxTexts(), QStringList{platform::framework::LoadResourceString(IDS_KEYWORD_NOT_MADE)});
    EXPECT_EQ(Master().size(), 4);
    EXPECT_EQ(view->m_pMasterList->count(), 4);
    // Exactly 64 characters fit.
    view->m_pEntry->setText(QString(64, QLatin1Char('x')));
    view->OnNew();
    EXPECT_EQ(Master().size(), 5);
}

TEST_P(KeywordsViewTest, AttachBeepsForOneAlreadyThereAndSelectsTheOthers)
{
    CKeywordsView* view = Show(1);
    ASSERT_TRUE(view);
    // Sky is selected beforehand to show that attaching replaces the selection: at the end only
    // the two newly attached keywords are selected, and Sky, which was there already, is not.
    view->m_pRecordList->item(0)->setSelected(true);
    Select(view->m_pMasterList, {"Sea", "Sky", "Sun"});
    const int beeps = platform::framework::BeepCount();
    view->OnAttach();
    EXPECT_EQ(platform::framework::BeepCount(), beeps + 1);
    EXPECT_EQ(Linked(1), (QStringList{"Sea", "Sky", "Sun"}));
    EXPECT_EQ(Items(view->m_pRecordList), (QStringList{"Sea", "Sky", "Sun"}));
    EXPECT_EQ(Items(view->m_pRecordList, true), (QStringList{"Sea", "Sun"}));
}

TEST_P(KeywordsViewTest, AttachStopsOnEscAfterEightKeywords)
{
    // With the three from SetUp this makes 13 keywords to attach, enough to go past the eighth.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(GetOrCreateKeyword(m_doc->m_mainSet, QStringLiteral("k%1").arg(i)));
    CKeywordsView* view = Show(2);
    ASSERT_TRUE(view);
    view->m_pMasterList->selectAll();
    theApp.m_bAbort = true;  // Esc waiting for the first pump
    view->OnAttach();
    // The flag was set before the first keyword, yet eight are attached before it is looked at.
    // They stay linked, the other five are left out, and the list shows the same eight.
    EXPECT_EQ(Linked(2).size(), 8);
    EXPECT_EQ(view->m_pRecordList->count(), 8);
}

TEST_P(KeywordsViewTest, DetachAsksOnceWhenAnsweredYesToAll)
{
    // Linked before the window opens, so its record list reads all three from the start.
    ASSERT_TRUE(AddKeywordToRecord(m_doc->m_mainSet, 1, FindKeyword(m_doc->m_mainSet, QStringLiteral("Sea"))));
    ASSERT_TRUE(AddKeywordToRecord(m_doc->m_mainSet, 1, FindKeyword(m_doc->m_mainSet, QStringLiteral("Sun"))));
    CKeywordsView* view = Show(1);
    ASSERT_TRUE(view);
    theApp.m_bConfirmDetachKeyword = true;
    view->m_pRecordList->selectAll();
    AnswerConfirmations({CConfirmAllDlg::IDC_YES_TO_ALL});
    view->OnDetach();
    // From the last to the first: the first question names Sun.
    EXPECT_EQ(m_questions, QStringList{platform::framework::FormatString(IDS_CONFIRM_DETACH_KEYWORD, QStringLiteral("Sun"))});
    EXPECT_TRUE(Linked(1).isEmpty());
    EXPECT_EQ(view->m_pRecordList->count(), 0);
    // Detaching removes links only; the keywords stay in the master list.
    EXPECT_EQ(Master().size(), 3);
}

TEST_P(KeywordsViewTest, DetachAnsweredNoKeepsThatKeyword)
{
    ASSERT_TRUE(AddKeywordToRecord(m_doc->m_mainSet, 1, FindKeyword(m_doc->m_mainSet, QStringLiteral("Sea"))));
    CKeywordsView* view = Show(1);
    ASSERT_TRUE(view);
    theApp.m_bConfirmDetachKeyword = true;
    view->m_pRecordList->selectAll();
    AnswerConfirmations({platform::framework::IDNO, platform::framework::IDYES});  // Sky no, Sea yes
    view->OnDetach();
    // A plain No counts for one keyword only, so Sea is still asked about and detached.
    EXPECT_EQ(m_questions.size(), 2);
    EXPECT_EQ(Linked(1), QStringList{"Sky"});
    EXPECT_EQ(Items(view->m_pRecordList), QStringList{"Sky"});
}

TEST_P(KeywordsViewTest, DeleteRemovesOnlyTheKeywordTheEntryNames)
{
    ASSERT_TRUE(AddKeywordToRecord(m_doc->m_mainSet, 2, FindKeyword(m_doc->m_mainSet, QStringLiteral("Sky"))));
    CKeywordsView* view = Show(1);
    CKeywordsView* other = Show(2);
    ASSERT_TRUE(view && other);
    theApp.m_bConfirmDeleteKeyword = true;
    // Sea and Sun chosen, then Sky typed: only Sky is deleted, everywhere.
    Select(view->m_pMasterList, {"Sea", "Sun"});
    // Typing the name of a keyword that is not among the chosen ones drops the choice, so Sea and
    // Sun are out of danger before Delete runs. The lower case also shows that the keyword is
    // found ignoring case.
    view->m_pEntry->setText(QStringLiteral("sky"));
    ASSERT_TRUE(view->m_pDelete->isEnabled());
    AnswerConfirmations({platform::framework::IDYES});
    view->OnDelete();
    // The question shows the keyword as stored, "Sky", not as typed.
    EXPECT_EQ(m_questions, QStringList{platform::framework::FormatString(IDS_CONFIRM_DELETE_KEYWORD, QStringLiteral("Sky"))});
    EXPECT_EQ(Master(), (QStringList{"Sea", "Sun"}));
    EXPECT_EQ(Items(view->m_pMasterList), (QStringList{"Sea", "Sun"}));
    EXPECT_TRUE(Linked(1).isEmpty());
    EXPECT_TRUE(Linked(2).isEmpty());
    EXPECT_EQ(view->m_pRecordList->count(), 0);
    EXPECT_EQ(other->m_pRecordList->count(), 0) << "the other window filled its record list again";
    EXPECT_FALSE(theApp.IsBusy());

    // Choosing two leaves the first one's text in the entry: both are asked about and, once
    // answered no to all, none goes; without questions both go.
    view->m_pEntry->clear();
    // Choosing Sea alone puts it into the entry, and adding Sun leaves it there. The entry now
    // names one of the chosen keywords, so unlike the typed Sky above it does not narrow the
    // deletion to one.
    view->m_pMasterList->item(0)->setSelected(true);
    view->m_pMasterList->item(1)->setSelected(true);
    ASSERT_EQ(view->m_pEntry->text(), QStringLiteral("Sea"));
    AnswerConfirmations({CConfirmAllDlg::IDC_NO_TO_ALL});
    view->OnDelete();
    EXPECT_EQ(m_questions.size(), 1);
    EXPECT_EQ(Master(), (QStringList{"Sea", "Sun"}));
    theApp.m_bConfirmDeleteKeyword = false;
    // Nothing is chosen again: the choice has outlasted the refusal, and this call deletes both.
    view->OnDelete();
    EXPECT_TRUE(Master().isEmpty());
    EXPECT_EQ(view->m_pMasterList->count(), 0);
}

TEST_P(KeywordsViewTest, RenameTellsEveryRecordWindow)
{
    ASSERT_TRUE(AddKeywordToRecord(m_doc->m_mainSet, 2, FindKeyword(m_doc->m_mainSet, QStringLiteral("Sky"))));
    CKeywordsView* view = Show(1);
    CKeywordsView* other = Show(2);
    ASSERT_TRUE(view && other);
    // Kept to show below that renaming changes the text of the same keyword, so the links of both
    // records remain valid.
    const std::int32_t kid = FindKeyword(m_doc->m_mainSet, QStringLiteral("Sky"));
    // Without exactly one choice: a beep and nothing renamed.
    view->m_pEntry->setText(QStringLiteral("Heaven"));
    const int beeps = platform::framework::BeepCount();
    view->OnRename();
    EXPECT_EQ(platform::framework::BeepCount(), beeps + 1);
    Select(view->m_pMasterList, {"Sky"});
    // The text is set after the choice, because choosing a single keyword would overwrite it with
    // "Sky".
    view->m_pEntry->setText(QStringLiteral("Heaven"));
    ASSERT_TRUE(view->m_pRename->isEnabled());
    view->OnRename();
    EXPECT_EQ(Master(), (QStringList{"Heaven", "Sea", "Sun"}));
    EXPECT_EQ(FindKeyword(m_doc->m_mainSet, QStringLiteral("Heaven")), kid);
    EXPECT_EQ(Items(view->m_pMasterList), Master());
    EXPECT_EQ(Items(view->m_pMasterList, true), QStringList{"Heaven"});
    EXPECT_EQ(view->m_pMasterList->item(0)->data(Qt::UserRole).toInt(), kid);
    // Both windows read their record's keywords again, this one too.
    EXPECT_EQ(Items(view->m_pRecordList), QStringList{"Heaven"});
    EXPECT_EQ(Items(other->m_pRecordList), QStringList{"Heaven"});
}

TEST_P(KeywordsViewTest, CopyAndPasteKeywordsThroughTheClipboard)
{
    CKeywordsView* view = Show(1);
    ASSERT_TRUE(view);
    view->GetParentFrame()->activateWindow();
    // The focused list is the one copied from, and a control has the focus only in an active
    // window.
    view->m_pMasterList->setFocus();
    Select(view->m_pMasterList, {"Sun", "Sea"});
    ASSERT_TRUE(platform::framework::UpdateCommand(*view, ID_KEYWORDS_COPY).m_bEnabled);
    ASSERT_TRUE(platform::framework::ExecuteCommand(*view, ID_KEYWORDS_COPY));
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    // The copy follows the order of the list, not the order Sun, Sea given to Select. Each keyword
    // ends with a line feed, the last one too.
    EXPECT_EQ(mime->data(theApp.m_cfKeywords), QByteArray("Sea\nSun\n"));
    EXPECT_EQ(mime->text(), QStringLiteral("Sea\nSun\n"));

    // Pasting into the master list: known ones skipped (ignoring case), up to the first empty
    // line; a line longer than a keyword is not made.
    auto* data = new QMimeData;
    // Line by line: "sea" is known once its carriage return is dropped, Sand is made, the 70
    // characters are over the limit of 64, Dune is made, and the empty line ends the paste before
    // After. That leaves the three old keywords and two new ones.
    data->setData(theApp.m_cfKeywords, "sea\r\nSand\n" + QByteArray(70, 'x') + "\nDune\n\nAfter\n");
    // The clipboard takes ownership of the data, so the test must not delete it.
    QGuiApplication::clipboard()->setMimeData(data);
    ASSERT_TRUE(platform::framework::UpdateCommand(*view, platform::framework::ID_EDIT_PASTE).m_bEnabled);
    ASSERT_TRUE(platform::framework::ExecuteCommand(*view, platform::framework::ID_EDIT_PASTE));
    EXPECT_EQ(Master(), (QStringList{"Dune", "Sand", "Sea", "Sky", "Sun"}));
    EXPECT_EQ(Items(view->m_pMasterList), Master());
    EXPECT_EQ(view->m_pMasterList->currentItem()->text(), QStringLiteral("Dune"));
    // Pasting into the record list attaches the keywords to the record shown.
    auto* attach = new QMimeData;
    attach->setData(theApp.m_cfKeywords, "Dune\nSea\n");
    QGuiApplication::clipboard()->setMimeData(attach);
    // Moving the focus is all that turns the same paste command from making keywords into
    // attaching them.
    view->m_pRecordList->setFocus();
    ASSERT_TRUE(platform::framework::UpdateCommand(*view, platform::framework::ID_EDIT_PASTE).m_bEnabled);
    ASSERT_TRUE(platform::framework::ExecuteCommand(*view, platform::framework::ID_EDIT_PASTE));
    const QStringList attached = Items(view->m_pRecordList);
    EXPECT_TRUE(attached.contains(QStringLiteral("Dune")) && attached.contains(QStringLiteral("Sea"))) << attached.join(',').toStdString();
}

TEST_P(KeywordsViewTest, EditCommandsActOnTheFocusedEntry)
{
    CKeywordsView* view = Show(1);
    ASSERT_TRUE(view);
    using platform::framework::UpdateCommand;
    const auto enabled = [&](unsigned id) { return UpdateCommand(*view, id).m_bEnabled; };
    view->GetParentFrame()->activateWindow();
    view->m_pEntry->setFocus();
    view->m_pEntry->setText(QStringLiteral("Sand"));
    // Setting the text leaves nothing selected, so there is nothing to copy or clear.
    EXPECT_FALSE(enabled(platform::framework::ID_EDIT_COPY) || enabled(ID_KEYWORDS_EDIT_CLEAR));
    // Selects "Sa". Clearing it leaves "nd", and pasting "Sa" at the start below gives "Sand"
    // again.
    view->m_pEntry->setSelection(0, 2);
    EXPECT_TRUE(enabled(platform::framework::ID_EDIT_CUT) && enabled(platform::framework::ID_EDIT_COPY) && enabled(ID_KEYWORDS_EDIT_CLEAR));
    ASSERT_TRUE(platform::framework::ExecuteCommand(*view, ID_KEYWORDS_EDIT_CLEAR));
    EXPECT_EQ(view->m_pEntry->text(), QStringLiteral("nd"));
    EXPECT_TRUE(enabled(platform::framework::ID_EDIT_UNDO));
    QGuiApplication::clipboard()->setText(QStringLiteral("Sa"));
    view->m_pEntry->setCursorPosition(0);
    ASSERT_TRUE(enabled(platform::framework::ID_EDIT_PASTE));
    ASSERT_TRUE(platform::framework::ExecuteCommand(*view, platform::framework::ID_EDIT_PASTE));
    EXPECT_EQ(view->m_pEntry->text(), QStringLiteral("Sand"));
    // The list's own copy needs a list with the focus.
    EXPECT_FALSE(enabled(ID_KEYWORDS_COPY));
}

TEST_P(KeywordsViewTest, MovesAndGoToRecord)
{
    CKeywordsView* view = Show(2);
    ASSERT_TRUE(view);
    using platform::framework::UpdateCommand;
    const auto enabled = [&](unsigned id) { return UpdateCommand(*view, id).m_bEnabled; };
    // Record 2 is the middle one of three, so there is a record to go back to.
    EXPECT_TRUE(enabled(platform::framework::ID_RECORD_FIRST) && enabled(platform::framework::ID_RECORD_PREV));
    ASSERT_TRUE(platform::framework::ExecuteCommand(*view, platform::framework::ID_RECORD_FIRST));
    EXPECT_EQ(view->GetRecordID(), 1);
    EXPECT_EQ(Items(view->m_pRecordList), QStringList{"Sky"});
    // The document's selection counts from 0, so record 1 is at position 0.
    EXPECT_EQ(m_doc->m_selection.m_nCurrent, 0);
    EXPECT_EQ(view->GetParentFrame()->windowTitle(), QStringLiteral("Keywords:  r1.jpg"));
    EXPECT_FALSE(enabled(platform::framework::ID_RECORD_FIRST) || enabled(platform::framework::ID_RECORD_PREV));
    ASSERT_TRUE(platform::framework::ExecuteCommand(*view, platform::framework::ID_RECORD_LAST));
    EXPECT_EQ(view->GetRecordID(), 3);
    EXPECT_FALSE(enabled(platform::framework::ID_RECORD_NEXT) || enabled(platform::framework::ID_RECORD_LAST));
    ASSERT_TRUE(platform::framework::ExecuteCommand(*view, platform::framework::ID_RECORD_PREV));
    EXPECT_EQ(view->GetRecordID(), 2);

    // Go To Record opens with the record's own number; accepting it stays there.
    int asked = 0;
    // Stands in for the dialog and notes the number it was opened with. It refers to a local
    // variable and must not be called after this test.
    CKeywordsView::s_askRecordNumber = [&](CKesDoc*, int initial) {
        asked = initial;
        return initial;
    };
    view->OnGoToRecord();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(view->GetRecordID(), 2);
    // There are only three records, so 4 is answered with a message and the window stays on record
    // 2.
    CKeywordsView::s_askRecordNumber = [](CKesDoc*, int) { return 4; };
    view->OnGoToRecord();
    EXPECT_EQ(BoxTexts(), QStringList{platform::framework::FormatString(IDS_GOTO_OUT_OF_RANGE, 4)});
    EXPECT_EQ(view->GetRecordID(), 2);
}

TEST_P(KeywordsViewTest, AWindowAskedForARecordAnotherShowsClosesForIt)
{
    CKeywordsView* first = Show(1);
    CKeywordsView* second = Show(2);
    ASSERT_TRUE(first && second);
    // A QPointer becomes null when its frame is deleted, so it can still be asked after the window
    // may have gone.
    QPointer<platform::framework::ChildFrame> secondFrame = second->GetParentFrame();
    second->GoToRecord(1);
    Settle();
    // After closing, the frame may be deleted already or only hidden; both count as closed.
    EXPECT_TRUE(secondFrame.isNull() || !secondFrame->isVisible());
    EXPECT_EQ(theApp.m_keywordViews.size(), 1u);
    EXPECT_EQ(first->GetRecordID(), 1);

    // A deleted record closes its window.
    QPointer<platform::framework::ChildFrame> firstFrame = first->GetParentFrame();
    CRangeHint deleted(HINT_RECORD_DELETED, 1, 1);
    m_doc->NotifyViews(nullptr, 0, &deleted);
    Settle();
    EXPECT_TRUE(firstFrame.isNull() || !firstFrame->isVisible());
    EXPECT_TRUE(theApp.m_keywordViews.empty());
}

// The document's keywords command opens the window on the current record; with
// "MultiRecords" off the same window is switched to the next record asked for.
TEST_P(KeywordsViewTest, TheDocumentOpensAndReusesTheWindow)
{
    platform::framework::DocTemplate* savedTemplate = theApp.m_pKeywordsTemplate;
    const bool savedMulti = theApp.m_bMultiRecords;
    // The document's command makes its window from the application's template, so the fixture's
    // own is lent to it and the old one put back at the end.
    theApp.m_pKeywordsTemplate = m_template.get();
    theApp.m_bMultiRecords = false;
    m_doc->m_selection.SetCurrent(0);
    EXPECT_TRUE(platform::framework::UpdateCommand(*m_doc, ID_VIEW_KEYWORDS).m_bEnabled);
    ASSERT_TRUE(platform::framework::ExecuteCommand(*m_doc, ID_VIEW_KEYWORDS));
    ASSERT_EQ(theApp.m_keywordViews.size(), 1u);
    auto* view = dynamic_cast<CKeywordsView*>(theApp.m_keywordViews.front());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->GetRecordID(), 1);
    EXPECT_EQ(Items(view->m_pRecordList), QStringList{"Sky"});
    // The argument is a position counted from 0, so 2 means record 3, which has no keywords.
    m_doc->OpenKeywordsAt(2);
    Settle();
    EXPECT_EQ(theApp.m_keywordViews.size(), 1u);
    EXPECT_EQ(view->GetRecordID(), 3);
    EXPECT_TRUE(view->m_pRecordList->count() == 0);
    theApp.m_pKeywordsTemplate = savedTemplate;
    theApp.m_bMultiRecords = savedMulti;
}

// Inside an MDI area the frame opens at the cascade position and then takes the form's size
// with its own borders and caption around it.
TEST_P(KeywordsViewTest, TheFrameFitsTheFormInsideTheMainWindowsArea)
{
    QMdiArea area;
    area.resize(1000, 800);
    area.show();
    CKeywFrame::s_nCascadeX = CKeywFrame::s_nCascadeY = 32;
    m_doc->m_nWindowRecord = 1;
    // Show is not used here, because the frame has to be put into the area after it is made but
    // before InitialUpdateFrame sizes it.
    auto* frame = dynamic_cast<CKeywFrame*>(m_template->CreateNewFrame(m_doc));
    ASSERT_TRUE(frame);
    area.addSubWindow(frame);
    m_template->InitialUpdateFrame(frame, m_doc, true);
    Settle();
    CKeywordsView* view = frame->GetKeywordsView();
    ASSERT_TRUE(view);
    EXPECT_EQ(frame->pos(), QPoint(32, 32));
    EXPECT_EQ(view->size(), view->TemplateSize());
    // The view has exactly the size of its form, so the caption and borders must come on top of
    // it.
    EXPECT_GT(frame->height(), view->height());
    EXPECT_EQ(frame->minimumSize(), QSize(412, 320));
    // Opening one frame has moved the cascade on by one step, from 32 to 48.
    EXPECT_EQ(CKeywFrame::s_nCascadeX, 48);
    // Deleted while the area still exists; Qt then removes it from its parent, so the area does
    // not delete it a second time.
    delete frame;
}

// Each TEST_P above runs once per engine; the KeywFrameSize test needs no database and runs just
// once.
INSTANTIATE_TEST_SUITE_P(Engines, KeywordsViewTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);

}  // namespace
