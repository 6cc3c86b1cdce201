/*
 * Supplies the header bar with labels and field numbers from the main set of the surrounding
 * frame's document. The document is looked up anew on each call, and without one the answers are
 * an empty label, -1 and an empty list. Column changes and sort requests leave through two
 * callbacks, which may be unset.
 */
#include "GridHeaderBar.h"

#include "document/KesDoc.h"

#include "platform/framework/ChildFrame.h"

CGridHeaderBar::CGridHeaderBar(QWidget* parent) : CHeaderBar(parent) {}

CKesDoc* CGridHeaderBar::GetActiveDocument() const
{
    // The header sits in the frame's client widget, so the frame is found further up, not as the
    // direct parent.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* frame = dynamic_cast<platform::framework::ChildFrame*>(w))
            return dynamic_cast<CKesDoc*>(frame->GetActiveDocument());
    return nullptr;
}

void CGridHeaderBar::OnColumnsChanged(int first, int last)
{
    if (m_onColumnsChanged)
        m_onColumnsChanged(first, last);
}

void CGridHeaderBar::OnSortRequest(int column)
{
    if (m_onSortRequest)
        m_onSortRequest(column);
}

QString CGridHeaderBar::GetFieldLabel(int field) const
{
    const CKesDoc* doc = GetActiveDocument();
    const CColumnInfo* column = doc ? doc->m_mainSet.Column(field) : nullptr;
    return column ? column->m_strLabel : QString();
}

int CGridHeaderBar::FindField(const QString& label) const
{
    const CKesDoc* doc = GetActiveDocument();
    return doc ? doc->m_mainSet.FindColumnByLabel(label) : -1;
}

void CGridHeaderBar::GetFieldLabels(QStringList& labels) const
{
    labels.clear();
    const CKesDoc* doc = GetActiveDocument();
    if (!doc)
        return;
    for (int i = 1; i < doc->m_mainSet.GetColumnCount(); ++i)
        if (const CColumnInfo* column = doc->m_mainSet.Column(i); column && !column->m_bHidden)
            labels << column->m_strLabel;
}
