/*
 * Drives dialogs built from the sample bundle's templates 100 and 101 and checks their controls,
 * the exchange between controls and members, and the ways a dialog can end. The fixture loads the
 * bundle before each test and records message box requests, so a refused value can be checked
 * without a user. Some tests use a DialogBuilder with a bare host widget; others use a Dialog
 * subclass whose DoDataExchange runs through UpdateData, where false fills the controls and true
 * reads them back. Expected ids, texts and limits come from the sample bundle, so a change to its
 * templates must be matched here.
 */
#include "platform/framework/DataExchange.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/DialogBuilder.h"
#include "platform/framework/LanguageBundle.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/ResourceManager.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <tuple>

using namespace platform::framework;

namespace {

// Loads the sample bundle and answers every message box, recording it.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
        // templates.
        ASSERT_EQ(ResourceManager::Instance().LoadLanguageBundle(0, QStringLiteral(KES_SAMPLE_RESOURCE_DIR)), 0);
        // The handler captures this fixture, which lives for one test only. TearDown has to
        // replace it, or a later message box would call into a destroyed object.
        SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            m_boxes.push_back(r);
            return IDOK;
        });
    }
    void TearDown() override { SetMessageBoxHandler({}); }

    const DialogTemplate& Template(unsigned id)
    {
        const DialogTemplate* t = ResourceManager::Instance().Dialog(id);
        EXPECT_TRUE(t) << id;
        return *t;
    }

    // Requests in the order they were raised. Each test gets a new fixture and so an empty list; a
    // test that loops over cases clears it between them.
    std::vector<MessageBoxRequest> m_boxes;
};

// The members of template 100, exchanged in template order. Each check runs right after
// the exchange of its member.
class ExchangeDialog : public Dialog {
public:
    ExchangeDialog() : Dialog(100) {}

    QString m_name = QStringLiteral("Ann");
    int m_count = 7;
    // 0.1 has no exact binary form, so the fill must give the short text "0.1" and not a long run
    // of digits.
    double m_ratio = 0.1;
    // Above the largest signed 32-bit value, 2147483647, so a conversion by way of int would show
    // up as a wrong text.
    unsigned m_size = 4000000000u;
    // Below the signed 32-bit range, so it needs a 64-bit long and shows any narrowing on the way
    // to the control.
    long m_offset = -5000000000L;
    int m_keep = 1;
    // 2 is the third check state, neither off (0) nor on (1).
    int m_mixed = 2;
    // A zero-based position in the radio group, not a control id: 2 in the group 1020, 1021, 1022
    // means 1022.
    int m_sizeChoice = 2;
    // -1 means that no button of the group is chosen.
    int m_speed = -1;
    int m_colour = 1;
    QString m_colourText;
    QString m_letter = QStringLiteral("Gamma");
    int m_row = 2;
    // Exchanged last, which lets the tests tell whether an exchange ran to its end.
    int m_slider = 6;
    bool m_exchangeColourText = false;  // exchange combo 1040 by text instead of by index

    // Runs for both directions, so the order of the calls is part of what is tested. Each DDV call
    // follows the DDX call of its member because it judges the value just exchanged, and a refusal
    // sends the focus to that control. The slider must stay last: the test of refused values takes
    // an unchanged m_slider as proof that the exchange stopped.
    void DoDataExchange(DataExchange& dx) override
    {
        DDX_Text(dx, 1001, m_name);
        DDV_MaxChars(dx, m_name, 8);
        DDX_Text(dx, 1002, m_count);
        DDV_MinMaxInt(dx, m_count, 0, 10);
        DDX_Text(dx, 1003, m_ratio);
        DDX_Text(dx, 1004, m_size);
        DDX_Text(dx, 1005, m_offset);
        DDX_Check(dx, 1010, m_keep);
        DDX_Check(dx, 1011, m_mixed);
        DDX_Radio(dx, 1020, m_sizeChoice);
        DDX_Radio(dx, 1030, m_speed);
        // Only one of the two members takes part in an exchange; the other keeps its value.
        if (m_exchangeColourText)
            DDX_CBString(dx, 1040, m_colourText);
        else
            DDX_CBIndex(dx, 1040, m_colour);
        DDX_CBString(dx, 1041, m_letter);
        DDX_LBIndex(dx, 1050, m_row);
        DDX_Slider(dx, 1060, m_slider);
    }

