/*
 * Moves values between dialog controls and variables, in the direction the exchange object was
 * given. A DDX_ function finds its control by id and leaves it behind as the last control; a DDV_
 * check takes no id and relies on that, so it must directly follow the DDX_ call for the same
 * value. Numbers typed as text are parsed into a local first, so a refused text leaves the
 * variable as it was. Fail raises a flag that later calls test before they touch a control, so one
 * pass shows at most one message.
 */
#include "DataExchange.h"

#include "DialogBuilder.h"
#include "FormatMessage.h"
#include "LanguageBundle.h"
#include "MessageBox.h"
#include "ResourceManager.h"

#include <QAbstractSlider>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>

#include <cmath>
#include <limits>
#include <optional>

namespace platform::framework {

namespace {

// The bundle's text of a prompt, or the English one, formatted with the arguments.
template <class... Args>
QString Prompt(unsigned id, const char* english, const Args&... args)
{
    // The bundle's text is formatted with the same arguments as the English one, so both must use
    // the same placeholders in the same order.
    const QString format = ResourceManager::Instance().HasString(id) ? ResourceManager::Instance().String(id)
                                                                     : QString::fromLatin1(english);
    return FormatMessageText(format, args...);
}

// Brings the tab page holding `w` to the front, so the control refused is seen.
void ShowTabPageOf(QWidget* w)
{
    // QTabWidget keeps its pages in an inner QStackedWidget, so a page is a widget whose parent is
    // a stack and whose grandparent is the tab widget. The walk goes on to the top, so with tabs
    // inside tabs the inner and the outer page both come to the front.
    for (QWidget* p = w; p; p = p->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget());
        if (!stack)
            continue;
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
            tabs->setCurrentWidget(p);
    }
}

// Parses in the widest type of the same signedness and then checks the range of T, so a number too
// large for T is refused instead of being cut down. For a 32-bit int, "2147483648" parses as a
// qlonglong but gives no value.
template <class T>
std::optional<T> ParseInteger(const QString& text)
{
    bool ok = false;
    const QString t = text.trimmed();
    if constexpr (std::is_signed_v<T>) {
        const qlonglong v = QLocale::c().toLongLong(t, &ok);
        if (!ok || v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
            return std::nullopt;
        return static_cast<T>(v);
    } else {
        // A leading minus is refused before the conversion, so "-5" and even "-0" give no value.
        if (t.startsWith(u'-'))
            return std::nullopt;
        const qulonglong v = QLocale::c().toULongLong(t, &ok);
        if (!ok || v > std::numeric_limits<T>::max())
            return std::nullopt;
        return static_cast<T>(v);
    }
}

template <class T>
void ExchangeInteger(DataExchange& dx, int id, T& value, unsigned promptId, const char* english)
{
    if (dx.Failed())
        return;
    QWidget* w = dx.PrepareCtrl(id);
    if (!w)
        return;
    // A spin box holds a number within its own range, so it is read directly and there is nothing
    // to parse or refuse.
    if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        if (dx.m_bSaveAndValidate)
            value = static_cast<T>(spin->value());
        else
            spin->setValue(static_cast<int>(value));
        return;
    }
    if (!dx.m_bSaveAndValidate) {
        DialogBuilder::SetControlText(w, QString::number(value));
        return;
    }
    const std::optional<T> parsed = ParseInteger<T>(DialogBuilder::ControlText(w));
    if (!parsed) {
        dx.Fail(Prompt(promptId, english));
        return;
    }
    value = *parsed;
}

// Returns the control as a T, or null when the exchange has failed, the id is unknown or the
// control is of another type. Callers just return on null, leaving their variable unchanged.
template <class T>
T* Expect(DataExchange& dx, int id, const char* what)
{
    if (dx.Failed())
        return nullptr;
    QWidget* w = dx.PrepareCtrl(id);
    if (!w)
        return nullptr;
    auto* typed = qobject_cast<T*>(w);
    if (!typed)
        qWarning("data exchange: control %d is not %s", id, what);
    return typed;
}

}  // namespace

