/*
 * Lets the user pick one ODBC data source by name. The list is filled from the driver manager when
 * the dialog starts and again after the administrator button is used. OK is enabled only while a
 * row is selected, and accepting copies that row's text into the public result before the dialog
 * ends.
 */
#include "DataSourceDlg.h"

#include "CollectionDatabase.h"

#include "platform/framework/MessageBox.h"
#include "platform/odbc/Environment.h"
#include "platform/odbc/Installer.h"

#include <QListWidget>

using namespace platform::framework;

CDataSourceDlg::CDataSourceDlg(QWidget* parent) : Dialog(IDD, parent)
{
    OnCommand(IDC_ADMINISTRATOR, [this] {
        QString error;
        if (!platform::odbc::installer::ManageDataSources(reinterpret_cast<void*>(winId()), &error))
            MessageBoxId(IDS_NO_ODBC_ADMINISTRATOR, MB_OK | MB_ICONINFORMATION);
        // Read again whether or not the administrator could be started, so changes made there show
        // up.
        FillList();
    });
    if (auto* list = qobject_cast<QListWidget*>(GetDlgItem(IDC_LIST))) {
        connect(list, &QListWidget::itemSelectionChanged, this, [this] { UpdateOk(); });
        connect(list, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
    }
}

bool CDataSourceDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    FillList();
    return true;
}

void CDataSourceDlg::FillList()
{
    auto* list = qobject_cast<QListWidget*>(GetDlgItem(IDC_LIST));
    if (!list)
        return;
    list->clear();
    std::vector<platform::odbc::DataSourceInfo> sources;
    const bool ok = platform::odbc::Environment::Shared().DataSources(&sources);
    // Names delivered before a failure are still listed; the message comes afterwards.
    for (const auto& s : sources)
        list->addItem(s.name);
    if (!ok)
        MessageBoxId(IDS_LIST_DATA_SOURCES_FAILED, MB_OK | MB_ICONEXCLAMATION);
    if (list->count() > 0)
        list->setCurrentRow(0);
    // With an empty list no row gets selected above, so this call is what disables OK.
    UpdateOk();
}

void CDataSourceDlg::UpdateOk()
{
    auto* list = qobject_cast<QListWidget*>(GetDlgItem(IDC_LIST));
    EnableDlgItem(IDOK, list && !list->selectedItems().isEmpty());
}

void CDataSourceDlg::OnOK()
{
    auto* list = qobject_cast<QListWidget*>(GetDlgItem(IDC_LIST));
    // A double click comes here without passing the OK button, so its disabled state is not enough
    // and the selection is checked again.
    if (!list || list->selectedItems().isEmpty())
        return;
    m_strDataSource = list->selectedItems().constFirst()->text();
    EndDialog(IDOK);
}