    template <class T>
    T* Item(int id) const
    {
        // The callers use the result without a null check, so T has to be the class of the widget
        // the template makes for this id.
        return Controls().ControlAs<T>(id);
    }
};

}  // namespace

TEST_F(DialogTest, BuilderMakesTheWidgetOfEachControlType)
{
    QWidget host;
    DialogBuilder builder;
    ASSERT_TRUE(builder.Build(Template(101), &host));

    // The names are compared with the exact meta-object class, so a widget of a derived class with
    // its own meta-object would not pass as its base. Control 1108 is a bare QWidget, the
    // placeholder that ReplaceControl swaps out in a later test.
    const struct {
        int id;
        const char* className;
    } kinds[] = {{1100, "QTabWidget"}, {1101, "QPlainTextEdit"}, {1102, "QTextEdit"},    {1103, "QLineEdit"},
                 {1104, "QSpinBox"},   {1105, "QProgressBar"},   {1106, "QTreeWidget"}, {1107, "QLabel"},
                 {1108, "QWidget"},    {1109, "QLineEdit"},      {1110, "QPushButton"}, {IDCLOSE, "QPushButton"}};
    for (const auto& k : kinds) {
        QWidget* w = builder.Control(k.id);
        ASSERT_TRUE(w) << k.id;
        EXPECT_STREQ(w->metaObject()->className(), k.className) << k.id;
        // ControlIdOf is the way back from widget to id and must agree with the lookup by id.
        EXPECT_EQ(DialogBuilder::ControlIdOf(w), k.id);
    }
    // The order is that of the template, across both tab pages; the closing 8 is IDCLOSE, the last
    // entry of the table above.
    EXPECT_EQ(builder.ControlOrder(), (std::vector<int>{1100, 1101, 1102, 1103, 1104, 1105, 1106, 1107, 1108, 1109, 1110, 8}));

    auto* tabs = builder.ControlAs<QTabWidget>(1100);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("&Second"));
    // The edit 1103 lies on the second page. The test of a refused value on a hidden page depends
    // on this.
    EXPECT_TRUE(tabs->widget(1)->isAncestorOf(builder.Control(1103)));
    EXPECT_EQ(builder.ControlAs<QPlainTextEdit>(1101)->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_TRUE(builder.ControlAs<QTextEdit>(1102)->isReadOnly());
    EXPECT_EQ(builder.ControlAs<QLineEdit>(1103)->maxLength(), 4);
    auto* spin = builder.ControlAs<QSpinBox>(1104);
    // Range and value are compared together: the spin box runs from 1 to 9 and starts at 3.
    EXPECT_EQ(std::tuple(spin->minimum(), spin->maximum(), spin->value()), std::tuple(1, 9, 3));
    EXPECT_EQ(builder.ControlAs<QProgressBar>(1105)->maximum(), 50);
    EXPECT_EQ(builder.ControlAs<QTreeWidget>(1106)->headerItem()->text(1), QStringLiteral("Size"));
    EXPECT_EQ(builder.Control(1108)->objectName(), QStringLiteral("PreviewPane"));
    auto* secret = builder.ControlAs<QLineEdit>(1109);
    EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(secret->isEnabled());
    // The host is never shown, so isVisible() would be false for every control. isHidden() tells
    // whether this one was hidden explicitly.
    EXPECT_TRUE(secret->isHidden());
    EXPECT_EQ(secret->toolTip(), QStringLiteral("secret"));
    EXPECT_TRUE(builder.ControlAs<QPushButton>(1110)->isDefault());
    EXPECT_EQ(builder.ControlAs<QPushButton>(IDCLOSE)->text(), QStringLiteral("Close"));

    // A second build into the same host is refused.
    DialogBuilder again;
    EXPECT_FALSE(again.Build(Template(101), &host));
}

