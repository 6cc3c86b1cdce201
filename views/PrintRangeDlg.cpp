/*
 * Settles range, style and collation before a view prints. AskPrintChoices loads the stored values
 * and returns them straight away when asking is switched off; otherwise it hands them to the
 * dialog and stores the answer after OK. The dialog keeps its collate box in step with the style
 * buttons through ShowCollate, which runs once at the start and again at each style click.
 */
#include "PrintRangeDlg.h"

#include "app/KesApp.h"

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
    // Reads the style button, so the base class must have set up the dialog first.
    ShowCollate();
    // With nothing selected the selection button is disabled and the range moves to all records,
    // even when the stored range was the selection.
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

bool AskPrintChoices(QWidget* parent, bool listMode, int total, int selected, PrintChoices& choices)
{
    const QString section = QString::fromLatin1(CKesAppBase::SETTINGS_SECTION);
    const QString prefix = QLatin1String(listMode ? "ListPrint" : "ThumbPrint");
    const QString dontAskKey = prefix + QLatin1String("DontAsk");
    const QString rangeKey = prefix + QLatin1String("Range");
    const QString styleKey = prefix + QLatin1String("Style");
    const QString collateKey = QStringLiteral("CollateList");
    choices.range = theApp.GetProfileInt(section, rangeKey, 0) == 1 ? 1 : 0;
    choices.style = theApp.GetProfileInt(section, styleKey, 0) == 1 ? 1 : 0;
    // Thumbnail prints come out as 1 whatever is stored; for lists a stored 0 turns collation off.
    choices.collate = listMode && theApp.GetProfileInt(section, collateKey, 1) == 0 ? 0 : 1;
    if (theApp.GetProfileInt(section, dontAskKey, 0) != 0)
        return true;
    CPrintRangeDlg dlg(parent);
    dlg.m_nRange = choices.range;
    dlg.m_nStyle = choices.style;
    dlg.m_bCollate = listMode ? choices.collate : 0;
    dlg.m_nTotal = total;
    dlg.m_nSelected = selected;
    dlg.m_bListMode = listMode;
    // Cancelling writes nothing, though choices already holds the stored values.
    if (dlg.DoModal() != IDOK)
        return false;
    choices.range = dlg.m_nRange == 1 ? 1 : 0;
    choices.style = dlg.m_nStyle == 1 ? 1 : 0;
    theApp.WriteProfileInt(section, dontAskKey, dlg.m_bDontAsk ? 1 : 0);
    theApp.WriteProfileInt(section, rangeKey, choices.range);
    theApp.WriteProfileInt(section, styleKey, choices.style);
    if (listMode) {
        choices.collate = dlg.m_bCollate ? 1 : 0;
        theApp.WriteProfileInt(section, collateKey, choices.collate);
    }
    return true;
}
