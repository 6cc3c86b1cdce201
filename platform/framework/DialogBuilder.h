#pragma once

#include <QObject>
#include <QString>

#include <map>
#include <vector>

class QButtonGroup;
class QLayout;
class QWidget;

namespace platform::framework {

struct ControlTemplate;
struct DialogTemplate;

// Builds the widgets of a dialog template into a host widget (a dialog, a property page or a
// form view) and finds them again by control id.
//
// Invariants after Build: every control with an id >= 1 is in the id map exactly once (the
// first one wins if a hand-made template repeats an id); the order list holds those ids in
// template order; each radio group lists its buttons in template order, shares one exclusive
// QButtonGroup, and every radio button belongs to exactly one group. All widgets are owned
// by the host through Qt's parent chain; the builder holds plain pointers to them.
class DialogBuilder {
public:
    DialogBuilder() = default;
    DialogBuilder(const DialogBuilder&) = delete;
    DialogBuilder& operator=(const DialogBuilder&) = delete;

    // Builds the template's layout into `host`, which must not have a layout yet. False
    // (with a warning) when it has, or when the template repeats a control id.
    bool Build(const DialogTemplate& tmpl, QWidget* host);

    QWidget* Host() const { return m_pHost; }
    const DialogTemplate* Template() const { return m_pTemplate; }

    QWidget* Control(int id) const;  // null when absent
    template <class T>
    T* ControlAs(int id) const;      // null when absent or of another class
    const std::map<int, QWidget*>& Controls() const { return m_controls; }
    const std::vector<int>& ControlOrder() const { return m_order; }  // ids in template order

    // The ids of the radio group whose first button is `firstId`; empty when none starts there.
    std::vector<int> RadioGroup(int firstId) const;
    QButtonGroup* RadioGroupOf(int radioId) const;  // the group holding a radio button

    // Puts `widget` in the place of control `id` (a "custom" placeholder, or any control):
    // same layout cell, id, visibility and enabled state. The old widget is deleted. Returns
    // the new widget, or null (and `widget` is deleted) when there is no such control.
    QWidget* ReplaceControl(int id, QWidget* widget);

    // The id a built widget carries; -1 for anonymous ones and foreign widgets.
    static int ControlIdOf(const QWidget* widget);

    // The text of a control as the user sees it: an edit's contents, a button's or a label's
    // caption, a combo box's current text, a group box's title.
    static QString ControlText(const QWidget* control);
    static void SetControlText(QWidget* control, const QString& text);

private:
    QObject* ControlObject(int id) const;
    QLayout* BuildLayout(const ControlTemplate& node, QWidget* container);
    QWidget* BuildControl(const ControlTemplate& node, QWidget* container);
    void AddToLayout(QLayout* layout, const ControlTemplate& item, QWidget* container);
    void Register(const ControlTemplate& node, QWidget* widget);
    void JoinRadioGroup(const ControlTemplate& node, QWidget* widget);
    void SetMnemonicBuddies();

    QWidget* m_pHost = nullptr;
    const DialogTemplate* m_pTemplate = nullptr;
    std::map<int, QWidget*> m_controls;                   // id -> widget
    std::vector<int> m_order;                             // ids in template order
    std::vector<QWidget*> m_sequence;                     // every built control in template order
    std::vector<std::vector<int>> m_radioGroups;          // ids of each group
    std::map<int, QButtonGroup*> m_radioGroupOf;          // radio id -> its group
    QButtonGroup* m_pOpenGroup = nullptr;                 // the group the next radio joins
    bool m_bDuplicate = false;                            // the template repeated an id
};

template <class T>
T* DialogBuilder::ControlAs(int id) const
{
    return qobject_cast<T*>(ControlObject(id));
}

}  // namespace platform::framework