TEST_F(DialogTest, BuilderGroupsRadioButtonsAndGivesLabelsTheirField)
{
    QDialog host;
    DialogBuilder builder;
    ASSERT_TRUE(builder.Build(Template(100), &host));

    EXPECT_EQ(builder.RadioGroup(1020), (std::vector<int>{1020, 1021, 1022}));
    EXPECT_EQ(builder.RadioGroup(1030), (std::vector<int>{1030, 1031}));
    // A group is known by its first button only; asking with the id of a later member gives an
    // empty list.
    EXPECT_TRUE(builder.RadioGroup(1021).empty());

    auto radio = [&](int id) { return builder.ControlAs<QRadioButton>(id); };
    radio(1020)->click();
    radio(1031)->click();
    EXPECT_TRUE(radio(1020)->isChecked());  // the groups do not exclude each other
    // A click within the first group moves its choice from 1020 to 1021 and must leave 1031 of the
    // other group checked.
    radio(1021)->click();
    EXPECT_FALSE(radio(1020)->isChecked());
    EXPECT_TRUE(radio(1031)->isChecked());

    // A form row's label and a free label with a mnemonic focus the control after them.
    QLabel* nameLabel = nullptr;
    QLabel* speedLabel = nullptr;
    // The labels are looked up by their text, mnemonic included, because the test has no control
    // ids for them.
    for (QLabel* l : host.findChildren<QLabel*>()) {
        if (l->text() == QLatin1String("&Name:"))
            nameLabel = l;
        if (l->text() == QLatin1String("&Speed:"))
            speedLabel = l;
    }
    ASSERT_TRUE(nameLabel && speedLabel);
    EXPECT_EQ(nameLabel->buddy(), builder.Control(1001));
    // For a radio group the label leads to the group's first button.
    EXPECT_EQ(speedLabel->buddy(), builder.Control(1030));
}

TEST_F(DialogTest, ReplacedControlTakesThePlaceholdersCellAndId)
{
    QWidget host;
    DialogBuilder builder;
    ASSERT_TRUE(builder.Build(Template(101), &host));
    // A QPointer turns null when its widget is destroyed. No event loop runs in this test, so the
    // null check below also shows that the placeholder is deleted at once and not by deleteLater.
    QPointer<QWidget> placeholder = builder.Control(1108);
    // Has to be read before the replacement, because the placeholder no longer exists afterwards.
    QWidget* container = placeholder->parentWidget();

    // Created without a parent; the replacement puts it under the placeholder's container, which
    // then owns it.
    auto* preview = new QLabel(QStringLiteral("preview"));
    EXPECT_EQ(builder.ReplaceControl(1108, preview), preview);
    EXPECT_TRUE(placeholder.isNull());
    EXPECT_EQ(builder.Control(1108), preview);
    EXPECT_EQ(DialogBuilder::ControlIdOf(preview), 1108);
    EXPECT_EQ(preview->parentWidget(), container);
    // indexOf gives -1 for a widget the layout does not manage, so being a child of the container
    // would not be enough.
    EXPECT_GE(container->layout()->indexOf(preview), 0);

    // The template has no control 4242, so there is no cell to take and the result is null.
    EXPECT_FALSE(builder.ReplaceControl(4242, new QLabel));
}

