#pragma once

#include "CommandTarget.h"
#include "ControlHost.h"

#include <QDialog>

namespace platform::framework {

class DataExchange;
struct DialogTemplate;

// A dialog built from a template of the current language resources. Its controls are found
// by id; its members are exchanged with them in DoDataExchange. Buttons 1 (OK) and 2 (Cancel)
// call OnOK and OnCancel; a click on any other button, check box or radio button is routed as
// a command with the control's id through OnCmdMsg, so a derived dialog handles it with
// OnCommand(id, ...). Esc and the close box mean Cancel; Enter presses the default button.
class Dialog : public QDialog, public CommandTarget, public ControlHost {
    Q_OBJECT
public:
    // Builds the controls of template `templateId` at once; a missing template is reported
    // with a warning, and DoModal then returns -1.
    explicit Dialog(unsigned templateId, QWidget* parent = nullptr);
    ~Dialog() override;

    unsigned TemplateId() const { return m_nTemplateId; }
    bool HasTemplate() const { return m_pTemplate != nullptr; }

    // Runs OnInitDialog and the dialog's own event loop. Returns the EndDialog value (IDOK,
    // IDCANCEL or another), or -1 when the template is missing.
    virtual int DoModal();
    // Modeless use: runs OnInitDialog and shows the dialog. False when the template is missing.
    bool Create();
    // Ends the modal loop (or hides a modeless dialog) with `result`.
    void EndDialog(int result);

    // Called before the dialog is shown; the default fills the controls. Returning true lets
    // the first control take the focus.
    virtual bool OnInitDialog();
    // OK: reads the controls and, when every value is accepted, ends with IDOK.
    virtual void OnOK();
    virtual void OnCancel();

    // The dialog's own handlers, then the application for command ids 0x8000 to 0xEFFF.
    bool OnCmdMsg(unsigned id, CmdCode code, CmdUI* pUI) override;

protected:
    void accept() override;  // a request to accept from Qt's side: OnOK
    void reject() override;  // Esc and the close box: OnCancel

private:
    void OnControlClicked(int id) override;

    unsigned m_nTemplateId;
    const DialogTemplate* m_pTemplate;  // null when the resources have no such template
};

}  // namespace platform::framework
