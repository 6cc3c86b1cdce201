/*
 * Checks the edit control that filters keys by mode and validates its content. The rules are
 * tested first as static functions on plain text, FilterNumber for one key and IsValidText for a
 * whole entry, then through real key events on the widget. The last tests use a shown window,
 * because validation there is started by the focus leaving the field. Message boxes are answered
 * by a handler that records them, and beeps are counted by difference.
 */
#include "app/EditCtrl.h"
#include "app/KesApp.h"

#include "platform/framework/Beep.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/ResourceManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace platform::framework;

namespace {

using Edit = CEditCtrl::NumberEdit;

// Types the characters one by one, as keys.
void Type(QWidget* w, const QString& keys)
{
    // Goes through Latin-1, so only characters of that set can be typed with it.
    for (QChar c : keys)
        QTest::keyClick(w, c.toLatin1());
}

TEST(EditCtrlTest, NumberFilterTable)
{
    struct Case {
        const char* text;
        int selStart, selEnd;
        char ch;
        int maxLength;
        Edit::Result result;
        const char* after;  // the text when Changed
        int caret;
    };
    // The key is put in place of the selection first, and the result is then cut at the first
    // character that cannot belong to a number. With "1234", the caret at 2 and x, the text
    // "12x34" becomes "12". A maximum length of 0 means no limit. The length is judged after the
    // selection is gone, so 9 over the 2 of "123" still fits into 3.
    const Case cases[] = {
        {"", 0, 0, '-', 0, Edit::Changed, "-", 1},        // a sign starts a number
        {"-", 1, 1, '1', 0, Edit::Changed, "-1", 2},
        {"-12", 3, 3, '.', 0, Edit::Changed, "-12.", 4},
        {"", 0, 0, 'a', 0, Edit::Rejected, "", 0},
        {"", 0, 0, ' ', 0, Edit::Rejected, "", 0},
        {"-", 1, 1, '-', 0, Edit::Rejected, "-", 0},
        {"1.5", 3, 3, '.', 0, Edit::Changed, "1.5", 3},   // a second point cuts itself off
        {"1234", 2, 2, 'x', 0, Edit::Changed, "12", 2},   // everything from the letter on goes
        {"123", 3, 3, '4', 3, Edit::TooLong, "", 0},
        {"123", 1, 2, '9', 3, Edit::Changed, "193", 2},   // typing over a selection
        {"5", 0, 0, '.', 0, Edit::Changed, ".5", 1},
        {"12", 1, 1, '!', 0, Edit::Unchanged, "", 0},
        {"12", 1, 1, '(', 0, Edit::Unchanged, "", 0},
        {"123", 2, 2, '\b', 0, Edit::Changed, "13", 1},
        {"1234", 1, 3, '\b', 0, Edit::Changed, "14", 1},
        {"12", 0, 0, '\b', 0, Edit::Unchanged, "", 0},
        {"123456", 6, 6, '\b', 3, Edit::Changed, "12345", 5},  // deleting is never too long
    };
    for (const Case& c : cases) {
        const Edit e = CEditCtrl::FilterNumber(QString::fromLatin1(c.text), c.selStart, c.selEnd, QLatin1Char(c.ch), c.maxLength);
        EXPECT_EQ(e.result, c.result) << c.text << " + " << c.ch;
        // Text and caret are compared for a changed text only; in the other rows those two columns
        // are fillers.
        if (c.result == Edit::Changed) {
            EXPECT_EQ(e.text, QString::fromLatin1(c.after)) << c.text << " + " << c.ch;
            EXPECT_EQ(e.caret, c.caret) << c.text << " + " << c.ch;
        }
    }
}

TEST(EditCtrlTest, TypingIsFilteredByMode)
{
    CEditCtrl number;
    number.m_nEditMode = EDIT_NUMBER;
    Type(&number, QStringLiteral("-12.5"));
    EXPECT_EQ(number.text(), "-12.5");
    EXPECT_TRUE(number.isModified());
    Type(&number, QStringLiteral("."));
    EXPECT_EQ(number.text(), "-12.5");

    // Same case as in the table, now through the widget: the letter itself disappears and takes
    // "34" with it, and the caret must stay at the cut so that Backspace removes the 2.
    number.setText(QStringLiteral("1234"));
    number.setCursorPosition(2);
    Type(&number, QStringLiteral("a"));
    EXPECT_EQ(number.text(), "12");
    EXPECT_EQ(number.cursorPosition(), 2);
    QTest::keyClick(&number, Qt::Key_Backspace);
    EXPECT_EQ(number.text(), "1");

    number.m_nMaxLength = 3;
    number.setText(QStringLiteral("123"));
    number.setCursorPosition(3);
    // The counter runs on through the process, so only its increase means something.
    const int beeps = BeepCount();
    Type(&number, QStringLiteral("4"));
    EXPECT_EQ(number.text(), "123");
    EXPECT_EQ(BeepCount(), beeps + 1);

    CEditCtrl alnum;
    alnum.m_nEditMode = EDIT_ALNUM;
    Type(&alnum, QStringLiteral("a b-7_Z"));
    EXPECT_EQ(alnum.text(), "ab7Z");
    QTest::keyClick(&alnum, Qt::Key_Backspace);
    EXPECT_EQ(alnum.text(), "ab7");

    CEditCtrl date;
    date.m_nEditMode = EDIT_DATE;
    // Date mode lets every one of these keys through, as a half-typed date cannot be judged; the
    // check comes when the field is left.
    Type(&date, QStringLiteral("12/29/1998 x"));
    EXPECT_EQ(date.text(), "12/29/1998 x");
}

TEST(EditCtrlTest, PastedTextIsNotFilteredButNoTypingIsReadOnly)
{
    QApplication::clipboard()->setText(QStringLiteral("abc"));
    CEditCtrl number;
    number.m_nEditMode = EDIT_NUMBER;
    // Pasting goes past the key filter, which is why Validate has to look at the whole text again.
    number.paste();
    EXPECT_EQ(number.text(), "abc");
    EXPECT_FALSE(number.Validate());

    CEditCtrl fixed;
    fixed.m_nEditMode = EDIT_NOTYPING;
    fixed.setText(QStringLiteral("hello"));
    fixed.setCursorPosition(2);
    // Each way of changing the text by keyboard is tried in turn: deleting, typing, pasting and
    // cutting. Copying must still work.
    QTest::keyClick(&fixed, Qt::Key_Delete);
    QTest::keyClick(&fixed, Qt::Key_Backspace);
    Type(&fixed, QStringLiteral("x"));
    QTest::keyClick(&fixed, Qt::Key_V, Qt::ControlModifier);
    fixed.selectAll();
    QTest::keyClick(&fixed, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(fixed.text(), "hello");
    EXPECT_TRUE(fixed.isReadOnly());  // so the context menu offers only copying
    fixed.selectAll();
    QTest::keyClick(&fixed, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "hello");

    // Leaving the mode gives the typing back.
    fixed.m_nEditMode = EDIT_ANY;
    // The text is still selected from the copying above; End drops the selection, otherwise the
    // "!" would replace "hello".
    QTest::keyClick(&fixed, Qt::Key_End);
    Type(&fixed, QStringLiteral("!"));
    EXPECT_EQ(fixed.text(), "hello!");
}

TEST(EditCtrlTest, ValidationTable)
{
    theApp.m_nTimeFormat = 2;
    struct Case {
        int mode;
        const char* text;
        bool ok;
    };
    // Validation is stricter than the filter: "-" and ".5" can both arise while typing but are not
    // accepted as finished numbers. An empty number and a date of blanks count as no entry and
    // pass. Modes without a rule of their own accept any text.
    for (const Case& c : {Case{EDIT_NUMBER, "", true}, Case{EDIT_NUMBER, "12", true}, Case{EDIT_NUMBER, " -3.5", true},
                          Case{EDIT_NUMBER, "-", false}, Case{EDIT_NUMBER, ".5", false}, Case{EDIT_NUMBER, "x1", false},
                          Case{EDIT_DATE, "", true}, Case{EDIT_DATE, "   ", true}, Case{EDIT_DATE, "12/29/1998", true},
                          Case{EDIT_DATE, "12/29", false}, Case{EDIT_DATE, "02/30/1998", false}, Case{EDIT_ANY, "x", true},
                          Case{EDIT_ALNUM, "-", true}, Case{3, "anything", true}})
        EXPECT_EQ(CEditCtrl::IsValidText(c.mode, QString::fromLatin1(c.text)), c.ok) << c.mode << " " << c.text;
}

// A window with a date field, a plain field and a Cancel button, shown and active.
class FocusTest : public ::testing::Test {
protected:
    // The handler and the date format must be in place before the focus first moves, since leaving
    // the date field uses both.
    void SetUp() override
    {
        theApp.m_nTimeFormat = 2;
        ResourceManager::Instance().SetResourceFolder(QStringLiteral(KES_BUILD_RESOURCE_DIR));
        ResourceManager::Instance().LoadLanguageBundle(0);
        SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            m_boxes.push_back(r);
            return IDOK;
        });
        // The layout hands the three controls to m_window, which deletes them; the pointers in the
        // fixture do not own anything.
        auto* layout = new QVBoxLayout(&m_window);
        m_date = new CEditCtrl;
        m_date->m_nEditMode = EDIT_DATE;
        m_other = new QLineEdit;
        m_cancel = new QPushButton(QStringLiteral("Cancel"));
        // Cancel is marked by its control id, so the date field can recognize it without relying
        // on the caption.
        m_cancel->setProperty("kesControlId", IDCANCEL);
        layout->addWidget(m_date);
        layout->addWidget(m_other);
        layout->addWidget(m_cancel);
        m_window.show();
        m_window.activateWindow();
        // Qt gives a widget the keyboard focus only in the active window, so the tests would prove
        // nothing without this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        m_date->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), m_date);
    }
    // The handler holds a pointer to this fixture and must be gone before the fixture is
    // destroyed.
    void TearDown() override { SetMessageBoxHandler(nullptr); }