TEST_F(DialogTest, DataExchangeFillsControlsAndReadsThemBack)
{
    ExchangeDialog dlg;
    ASSERT_TRUE(dlg.UpdateData(false));
    EXPECT_EQ(dlg.GetDlgItemText(1001), QStringLiteral("Ann"));
    EXPECT_EQ(dlg.Item<QLineEdit>(1001)->maxLength(), 8);  // DDV_MaxChars limits the edit
    EXPECT_EQ(dlg.GetDlgItemText(1002), QStringLiteral("7"));
    EXPECT_EQ(dlg.GetDlgItemText(1003), QStringLiteral("0.1"));
    EXPECT_EQ(dlg.GetDlgItemText(1004), QStringLiteral("4000000000"));
    EXPECT_EQ(dlg.GetDlgItemText(1005), QStringLiteral("-5000000000"));
    EXPECT_EQ(dlg.IsDlgButtonChecked(1010), 1);
    EXPECT_EQ(dlg.IsDlgButtonChecked(1011), 2);
    // m_sizeChoice is 2, the third button of the group that starts at 1020.
    EXPECT_TRUE(dlg.Item<QRadioButton>(1022)->isChecked());
    EXPECT_FALSE(dlg.Item<QRadioButton>(1030)->isChecked() || dlg.Item<QRadioButton>(1031)->isChecked());
    // m_colour is 1 and selects the second item; item 0 is "Reddish", as the test of combo box
    // texts shows.
    EXPECT_EQ(dlg.Item<QComboBox>(1040)->currentText(), QStringLiteral("Red"));
    EXPECT_EQ(dlg.Item<QComboBox>(1041)->currentText(), QStringLiteral("Gamma"));  // not an item, kept
    EXPECT_EQ(dlg.Item<QListWidget>(1050)->selectedItems().value(0)->text(), QStringLiteral("Three"));
    EXPECT_EQ(dlg.Item<QSlider>(1060)->value(), 6);

    dlg.SetDlgItemText(1001, QStringLiteral("Bob"));
    // Blanks around a number are accepted, and 10 is the upper limit of DDV_MinMaxInt, so the
    // limit itself counts as in range.
    dlg.SetDlgItemText(1002, QStringLiteral(" 10 "));
    // An exponent is accepted: 2.5e1 is read as 25.
    dlg.SetDlgItemText(1003, QStringLiteral("2.5e1"));
    dlg.SetDlgItemText(1004, QStringLiteral("0"));
    dlg.SetDlgItemText(1005, QStringLiteral("123"));
    dlg.CheckDlgButton(1010, 0);
    dlg.CheckDlgButton(1011, 1);
    dlg.Item<QRadioButton>(1020)->click();
    // 1031 is the second button of its group and so reads back as 1, while 1020, the first of the
    // other group, reads as 0.
    dlg.Item<QRadioButton>(1031)->click();
    dlg.Item<QComboBox>(1040)->setCurrentIndex(2);
    dlg.Item<QComboBox>(1041)->setCurrentIndex(0);
    dlg.Item<QListWidget>(1050)->setCurrentRow(0);
    dlg.Item<QSlider>(1060)->setValue(9);
    ASSERT_TRUE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.m_name, QStringLiteral("Bob"));
    EXPECT_EQ(dlg.m_count, 10);
    EXPECT_DOUBLE_EQ(dlg.m_ratio, 25.0);
    EXPECT_EQ(dlg.m_size, 0u);
    EXPECT_EQ(dlg.m_offset, 123L);
    EXPECT_EQ(std::tuple(dlg.m_keep, dlg.m_mixed), std::tuple(0, 1));
    EXPECT_EQ(std::tuple(dlg.m_sizeChoice, dlg.m_speed), std::tuple(0, 1));
    EXPECT_EQ(dlg.m_colour, 2);
    EXPECT_EQ(dlg.m_letter, QStringLiteral("Alpha"));
    EXPECT_EQ(dlg.m_row, 0);
    EXPECT_EQ(dlg.m_slider, 9);
    EXPECT_TRUE(m_boxes.empty());

    // Filling with "nothing chosen" clears the radio group, the combo box and the list.
    dlg.m_sizeChoice = -1;
    dlg.m_colour = -1;
    dlg.m_row = -1;
    ASSERT_TRUE(dlg.UpdateData(false));
    // Reading back proves that the fill cleared the controls. Had it left them alone, the earlier
    // choices would return as 0, 2 and 0 in place of -1.
    ASSERT_TRUE(dlg.UpdateData(true));
    EXPECT_EQ(std::tuple(dlg.m_sizeChoice, dlg.m_colour, dlg.m_row), std::tuple(-1, -1, -1));
}

