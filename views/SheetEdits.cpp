/*
 * Gives the input boxes of an Info Sheet their own key handling: the two entry boxes hold back
 * certain keys and turn them into calls on their form, while the long text box is a plain text
 * editor with edit-mode and modified calls added.
 */
#include "SheetEdits.h"

#include "RecView.h"

#include <QKeyEvent>
#include <QTextDocument>

CSheetFieldEdit::CSheetFieldEdit(CRecView* form, QWidget* parent) : CEditCtrl(parent), m_pForm(form)
{
}

bool CSheetFieldEdit::OnKeyDown(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // One event may stand for several presses of a held key, so each gets its move; a count
        // below 1 still makes one.
        if (m_pForm)
            for (int i = 0; i < std::max(1, event->count()); ++i)
                m_pForm->NavigateFields(event->key());
        return true;
    default:
        return CEditCtrl::OnKeyDown(event);
    }
}

CKeywordEntryEdit::CKeywordEntryEdit(CRecView* form, QWidget* parent) : CEditCtrl(parent), m_pForm(form)
{
}

bool CKeywordEntryEdit::OnKeyDown(QKeyEvent* event)
{
    // Enter acts when it is released; pressed, it does nothing more here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return true;
    return CEditCtrl::OnKeyDown(event);
}

void CKeywordEntryEdit::keyReleaseEvent(QKeyEvent* event)
{
    // A held key can send auto-repeat releases as well; skipping them attaches the keyword once,
    // at the real release.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat() && m_pForm) {
        m_pForm->AttachTypedKeyword(text());
        return;
    }
    CEditCtrl::keyReleaseEvent(event);
}

CLongTextEdit::CLongTextEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
}

void CLongTextEdit::SetEditMode(int mode)
{
    m_nEditMode = mode;
    setReadOnly(mode == EDIT_NOTYPING);
}

bool CLongTextEdit::IsModified() const
{
    return document()->isModified();
}

void CLongTextEdit::SetModified(bool modified)
{
    document()->setModified(modified);
}
