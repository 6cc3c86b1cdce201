#include "Dialog.h"

#include "Application.h"
#include "DataExchange.h"
#include "LanguageBundle.h"
#include "ResourceManager.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

namespace platform::framework {

namespace {
// Runs a handler of the dialog under the application's exception guard when there is one.
template <class F>
void Guard(F&& f)
{
    if (Application* app = Application::Current())
        app->Guarded(std::forward<F>(f));
    else
        f();
}
}  // namespace

Dialog::Dialog(unsigned templateId, QWidget* parent)
    : QDialog(parent), m_nTemplateId(templateId), m_pTemplate(ResourceManager::Instance().Dialog(templateId))
{
    if (!m_pTemplate) {
        qWarning("dialog template %u is missing from the current resources", templateId);
        return;
    }
    setWindowTitle(m_pTemplate->caption);
    m_builder.Build(*m_pTemplate, this);
    if (m_pTemplate->size.isValid())
        resize(m_pTemplate->size);
    WireButtons();
}

Dialog::~Dialog() = default;

void Dialog::WireButtons()
{
    for (const auto& [id, widget] : m_builder.Controls()) {
        auto* button = qobject_cast<QAbstractButton*>(widget);
        if (!button)
            continue;
        connect(button, &QAbstractButton::clicked, this, [this, id = id] { OnButtonClicked(id); });
    }
}

void Dialog::OnButtonClicked(int id)
{
    const bool push = qobject_cast<QPushButton*>(GetDlgItem(id)) != nullptr;
    Guard([&] {
        if (push && id == IDOK)
            OnOK();
        else if (push && id == IDCANCEL)
            OnCancel();
        else
            OnCmdMsg(static_cast<unsigned>(id), CmdCode::Command, nullptr);
    });
}

int Dialog::DoModal()
{
    if (!m_pTemplate) {
        qWarning("dialog template %u is missing: the dialog cannot open", m_nTemplateId);
        return -1;
    }
    Guard([&] { OnInitDialog(); });
    return exec();
}

bool Dialog::Create()
{
    if (!m_pTemplate) {
        qWarning("dialog template %u is missing: the dialog cannot open", m_nTemplateId);
        return false;
    }
    Guard([&] { OnInitDialog(); });
    show();
    return true;
}

void Dialog::EndDialog(int result)
{
    QDialog::done(result);
}

QString Dialog::GetDlgItemText(int id) const
{
    return DialogBuilder::ControlText(GetDlgItem(id));
}

void Dialog::SetDlgItemText(int id, const QString& text)
{
    DialogBuilder::SetControlText(GetDlgItem(id), text);
}

void Dialog::CheckDlgButton(int id, int check)
{
    QWidget* w = GetDlgItem(id);
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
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

int Dialog::IsDlgButtonChecked(int id) const
{
    QWidget* w = GetDlgItem(id);
    if (auto* box = qobject_cast<QCheckBox*>(w))
        return box->checkState() == Qt::PartiallyChecked ? 2 : box->isChecked() ? 1 : 0;
    auto* button = qobject_cast<QAbstractButton*>(w);
    return button && button->isChecked() ? 1 : 0;
}

void Dialog::EnableDlgItem(int id, bool enable)
{
    if (QWidget* w = GetDlgItem(id))
        w->setEnabled(enable);
}

void Dialog::ShowDlgItem(int id, bool show)
{
    if (QWidget* w = GetDlgItem(id))
        w->setVisible(show);
}

bool Dialog::UpdateData(bool saveAndValidate)
{
    DataExchange dx(m_builder, saveAndValidate);
    DoDataExchange(dx);
    return !dx.Failed();
}

bool Dialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void Dialog::DoDataExchange(DataExchange&) {}

void Dialog::OnOK()
{
    if (!UpdateData(true))
        return;
    EndDialog(IDOK);
}

void Dialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

bool Dialog::OnCmdMsg(unsigned id, CmdCode code, CmdUI* pUI)
{
    if (DispatchOwn(id, code, pUI))
        return true;
    if (id < 0x8000 || id >= 0xF000)
        return false;
    Application* app = Application::Current();
    return app && app->OnCmdMsg(id, code, pUI);
}

void Dialog::accept()
{
    Guard([&] { OnOK(); });
}

void Dialog::reject()
{
    Guard([&] { OnCancel(); });
}

}  // namespace platform::framework