TEST_F(DialogTest, ComboBoxTextChoosesTheSameTextBeforeAPrefix)
{
    // The items are "Reddish", "Red" and "Green". "red" equals item 1 apart from case and takes
    // it, although item 0 comes first and begins the same way. "Redd" equals no item, so the
    // prefix decides and gives item 0. "Blue" matches nothing, which leaves no selection, and the
    // text reads back empty.
    const struct {
        const char* given;
        int index;
        const char* read;
    } cases[] = {{"red", 1, "Red"}, {"Red", 1, "Red"}, {"Redd", 0, "Reddish"}, {"gr", 2, "Green"}, {"Blue", -1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        ExchangeDialog dlg;
        // Has to be set before the first UpdateData, which otherwise fills the combo box by index.
        dlg.m_exchangeColourText = true;
        dlg.m_colourText = QString::fromLatin1(c.given);
        ASSERT_TRUE(dlg.UpdateData(false));
        EXPECT_EQ(dlg.Item<QComboBox>(1040)->currentIndex(), c.index);
        ASSERT_TRUE(dlg.UpdateData(true));
        EXPECT_EQ(dlg.m_colourText, QString::fromLatin1(c.read));
    }
}

// The first value refused shows its message, takes the focus to its control and ends the
// exchange: members after it keep their values.
TEST_F(DialogTest, RefusedValueShowsItsMessageFocusesItsControlAndStops)
{
    // The numbers sit at the edges: 99999999999 is too large for int, 11 and -1 lie one step
    // outside 0 to 10, and 4294967296 is 2 to the power of 32, one more than a 32-bit unsigned can
    // hold. A comma is no decimal point, and "inf" is refused although common number parsers
    // accept it.
    const struct {
        int id;
        const char* text;
        const char* message;
    } cases[] = {
        {1002, "abc", "Please enter an integer."},
        {1002, "", "Please enter an integer."},
        {1002, "99999999999", "Please enter an integer."},
        {1002, "11", "Please enter an integer between 0 and 10."},
        {1002, "-1", "Please enter an integer between 0 and 10."},
        {1003, "1,5", "Please enter a number."},
        {1003, "inf", "Please enter a number."},
        {1004, "-3", "Please enter a positive integer."},
        {1004, "4294967296", "Please enter a positive integer."},
        {1001, "Longer than eight", "Please enter no more than 8 characters."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " \"" + c.text + "\"");
        m_boxes.clear();
        // A new dialog for each case, so no text, focus or edit limit carries over.
        ExchangeDialog dlg;
        ASSERT_TRUE(dlg.UpdateData(false));
        dlg.Item<QLineEdit>(1001)->setMaxLength(100);  // let the too-long name in
        dlg.SetDlgItemText(c.id, QString::fromLatin1(c.text));
        // Differs from the 6 in m_slider, so an exchange that went on past the refused value would
        // leave 1 in the member.
        dlg.Item<QSlider>(1060)->setValue(1);

        EXPECT_FALSE(dlg.UpdateData(true));
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, QString::fromLatin1(c.message));
        EXPECT_EQ(m_boxes[0].caption, QStringLiteral("Sample Title"));
        EXPECT_EQ(m_boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
        // focusWidget() gives the child that last asked for the focus within this window, so the
        // check works although the dialog is never shown.
        EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(c.id));
        EXPECT_EQ(dlg.m_slider, 6);  // exchanged after the refused value: untouched
    }

    // OK with a refused value leaves the dialog open.
    m_boxes.clear();
    ExchangeDialog dlg;
    // A starting value other than IDOK, so that an accepted dialog would be noticed below.
    dlg.setResult(0);
    dlg.UpdateData(false);
    dlg.SetDlgItemText(1002, QStringLiteral("x"));
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(m_boxes.size(), 1u);
}

TEST_F(DialogTest, RefusedValueOnAHiddenTabPageBringsThePageForward)
{
    // Needs only control 1103, which lies on the second page, while the tab control starts on its
    // first.
    struct PageDialog : Dialog {
        PageDialog() : Dialog(101) {}
        int m_value = 0;
        void DoDataExchange(DataExchange& dx) override { DDX_Text(dx, 1103, m_value); }
    } dlg;
    auto* tabs = dlg.Controls().ControlAs<QTabWidget>(1100);
    ASSERT_EQ(tabs->currentIndex(), 0);
    dlg.SetDlgItemText(1103, QStringLiteral("x"));
    EXPECT_FALSE(dlg.UpdateData(true));
    // A control on a hidden page cannot take the keyboard, so the focus is of use only once its
    // page is in front.
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(1103));
}

