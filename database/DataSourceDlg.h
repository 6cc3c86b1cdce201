#pragma once

#include "platform/framework/Dialog.h"

#include <QString>

// The data-source chooser (template 188): the driver manager's data sources in list 1104,
// button 1168 for the ODBC administrator. The result is the chosen name; empty after Cancel.
class CDataSourceDlg : public platform::framework::Dialog {
    Q_OBJECT
public:
    explicit CDataSourceDlg(QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;

    QString m_strDataSource;  // the chosen data source

    static constexpr unsigned IDD = 188;
    static constexpr int IDC_LIST = 1104;
    static constexpr int IDC_ADMINISTRATOR = 1168;

private:
    void FillList();
    void UpdateOk();
};