DataExchange::DataExchange(const DialogBuilder& controls, bool saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_controls(controls)
{
}

QWidget* DataExchange::PrepareCtrl(int id)
{
    QWidget* w = m_controls.Control(id);
    if (!w) {
        const unsigned templateId = m_controls.Template() ? m_controls.Template()->id : 0;
        qWarning("data exchange: template %u has no control %d", templateId, id);
        return nullptr;
    }
    m_pLastControl = w;
    return w;
}

void DataExchange::Fail(const QString& message)
{
    if (m_bFailed)
        return;
    // The flag is set before the message box opens, because the box runs an event loop in which
    // other code may run.
    m_bFailed = true;
    MessageBox(m_controls.Host() ? m_controls.Host()->window() : nullptr, message, QString(),
               MB_OK | MB_ICONEXCLAMATION);
    if (!m_pLastControl)
        return;
    // The page must be in front before the focus is set, since a control on a hidden page cannot
    // take it. Selecting the text lets the user type over the refused value.
    ShowTabPageOf(m_pLastControl);
    m_pLastControl->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(m_pLastControl))
        edit->selectAll();
}

void DDX_Text(DataExchange& dx, int id, QString& value)
{
    if (dx.Failed())
        return;
    QWidget* w = dx.PrepareCtrl(id);
    if (!w)
        return;
    if (dx.m_bSaveAndValidate)
        value = DialogBuilder::ControlText(w);
    else
        DialogBuilder::SetControlText(w, value);
}

void DDX_Text(DataExchange& dx, int id, int& value)
{
    ExchangeInteger(dx, id, value, AFX_IDP_PARSE_INT, "Please enter an integer.");
}

void DDX_Text(DataExchange& dx, int id, unsigned& value)
{
    ExchangeInteger(dx, id, value, AFX_IDP_PARSE_UINT, "Please enter a positive integer.");
}

void DDX_Text(DataExchange& dx, int id, long& value)
{
    ExchangeInteger(dx, id, value, AFX_IDP_PARSE_INT, "Please enter an integer.");
}

void DDX_Text(DataExchange& dx, int id, double& value)
{
    if (dx.Failed())
        return;
    QWidget* w = dx.PrepareCtrl(id);
    if (!w)
        return;
    if (!dx.m_bSaveAndValidate) {
        // Fifteen significant digits keep a decimal entry readable: 0.1 shows as 0.1, where
        // seventeen digits would show 0.10000000000000001.
        DialogBuilder::SetControlText(w, QString::number(value, 'g', 15));
        return;
    }
    bool ok = false;
    const double v = QLocale::c().toDouble(DialogBuilder::ControlText(w).trimmed(), &ok);
    // The finite test refuses words such as "inf" and "nan", which the conversion can accept as
    // numbers.
    if (!ok || !std::isfinite(v)) {
        dx.Fail(Prompt(AFX_IDP_PARSE_REAL, "Please enter a number."));
        return;
    }
    value = v;
}

void DDX_Check(DataExchange& dx, int id, int& value)
{
    auto* button = Expect<QAbstractButton>(dx, id, "a check box");
    if (!button)
        return;
    auto* check = qobject_cast<QCheckBox*>(button);
    if (dx.m_bSaveAndValidate) {
        // A partially checked box also reports isChecked(), so this state is tested first;
        // otherwise 2 would be read back as 1.
        if (check && check->checkState() == Qt::PartiallyChecked)
            value = 2;
        else
            value = button->isChecked() ? 1 : 0;
        return;
    }
    // A value outside the range is reported but still applied: 3 or -1 shows as checked.
    if (value < 0 || value > 2)
        qWarning("data exchange: check state %d of control %d is not 0, 1 or 2", value, id);
    if (check)
        check->setCheckState(value == 2 ? Qt::PartiallyChecked : value ? Qt::Checked : Qt::Unchecked);
    else
        button->setChecked(value != 0);
}