// DoModal runs its loop until a button, a key or code ends it.
TEST_F(DialogTest, DoModalReturnsHowTheDialogEnded)
{
    struct Modal : ExchangeDialog {
        // The routed button ends the dialog with 42, a value of its own, without going through
        // OnOK, so the members are not saved.
        Modal() { OnCommand(1070, [this] { EndDialog(42); }); }
    };
    const struct {
        const char* name;
        std::function<void(Modal&)> act;
        int result;
        bool saved;  // OnOK read the controls into the members
    } cases[] = {
        {"OK button", [](Modal& d) { d.Item<QPushButton>(IDOK)->click(); }, IDOK, true},
        {"Cancel button", [](Modal& d) { d.Item<QPushButton>(IDCANCEL)->click(); }, IDCANCEL, false},
        {"Esc", [](Modal& d) { QTest::keyClick(&d, Qt::Key_Escape); }, IDCANCEL, false},
        {"Enter", [](Modal& d) { QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Return); }, IDOK, true},
        {"close box", [](Modal& d) { d.close(); }, IDCANCEL, false},
        {"routed button ending with its own value", [](Modal& d) { d.Item<QPushButton>(1070)->click(); }, 42, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Modal dlg;
        dlg.m_name = QStringLiteral("Ann");
        // The timer cannot fire before DoModal runs its event loop, so the action meets the dialog
        // as a user would. Every case changes the name first; whether "Zoe" reaches m_name shows
        // whether the controls were read.
        QTimer::singleShot(0, &dlg, [&] {
            dlg.SetDlgItemText(1001, QStringLiteral("Zoe"));
            c.act(dlg);
        });
        // Should the action fail to end the dialog, the test fails instead of hanging.
        QTimer::singleShot(5000, &dlg, [&] { dlg.EndDialog(-99); });
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_EQ(dlg.m_name, c.saved ? QStringLiteral("Zoe") : QStringLiteral("Ann"));
        EXPECT_FALSE(dlg.isVisible());
    }
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(DialogTest, MissingTemplateGivesMinusOneAndNoControls)
{
    Dialog dlg(4242);
    EXPECT_FALSE(dlg.HasTemplate());
    EXPECT_FALSE(dlg.GetDlgItem(1));
    // The loop must not start without a template: there would be no control to end it, and the
    // test would hang.
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_FALSE(dlg.Create());
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(DialogTest, ClicksOfOtherButtonsAreRoutedAsCommands)
{
    struct Routed : Dialog {
        Routed() : Dialog(100)
        {
            OnCommand(1070, [this] { m_clicked.push_back(1070); });
            // The range covers the check boxes and both radio groups, while 1070 lies outside it
            // and has a handler of its own.
            OnCommandRange(1010, 1031, [this](unsigned id) { m_clicked.push_back(id); });
        }
        // Initialised before the constructor's body runs, so the handlers can rely on it as soon
        // as they are registered.
        std::vector<unsigned> m_clicked;
    } dlg;
    dlg.Controls().ControlAs<QPushButton>(1070)->click();
    dlg.Controls().ControlAs<QCheckBox>(1010)->click();
    dlg.Controls().ControlAs<QRadioButton>(1021)->click();
    dlg.Controls().ControlAs<QPushButton>(IDHELP)->click();  // nobody handles it
    EXPECT_EQ(dlg.m_clicked, (std::vector<unsigned>{1070, 1010, 1021}));
    // Routing the click does not replace what the button does itself: the check box still changes
    // its state.
    EXPECT_TRUE(dlg.IsDlgButtonChecked(1010));
}

TEST_F(DialogTest, ModelessDialogShowsFilledAndHidesOnOK)
{
    ExchangeDialog dlg;
    ASSERT_TRUE(dlg.Create());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Exchange"));
    EXPECT_EQ(dlg.GetDlgItemText(1001), QStringLiteral("Ann"));  // OnInitDialog filled it
    EXPECT_EQ(dlg.Item<QPushButton>(IDOK)->text(), QStringLiteral("Okay"));
    dlg.SetDlgItemText(1001, QStringLiteral("Max"));
    // Create returns with the dialog still open, and click() runs its handlers directly, so the
    // results can be checked without an event loop.
    dlg.Item<QPushButton>(IDOK)->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.m_name, QStringLiteral("Max"));
}

TEST_F(DialogTest, ItemHelpersSetAndReadControls)
{
    ExchangeDialog dlg;
    dlg.CheckDlgButton(1011, 2);
    EXPECT_EQ(dlg.IsDlgButtonChecked(1011), 2);
    dlg.CheckDlgButton(1021, 1);
    EXPECT_EQ(dlg.IsDlgButtonChecked(1021), 1);
    // Qt ignores setChecked(false) on the checked button of an exclusive group, so clearing it
    // takes more than a plain call to the button.
    dlg.CheckDlgButton(1021, 0);  // a radio button of an exclusive group can be cleared
    EXPECT_EQ(dlg.IsDlgButtonChecked(1021), 0);
    dlg.EnableDlgItem(1001, false);
    EXPECT_FALSE(dlg.GetDlgItem(1001)->isEnabled());
    dlg.ShowDlgItem(1060, false);
    // The dialog is never shown here, so the explicit hidden flag is what can be tested.
    EXPECT_TRUE(dlg.GetDlgItem(1060)->isHidden());
    dlg.SetDlgItemText(1070, QStringLiteral("&Now"));
    EXPECT_EQ(dlg.GetDlgItemText(1070), QStringLiteral("&Now"));
    dlg.SetDlgItemText(1040, QStringLiteral("Green"));
    EXPECT_EQ(dlg.GetDlgItemText(1040), QStringLiteral("Green"));
    // An unknown id reads as an empty text.
    EXPECT_TRUE(dlg.GetDlgItemText(4242).isEmpty());
    // Nothing is compared afterwards; the point is that writing to an unknown id does no harm.
    dlg.SetDlgItemText(4242, QStringLiteral("ignored"));
}
