/*
 * The for-all buttons set a flag and close with plain IDYES or IDNO, so callers need not tell them
 * apart. AskFormatted tests the flags first, then stores message and caption before DoModal,
 * because OnInitDialog reads them.
 */
#include "ConfirmAllDlg.h"

#include "KesDoc.h"

#include "app/KesApp.h"

#include "platform/framework/MessageBox.h"

using namespace platform::framework;

CConfirmAllDlg::CConfirmAllDlg(QWidget* parent) : Dialog(IDD, parent)
{
    OnCommand(IDYES, [this] { EndDialog(IDYES); });
    OnCommand(IDNO, [this] { EndDialog(IDNO); });
    OnCommand(IDC_YES_TO_ALL, [this] {
        m_bYesToAll = true;
        EndDialog(IDYES);
    });
    OnCommand(IDC_NO_TO_ALL, [this] {
        m_bNoToAll = true;
        EndDialog(IDNO);
    });
}

int CConfirmAllDlg::AskFormatted(const QString& message, const QString& caption)
{
    if (m_bYesToAll)
        return IDYES;
    if (m_bNoToAll)
        return IDNO;
    m_strMessage = message;
    // The first non-empty one wins: given caption, application title, then the message box
    // caption.
    m_strCaption = !caption.isEmpty() ? caption : !theApp.m_strAppTitle.isEmpty() ? theApp.m_strAppTitle : MessageBoxCaption();
    CModalDepthScope modal;
    return DoModal();
}

bool CConfirmAllDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    setWindowTitle(m_strCaption);
    SetDlgItemText(IDC_MESSAGE, m_strMessage);
    return true;
}
