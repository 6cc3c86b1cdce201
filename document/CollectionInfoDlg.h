#pragma once

#include "platform/framework/Dialog.h"

#include <QString>

// The collection information dialog (template 234): the collection's information text and its
// name. Read-only, the texts can still be selected and copied.
class CCollectionInfoDlg : public platform::framework::Dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 234;
    static constexpr int IDC_INFO = 1008;
    static constexpr int IDC_NAME = 1007;

    explicit CCollectionInfoDlg(QWidget* parent = nullptr);

    void SetReadOnly(bool readOnly = true) { m_bReadOnly = readOnly; }

    bool OnInitDialog() override;
    void OnOK() override;

    QString m_strInfo;         // the information text
    QString m_strName;         // the collection's name
    bool m_bReadOnly = false;  // the texts may not be changed
};
