/*
 * Moves the stored print choices between a dialog's controls and its fields. The radio and check
 * choices pass through DoDataExchange, while the two thumbnail counts go their own way:
 * OnInitDialog puts them into number edits and OnOK parses them back. The counts therefore change
 * after the exchange has succeeded, and together or not at all.
 */
#include "PrintOptionsDlg.h"

#include "app/EditCtrl.h"

#include "platform/framework/DataExchange.h"
#include "platform/framework/MessageBox.h"

using namespace platform::framework;

CPrintOptionsDlg::CPrintOptionsDlg(QWidget* parent) : Dialog(IDD, parent) {}

void CPrintOptionsDlg::DoDataExchange(DataExchange& dx)
{
    DDX_Radio(dx, IDC_LIST_RANGE, m_nListRange);
    DDX_Radio(dx, IDC_THUMB_RANGE, m_nThumbRange);
    DDX_Check(dx, IDC_ASK_LISTS, m_bAskLists);
    DDX_Check(dx, IDC_ASK_THUMBS, m_bAskThumbs);
    DDX_Radio(dx, IDC_LIST_STYLE, m_nListStyle);
    DDX_Radio(dx, IDC_THUMB_STYLE, m_nThumbStyle);
    DDX_Check(dx, IDC_COLLATE, m_bCollate);
}

bool CPrintOptionsDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    // Leaves the edit pointer null when the template control cannot be taken over, which OnOK then
    // treats as an invalid count.
    const auto number = [this](int id, CEditCtrl*& edit, int value) {
        auto* control = new CEditCtrl;
        if (!control->SubclassDlgItem(id, Controls())) {
            delete control;
            return;
        }
        control->m_nEditMode = EDIT_NUMBER;
        control->setText(QString::asprintf("%d", value));
        edit = control;
    };
    number(IDC_THUMBS_DOWN, m_pEditDown, m_nThumbsDown);
    number(IDC_THUMBS_ACROSS, m_pEditAcross, m_nThumbsAcross);
    return true;
}

void CPrintOptionsDlg::OnOK()
{
    if (!UpdateData(true))
        return;
    EndDialog(IDOK);
    bool acrossOk = false, downOk = false;
    const int across = m_pEditAcross ? m_pEditAcross->text().trimmed().toInt(&acrossOk) : 0;
    const int down = m_pEditDown ? m_pEditDown->text().trimmed().toInt(&downOk) : 0;
    // Across 13 with down 5 changes neither count, since 13 is above 12.
    if (acrossOk && downOk && across >= 1 && across <= kMaxAcross && down >= 1 && down <= kMaxDown) {
        m_nThumbsAcross = across;
        m_nThumbsDown = down;
        return;
    }
    MessageBoxId(IDS_PRINT_THUMBS_RANGE, MB_OK | MB_ICONEXCLAMATION);
}
