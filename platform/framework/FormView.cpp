#include "FormView.h"

#include "ChildFrame.h"
#include "LanguageBundle.h"
#include "ResourceManager.h"

#include <QLayout>

namespace platform::framework {

FormView::FormView(unsigned templateId, QWidget* parent)
    : View(parent), m_nTemplateId(templateId), m_pTemplate(ResourceManager::Instance().Dialog(templateId))
{
    if (!m_pTemplate) {
        qWarning("form template %u is missing from the current resources", templateId);
        return;
    }
    BuildControls(*m_pTemplate, this);
    m_templateSize = m_pTemplate->size.isValid() ? m_pTemplate->size.expandedTo(minimumSizeHint()) : sizeHint();
}

FormView::~FormView() = default;

void FormView::OnInitialUpdate()
{
    UpdateData(false);
    View::OnInitialUpdate();
}

void FormView::OnControlClicked(int id)
{
    OnCmdMsg(static_cast<unsigned>(id), CmdCode::Command, nullptr);
}

void FormView::DetachLayout()
{
    QLayout* layout = this->layout();
    if (!layout)
        return;
    // The controls are the view's children; deleting the layout leaves them where they are.
    resize(m_templateSize);
    layout->activate();
    delete layout;
}

void FormView::ResizeParentToFit()
{
    ChildFrame* frame = GetParentFrame();
    if (!frame)
        return;
    // What the frame adds around the view (title bar, borders), measured on the frame itself.
    if (QLayout* layout = frame->layout())
        layout->activate();
    const QSize extra = (frame->size() - size()).expandedTo(QSize(0, 0));
    frame->resize(m_templateSize + extra);
}

}  // namespace platform::framework
