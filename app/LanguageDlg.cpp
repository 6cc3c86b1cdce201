/*
 * Carries the language index between the combo box and the caller, and copies the entry's shown
 * text only when the dialog's data is saved.
 */
#include "LanguageDlg.h"

#include "platform/framework/DataExchange.h"

#include <QComboBox>

using namespace platform::framework;

CLanguageDlg::CLanguageDlg(QWidget* parent) : Dialog(IDD, parent) {}

void CLanguageDlg::DoDataExchange(DataExchange& dx)
{
    DDX_CBIndex(dx, IDC_LANGUAGE, m_nLanguage);
    if (dx.m_bSaveAndValidate)
        if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_LANGUAGE)))
            m_strLanguageName = combo->currentText();
}
