/*
 * Lets the user pick the field layout of a new collection. OnOK turns the checked radio button
 * into column text through SelectLayout, and ChooseCollectionLayout either copies that result or,
 * on the custom marker, runs the field designer for it.
 */
#include "NewLayoutDlg.h"

#include "CollectionDatabase.h"
#include "FieldDesignDlg.h"

#include "platform/framework/Beep.h"

#include <QWidget>

using namespace platform::framework;

CNewLayoutDlg::CNewLayoutDlg(QWidget* parent) : Dialog(IDD, parent) {}

bool CNewLayoutDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    CheckDlgButton(LAYOUT_8TEXT_2NUM_2DATE, 1);
    if (QWidget* radio = GetDlgItem(LAYOUT_8TEXT_2NUM_2DATE))
        radio->setFocus();
    return false;
}

void CNewLayoutDlg::SelectLayout(int radio)
{
    if (radio == LAYOUT_CUSTOM) {
        m_strColumns = QLatin1String(LAYOUT_CUSTOM_COLUMNS);
        // Drops the statements of a fixed layout chosen earlier, which would not fit a custom
        // design.
        m_indexStatements.clear();
        return;
    }
    FieldLayout layout;
    if (!GetFixedLayout(radio, &layout)) {
        Beep();
        return;
    }
    m_strColumns = layout.columns;
    m_indexStatements = layout.indexStatements;
}

void CNewLayoutDlg::OnOK()
{
    for (int radio : {LAYOUT_8TEXT_2NUM_2DATE, LAYOUT_16TEXT_4NUM_4DATE, LAYOUT_CUSTOM, LAYOUT_7TEXT}) {
        if (IsDlgButtonChecked(radio)) {
            SelectLayout(radio);
            break;
        }
    }
    EndDialog(IDOK);
}

bool ChooseCollectionLayout(platform::registry::Profile* profile, FieldLayout* layout, QWidget* parent)
{
    CNewLayoutDlg choice(parent);
    // Empty columns after OK mean that no layout was taken, which counts as a cancel.
    if (choice.DoModal() != IDOK || choice.m_strColumns.isEmpty())
        return false;
    if (choice.m_strColumns != QLatin1String(LAYOUT_CUSTOM_COLUMNS)) {
        layout->columns = choice.m_strColumns;
        layout->indexStatements = choice.m_indexStatements;
        layout->designName.clear();
        return true;
    }
    CFieldDesignDlg designer(profile, parent);
    if (designer.DoModal() != IDOK)
        return false;
    *layout = designer.m_layout;
    layout->designName = designer.m_strDesignName;
    // The caller's layout is already overwritten when an empty design gives false, so only the
    // result tells whether to use it.
    return !layout->columns.isEmpty();
}

void InstallLayoutChooser(platform::registry::Profile* profile)
{
    // The lambda keeps the bare profile pointer, so the profile must outlive the installed
    // chooser.
    CCollectionDatabase::SetLayoutChooser([profile](FieldLayout* layout) { return ChooseCollectionLayout(profile, layout); });
}
