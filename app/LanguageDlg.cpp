#include "LanguageDlg.h"

#include "platform/framework/DataExchange.h"

using namespace platform::framework;

CLanguageDlg::CLanguageDlg(QWidget* parent) : Dialog(IDD, parent) {}

void CLanguageDlg::DoDataExchange(DataExchange& dx)
{
    DDX_CBIndex(dx, IDC_LANGUAGE, m_nLanguage);
}