    QWidget m_window;
    CEditCtrl* m_date = nullptr;
    QLineEdit* m_other = nullptr;
    QPushButton* m_cancel = nullptr;
    std::vector<MessageBoxRequest> m_boxes;
};

TEST_F(FocusTest, AnInvalidDateShowsMessage130AndKeepsTheFocus)
{
    m_date->setText(QStringLiteral("12/29"));
    const int beeps = BeepCount();
    // The test processes no events of its own after this call: the message, the beep and the
    // return of the focus all have to happen while the focus is being moved.
    m_other->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, ResourceManager::Instance().String(IDS_ENTRY_NOT_VALID));
    EXPECT_FALSE(m_boxes[0].text.isEmpty());
    EXPECT_EQ(m_boxes[0].parent, m_date);
    EXPECT_EQ(m_boxes[0].type & MB_TYPEMASK, MB_OK);
    EXPECT_EQ(BeepCount(), beeps + 1);
    EXPECT_EQ(QApplication::focusWidget(), m_date);

    // Blanks only, and a valid date, let the focus go.
    for (const char* text : {"   ", "12/29/1998"}) {
        m_date->setText(QString::fromLatin1(text));
        m_date->setFocus(Qt::TabFocusReason);
        m_other->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(QApplication::focusWidget(), m_other) << text;
    }
    // Still the one box from the invalid date, so neither of the two accepted texts raised
    // another.
    EXPECT_EQ(m_boxes.size(), 1u);
}

TEST_F(FocusTest, CancelAndLeavingTheWindowDoNotTrapTheUser)
{
    m_date->setText(QStringLiteral("not a date"));
    // The date is as wrong as before, but moving to Cancel must not raise the message, or the user
    // could not give up the entry.
    m_cancel->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(QApplication::focusWidget(), m_cancel);

    m_date->setFocus(Qt::TabFocusReason);
    // Here no other control receives the focus, and the field must then stay silent.
    m_date->clearFocus();  // the window closes or code takes the focus away
    EXPECT_TRUE(m_boxes.empty());
}

}  // namespace
