/*
 * Runs a template-based dialog from opening to result. The constructor builds the controls,
 * DoModal or Create fills them through OnInitDialog, and clicks arrive in OnControlClicked. OK
 * reads the controls back and closes only if the exchange succeeds; Cancel closes without reading
 * them. Qt's own accept and reject requests are turned into the same OnOK and OnCancel, so a
 * derived class overrides one place.
 */
#include "Dialog.h"

#include "Application.h"
#include "DataExchange.h"
#include "LanguageBundle.h"
#include "ResourceManager.h"

#include <QPushButton>

namespace platform::framework {

Dialog::Dialog(unsigned templateId, QWidget* parent)
    : QDialog(parent), m_nTemplateId(templateId), m_pTemplate(ResourceManager::Instance().Dialog(templateId))
{
    if (!m_pTemplate) {
        qWarning("dialog template %u is missing from the current resources", templateId);
        return;
    }
    setWindowTitle(m_pTemplate->caption);
    BuildControls(*m_pTemplate, this);
    if (m_pTemplate->size.isValid())
        resize(m_pTemplate->size);
}

Dialog::~Dialog() = default;

void Dialog::OnControlClicked(int id)
{
    // Only push buttons close the dialog; a check box with the id IDOK is still routed as a
    // command.
    const bool push = qobject_cast<QPushButton*>(GetDlgItem(id)) != nullptr;
    if (push && id == IDOK)
        OnOK();
    else if (push && id == IDCANCEL)
        OnCancel();
    else
        OnCmdMsg(static_cast<unsigned>(id), CmdCode::Command, nullptr);
}

int Dialog::DoModal()
{
    if (!m_pTemplate) {
        qWarning("dialog template %u is missing: the dialog cannot open", m_nTemplateId);
        return -1;
    }
    RunGuarded([&] { OnInitDialog(); });
    return exec();
}

bool Dialog::Create()
{
    if (!m_pTemplate) {
        qWarning("dialog template %u is missing: the dialog cannot open", m_nTemplateId);
        return false;
    }
    RunGuarded([&] { OnInitDialog(); });
    show();
    return true;
}

void Dialog::EndDialog(int result)
{
    // Calls done() directly, because accept() and reject() lead back to OnOK and OnCancel.
    QDialog::done(result);
}

bool Dialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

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
    return DispatchOwnThenApplication(id, code, pUI);
}

void Dialog::accept()
{
    RunGuarded([&] { OnOK(); });
}

void Dialog::reject()
{
    RunGuarded([&] { OnCancel(); });
}

}  // namespace platform::framework
