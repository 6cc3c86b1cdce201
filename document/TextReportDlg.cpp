#include "TextReportDlg.h"

#include "platform/framework/DataExchange.h"

#include <QPlainTextEdit>

namespace fw = platform::framework;

CTextReportDlg::CTextReportDlg(QWidget* parent) : Dialog(IDD, parent) {}

void CTextReportDlg::DoDataExchange(fw::DataExchange& dx)
{
    // The box only shows the text: nothing typed there comes back.
    if (dx.m_bSaveAndValidate)
        return;
    QString shown = m_strReport;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    fw::DDX_Text(dx, IDC_REPORT, shown);
}
