// The Photo CD options command of CKesApp.

#include "KesApp.h"

#include "media/PcdOptionsDlg.h"

#include "platform/framework/Ids.h"

void CKesApp::OnPhotoCdOptions()
{
    if (IsBusy())
        return;
    CPcdOptionsDlg dlg(m_pMainWnd);
    dlg.m_bAskAlways = m_bPCDAskAlways ? 1 : 0;
    dlg.m_nResolution = m_nPCDPage;
    dlg.m_nColor = m_nPCDColor;
    if (dlg.DoModal() != platform::framework::IDOK)
        return;
    // The members are written back with the other settings at exit.
    m_bPCDAskAlways = dlg.m_bAskAlways != 0;
    if (dlg.m_nResolution >= 0 && dlg.m_nResolution <= 5)
        m_nPCDPage = dlg.m_nResolution;
    if (dlg.m_nColor >= 0 && dlg.m_nColor <= 2)
        m_nPCDColor = dlg.m_nColor;
    ApplyMediaSettings();
}
