/*
 * Moves two texts between public members and the dialog's controls: the caller fills the members
 * before the dialog runs, and OnOK copies the edited texts back before closing with IDOK.
 */
#include "CollectionInfoDlg.h"

#include <QLineEdit>
#include <QPlainTextEdit>

using namespace platform::framework;

CCollectionInfoDlg::CCollectionInfoDlg(QWidget* parent) : Dialog(IDD, parent) {}

bool CCollectionInfoDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    SetDlgItemText(IDC_INFO, m_strInfo);
    SetDlgItemText(IDC_NAME, m_strName);
    if (auto* info = Controls().ControlAs<QPlainTextEdit>(IDC_INFO)) {
        info->setReadOnly(m_bReadOnly);
        // Comes after setReadOnly, which replaces the interaction flags itself; set earlier,
        // keyboard selection in a read-only text could be lost.
        info->setTextInteractionFlags(m_bReadOnly ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                                  : Qt::TextEditorInteraction);
    }
    auto* name = Controls().ControlAs<QLineEdit>(IDC_NAME);
    if (name) {
        name->setReadOnly(m_bReadOnly);
        name->setFocus();
        name->setCursorPosition(0);
    }
    return false;  // the focus is set
}

void CCollectionInfoDlg::OnOK()
{
    m_strInfo = GetDlgItemText(IDC_INFO);
    m_strName = GetDlgItemText(IDC_NAME);
    EndDialog(IDOK);
}
