#include "FormView.h"

#include "Application.h"
#include "ChildFrame.h"
#include "LanguageBundle.h"
#include "ResourceManager.h"

#include <QAbstractButton>
#include <QLayout>

namespace platform::framework {

FormView::FormView(unsigned templateId, QWidget* parent)
    : View(parent), m_nTemplateId(templateId), m_pTemplate(ResourceManager::Instance().Dialog(templateId))
{
    if (!m_pTemplate) {
        qWarning("form template %u is missing from the current resources", templateId);
        return;
    }
    m_builder.Build(*m_pTemplate, this);
    m_templateSize = m_pTemplate->size.isValid() ? m_pTemplate->size.expandedTo(minimumSizeHint()) : sizeHint();
    for (const auto& [id, widget] : m_builder.Controls()) {
        auto* button = qobject_cast<QAbstractButton*>(widget);
        if (!button)
            continue;
        connect(button, &QAbstractButton::clicked, this, [this, id = id] {
            const auto route = [&] { OnCmdMsg(static_cast<unsigned>(id), CmdCode::Command, nullptr); };
            if (Application* app = Application::Current())
                app->Guarded(route);
            else
                route();
        });
    }
}

FormView::~FormView() = default;

QString FormView::GetDlgItemText(int id) const
{
    const QWidget* control = GetDlgItem(id);
    return control ? DialogBuilder::ControlText(control) : QString();
}

void FormView::SetDlgItemText(int id, const QString& text)
{
    if (QWidget* control = GetDlgItem(id))
        DialogBuilder::SetControlText(control, text);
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
