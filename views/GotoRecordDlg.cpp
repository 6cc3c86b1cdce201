/*
 * Asks for one record number, exchanged as text with m_nRecord.
 */
#include "GotoRecordDlg.h"

#include "platform/framework/DataExchange.h"

CGotoRecordDlg::CGotoRecordDlg(QWidget* parent) : Dialog(IDD, parent) {}

bool CGotoRecordDlg::OnInitDialog()
{
    const bool focus = Dialog::OnInitDialog();
    if (QWidget* owner = parentWidget()) {
        // The size must be settled first, because the centring subtracts half of it.
        adjustSize();
        move(owner->mapToGlobal(owner->rect().center()) - rect().center());
    }
    return focus;
}

void CGotoRecordDlg::DoDataExchange(platform::framework::DataExchange& dx)
{
    platform::framework::DDX_Text(dx, IDC_RECORD, m_nRecord);
}
