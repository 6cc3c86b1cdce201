/*
 * Connects a window built from a dialog template to its owner's code. BuildControls must succeed
 * first, since the other methods look controls up by id in what m_builder made. Button clicks
 * arrive at OnControlClicked under the exception guard, and UpdateData moves values both ways
 * through DoDataExchange.
 */
#include "ControlHost.h"

#include "Application.h"
#include "DataExchange.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>

namespace platform::framework {

// Without an application object there is no guard, and an exception passes on to the caller.
void RunGuarded(const std::function<void()>& handler)
{
    if (Application* app = Application::Current())
        app->Guarded(handler);
    else
        handler();
}

bool ControlHost::BuildControls(const DialogTemplate& tmpl, QWidget* host)
{
    if (!m_builder.Build(tmpl, host))
        return false;
    for (const auto& [id, widget] : m_builder.Controls()) {
        auto* button = qobject_cast<QAbstractButton*>(widget);
        if (!button)
            continue;
        // The connection ends when host is destroyed, but the lambda holds a plain this, so the
        // ControlHost must outlive any click host can still deliver.
        QObject::connect(button, &QAbstractButton::clicked, host,
                         [this, id = id] { RunGuarded([&] { OnControlClicked(id); }); });
    }
    return true;
}

QString ControlHost::GetDlgItemText(int id) const
{
    return DialogBuilder::ControlText(GetDlgItem(id));
}

void ControlHost::SetDlgItemText(int id, const QString& text)
{
    DialogBuilder::SetControlText(GetDlgItem(id), text);
}

void ControlHost::CheckDlgButton(int id, int check)
{
    QWidget* w = GetDlgItem(id);
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
        // Check boxes take three states: 2 is partial, 0 is clear, any other value is checked.
        box->setCheckState(check == 2 ? Qt::PartiallyChecked : check ? Qt::Checked : Qt::Unchecked);
        return;
    }
    auto* button = qobject_cast<QAbstractButton*>(w);
    if (!button)
        return;
    // A radio button of an exclusive group cannot be cleared on its own.
    QButtonGroup* group = m_builder.RadioGroupOf(id);
    if (group && !check)
        group->setExclusive(false);
    button->setChecked(check != 0);
    if (group)
        group->setExclusive(true);
}

// Uses the same 0, 1 and 2 as CheckDlgButton; an id with no button behind it reads as 0.
int ControlHost::IsDlgButtonChecked(int id) const
{
    QWidget* w = GetDlgItem(id);
    if (auto* box = qobject_cast<QCheckBox*>(w))
        return box->checkState() == Qt::PartiallyChecked ? 2 : box->isChecked() ? 1 : 0;
    auto* button = qobject_cast<QAbstractButton*>(w);
    return button && button->isChecked() ? 1 : 0;
}

void ControlHost::EnableDlgItem(int id, bool enable)
{
    if (QWidget* w = GetDlgItem(id))
        w->setEnabled(enable);
}

void ControlHost::ShowDlgItem(int id, bool show)
{
    if (QWidget* w = GetDlgItem(id))
        w->setVisible(show);
}

// Each call gets a fresh DataExchange, so a failure in one exchange does not affect the next.
bool ControlHost::UpdateData(bool saveAndValidate)
{
    DataExchange dx(m_builder, saveAndValidate);
    DoDataExchange(dx);
    return !dx.Failed();
}

void ControlHost::DoDataExchange(DataExchange&) {}

}  // namespace platform::framework
