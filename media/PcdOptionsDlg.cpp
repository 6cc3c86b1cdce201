/*
 * Ties the dialog's three members to its controls; each radio group is named by its first button.
 */
#include "PcdOptionsDlg.h"

#include "platform/framework/DataExchange.h"

using namespace platform::framework;

CPcdOptionsDlg::CPcdOptionsDlg(QWidget* parent) : Dialog(IDD, parent) {}

void CPcdOptionsDlg::DoDataExchange(DataExchange& dx)
{
    DDX_Check(dx, IDC_ASK_ALWAYS, m_bAskAlways);
    DDX_Radio(dx, IDC_RESOLUTION, m_nResolution);
    DDX_Radio(dx, IDC_COLOR, m_nColor);
}
