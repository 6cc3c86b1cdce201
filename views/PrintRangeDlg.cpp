#include "PrintRangeDlg.h"

#include "platform/framework/DataExchange.h"
#include "platform/framework/FormatMessage.h"

using namespace platform::framework;

CPrintRangeDlg::CPrintRangeDlg(QWidget* parent) : Dialog(IDD, parent)
{
    OnCommand(IDC_STYLE_OWN, [this] { ShowCollate(); });
    OnCommand(IDC_STYLE_INFO_SHEETS, [this] { ShowCollate(); });
}

void CPrintRangeDlg::DoDataExchange(DataExchange& dx)
{
    DDX_Radio(dx, IDC_RANGE_SELECTED, m_nRange);
    DDX_Check(dx, IDC_DONT_ASK, m_bDontAsk);
    DDX_Radio(dx, IDC_STYLE_OWN, m_nStyle);
    DDX_Check(dx, IDC_COLLATE, m_bCollate);
}

bool CPrintRangeDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    SetDlgItemText(IDC_RANGE_ALL, FormatString(IDS_PRINT_ALL_RECORDS, m_nTotal));
    SetDlgItemText(IDC_RANGE_SELECTED, FormatString(IDS_PRINT_SELECTED_RECORDS, m_nSelected));
    if (m_bListMode)
        SetDlgItemText(IDC_STYLE_OWN, QStringLiteral("Text List"));
    ShowCollate();
    if (m_nSelected == 0) {
        CheckDlgButton(IDC_RANGE_ALL, 1);
        CheckDlgButton(IDC_RANGE_SELECTED, 0);
        EnableDlgItem(IDC_RANGE_SELECTED, false);
    }
    return true;
}

void CPrintRangeDlg::ShowCollate()
{
    ShowDlgItem(IDC_COLLATE, m_bListMode && IsDlgButtonChecked(IDC_STYLE_OWN) == 1);
}
