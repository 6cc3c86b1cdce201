#pragma once

#include "ControlHost.h"
#include "View.h"

#include <QSize>

namespace platform::framework {

struct DialogTemplate;

// A view whose controls come from a form template of the current language resources (kind
// "form"). The controls are built when the view is made and found by id; a click on a push
// button, check box or radio button is routed as a command with the control's id, so a
// derived view handles it with OnCommand(id, ...). The first update fills the controls
// (UpdateData(false)).
class FormView : public View, public ControlHost {
    Q_OBJECT
public:
    // A missing template is reported with a warning; the view then has no controls.
    explicit FormView(unsigned templateId, QWidget* parent = nullptr);
    ~FormView() override;

    unsigned TemplateId() const { return m_nTemplateId; }
    bool HasTemplate() const { return m_pTemplate != nullptr; }
    // The template's size, else what its layout asks for.
    QSize TemplateSize() const { return m_templateSize; }
    template <class T>
    T* GetDlgItemAs(int id) const { return Controls().ControlAs<T>(id); }

    void OnInitialUpdate() override;

    // Takes the template's layout off the view: the controls stay where it put them, and from
    // then on the view places them itself (a form that lays itself out on every resize).
    void DetachLayout();
    // The frame resized so that the view gets the template's size; the frame keeps its place.
    void ResizeParentToFit();

protected:
    void OnControlClicked(int id) override;

private:
    unsigned m_nTemplateId;
    const DialogTemplate* m_pTemplate;  // null when the resources have no such template
    QSize m_templateSize;
};

}  // namespace platform::framework