void DDX_Radio(DataExchange& dx, int firstId, int& value)
{
    if (dx.Failed())
        return;
    const std::vector<int> group = dx.Controls().RadioGroup(firstId);
    if (group.empty()) {
        qWarning("data exchange: no radio group starts at control %d", firstId);
        return;
    }
    dx.PrepareCtrl(firstId);
    if (dx.m_bSaveAndValidate) {
        // The result is a position in the group, not an id: with buttons 10, 11 and 12 and 11
        // checked, value becomes 1.
        value = -1;
        for (size_t i = 0; i < group.size(); ++i)
            if (auto* r = dx.Controls().ControlAs<QRadioButton>(group[i]); r && r->isChecked())
                value = static_cast<int>(i);
        return;
    }
    // An exclusive group cannot be cleared button by button.
    QButtonGroup* buttons = dx.Controls().RadioGroupOf(firstId);
    // With exclusivity off, a value of -1 or one past the end leaves the whole group clear. It is
    // switched back on afterwards so that clicks exclude each other again.
    if (buttons)
        buttons->setExclusive(false);
    for (size_t i = 0; i < group.size(); ++i)
        if (auto* r = dx.Controls().ControlAs<QRadioButton>(group[i]))
            r->setChecked(static_cast<int>(i) == value);
    if (buttons)
        buttons->setExclusive(true);
}

void DDX_CBIndex(DataExchange& dx, int id, int& value)
{
    auto* combo = Expect<QComboBox>(dx, id, "a combo box");
    if (!combo)
        return;
    // An index outside the list selects nothing.
    if (dx.m_bSaveAndValidate)
        value = combo->currentIndex();
    else
        combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
}

void DDX_CBString(DataExchange& dx, int id, QString& value)
{
    auto* combo = Expect<QComboBox>(dx, id, "a combo box");
    if (!combo)
        return;
    if (dx.m_bSaveAndValidate) {
        value = combo->currentText();
        return;
    }
    // The whole text is tried before the prefix: with items "Red dark" and "Red", "red" picks the
    // second. An empty text skips both searches, because every item begins with it.
    int index = value.isEmpty() ? -1 : combo->findText(value, Qt::MatchFixedString);
    if (index < 0 && !value.isEmpty())
        index = combo->findText(value, Qt::MatchStartsWith);
    // Choosing an item overwrites the edit field, so the given text is put in after it.
    combo->setCurrentIndex(index);
    if (combo->isEditable())
        combo->setEditText(value);
}

void DDX_LBIndex(DataExchange& dx, int id, int& value)
{
    auto* list = Expect<QListWidget>(dx, id, "a list box");
    if (!list)
        return;
    const bool single = list->selectionMode() == QAbstractItemView::SingleSelection;
    if (dx.m_bSaveAndValidate) {
        if (!single) {
            value = list->currentRow();
            return;
        }
        const QList<QListWidgetItem*> selected = list->selectedItems();
        value = selected.isEmpty() ? -1 : list->row(selected.front());
        return;
    }
    // Selection and current row are separate in Qt's item views, so a single-selection list has
    // both cleared.
    if (value < 0 || value >= list->count()) {
        if (single)
            list->clearSelection();
        list->setCurrentRow(-1);
        return;
    }
    list->setCurrentRow(value);
}

void DDX_Slider(DataExchange& dx, int id, int& value)
{
    auto* slider = Expect<QAbstractSlider>(dx, id, "a slider");
    if (!slider)
        return;
    if (dx.m_bSaveAndValidate)
        value = slider->value();
    else
        slider->setValue(value);
}

void DDV_MinMaxInt(DataExchange& dx, int value, int min, int max)
{
    if (dx.Failed() || !dx.m_bSaveAndValidate)
        return;
    // Both bounds are allowed: with 1 and 10, the values 1 and 10 pass and 0 and 11 are refused.
    if (value < min || value > max)
        dx.Fail(Prompt(AFX_IDP_PARSE_INT_RANGE, "Please enter an integer between %d and %d.", min, max));
}

void DDV_MaxChars(DataExchange& dx, const QString& value, int maxChars)
{
    if (dx.Failed())
        return;
    if (!dx.m_bSaveAndValidate) {
        if (auto* edit = qobject_cast<QLineEdit*>(dx.LastControl()))
            edit->setMaxLength(maxChars);
        return;
    }
    if (value.size() > maxChars)
        dx.Fail(Prompt(AFX_IDP_PARSE_STRING_SIZE, "Please enter no more than %d characters.", maxChars));
}

}  // namespace platform::framework
