#pragma once

#include "CommandTarget.h"
#include "ControlHost.h"

#include <QWidget>

namespace platform::framework {

class PropertySheet;
struct DialogTemplate;

// One page of a property sheet, built from a dialog template of the current language
// resources. The page's controls are made when the page is first shown (its "window"), then
// OnInitDialog fills them; before that HasWindow() is false and GetDlgItem finds nothing.
// A click on a button, check box or radio button of the page is routed as a command with the
// control's id through OnCmdMsg, as in Dialog.
//
// The sheet calls the hooks below; each runs under the application's exception guard.
class PropertyPage : public QWidget, public CommandTarget, public ControlHost {
    Q_OBJECT
public:
    // A missing template is reported with a warning; the page then shows nothing.
    explicit PropertyPage(unsigned templateId);
    ~PropertyPage() override;

    unsigned TemplateId() const { return m_nTemplateId; }
    bool HasTemplate() const { return m_pTemplate != nullptr; }
    QString Caption() const;      // the template's caption: the page's tab text
    bool HasWindow() const { return m_bHasWindow; }
    PropertySheet* Sheet() const { return m_pSheet; }  // null until added to a sheet

    // The page's values differ from what was applied: the sheet enables Apply while any page
    // is modified.
    void SetModified(bool modified = true);
    bool IsModified() const { return m_bModified; }

    // Once, when the page is first shown; the default fills the controls.
    virtual bool OnInitDialog();
    // Each time the page becomes the active page. The default fills the controls again on
    // every activation after the first (the first is OnInitDialog's). In a wizard, false skips
    // the page in the direction of travel.
    virtual bool OnSetActive();
    // Before another page becomes active, and before OK, Apply and Finish. The default reads
    // and checks the controls; false keeps the page active.
    virtual bool OnKillActive();
    // OK and Apply, on every page that has a window. The default calls OnOK and clears the
    // modified state; false stops the sheet from closing.
    virtual bool OnApply();
    virtual void OnOK();
    // Cancel: OnQueryCancel of the active page may refuse it; then OnCancel on every page
    // that has a window.
    virtual bool OnQueryCancel();
    virtual void OnCancel();
    // Wizard buttons on the active page. Back and Next answer 0 to move to the neighbouring
    // page, -1 to stay, or the template id of the page to go to. Finish answers false to stay.
    virtual int OnWizardBack();
    virtual int OnWizardNext();
    virtual bool OnWizardFinish();

    // The page's own handlers, then the application for command ids 0x8000 to 0xEFFF.
    bool OnCmdMsg(unsigned id, CmdCode code, CmdUI* pUI) override;

private:
    friend class PropertySheet;
    // Builds the controls and runs OnInitDialog; called by the sheet on first activation.
    void CreateWindow();
    void OnControlClicked(int id) override;

    unsigned m_nTemplateId;
    const DialogTemplate* m_pTemplate;  // null when the resources have no such template
    PropertySheet* m_pSheet = nullptr;  // the sheet the page was added to
    bool m_bHasWindow = false;          // controls built and initialised
    bool m_bFirstSetActive = true;      // OnSetActive has not run since the window was made
    bool m_bModified = false;
};

}  // namespace platform::framework
