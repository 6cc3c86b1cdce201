/*
 * Runs the prompt modally and turns its closing code into SKIP, RETRY or STOP, any unlisted code
 * counting as STOP.
 */
#include "ContinueDlg.h"

#include "KesDoc.h"

#include "app/KesAppBase.h"

using namespace platform::framework;

CContinueDlg::CContinueDlg(QWidget* parent) : Dialog(IDD, parent)
{
    OnCommand(IDC_RETRY, [this] { EndDialog(RETRY); });
    OnCommand(IDC_SKIP_ALL, [this] {
        m_bForAll = true;
        // Ask has no case for SKIP, so this relies on SKIP having the same value as IDOK.
        EndDialog(SKIP);
    });
}

bool CContinueDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    SetDlgItemText(IDC_MESSAGE, m_strMessage);
    ShowDlgItem(IDC_MESSAGE, !m_strMessage.isEmpty());
    return true;
}

int CContinueDlg::Ask(const QString& message)
{
    if (m_bForAll)
        return SKIP;
    m_strMessage = message;
    CModalDepthScope modal;
    switch (DoModal()) {
    case IDOK:
        return SKIP;
    case RETRY:
        return RETRY;
    default:
        return STOP;  // Stop, Esc, the close box, or no template to show
    }
}
