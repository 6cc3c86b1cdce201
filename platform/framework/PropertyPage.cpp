/*
 * Gives a sheet's page its default behaviour: controls are built late, filled and read through
 * UpdateData, and applied on request. The sheet drives the order: CreateWindow once, then
 * OnSetActive and OnKillActive around each visit, and OnApply or OnCancel at the end.
 */
#include "PropertyPage.h"

#include "Application.h"
#include "LanguageBundle.h"
#include "PropertySheet.h"
#include "ResourceManager.h"

namespace platform::framework {

PropertyPage::PropertyPage(unsigned templateId)
    : m_nTemplateId(templateId), m_pTemplate(ResourceManager::Instance().Dialog(templateId))
{
    if (!m_pTemplate)
        qWarning("property page template %u is missing from the current resources", templateId);
}

PropertyPage::~PropertyPage() = default;

QString PropertyPage::Caption() const
{
    return m_pTemplate ? m_pTemplate->caption : QString();
}

void PropertyPage::CreateWindow()
{
    if (m_bHasWindow)
        return;
    // Set before the controls and OnInitDialog, so a nested call returns at once and the hook
    // already sees HasWindow() as true.
    m_bHasWindow = true;
    m_bFirstSetActive = true;
    if (m_pTemplate)
        BuildControls(*m_pTemplate, this);
    OnInitDialog();
}

void PropertyPage::SetModified(bool modified)
{
    m_bModified = modified;
    if (m_pSheet)
        m_pSheet->UpdateApply();
}

bool PropertyPage::OnInitDialog()
{
    UpdateData(false);
    return true;
}

bool PropertyPage::OnSetActive()
{
    // On the first visit OnInitDialog has just filled the controls; a second fill would overwrite
    // whatever an override changed after it.
    if (m_bFirstSetActive)
        m_bFirstSetActive = false;
    else
        UpdateData(false);
    return true;
}

bool PropertyPage::OnKillActive()
{
    return UpdateData(true);
}

bool PropertyPage::OnApply()
{
    OnOK();
    SetModified(false);
    return true;
}

void PropertyPage::OnOK() {}

bool PropertyPage::OnQueryCancel()
{
    return true;
}

void PropertyPage::OnCancel() {}

int PropertyPage::OnWizardBack()
{
    return 0;
}

int PropertyPage::OnWizardNext()
{
    return 0;
}

bool PropertyPage::OnWizardFinish()
{
    return true;
}

void PropertyPage::OnControlClicked(int id)
{
    OnCmdMsg(static_cast<unsigned>(id), CmdCode::Command, nullptr);
}

bool PropertyPage::OnCmdMsg(unsigned id, CmdCode code, CmdUI* pUI)
{
    return DispatchOwnThenApplication(id, code, pUI);
}

}  // namespace platform::framework
