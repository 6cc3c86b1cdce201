#pragma once

#include "platform/framework/Dialog.h"

// The record-number question of the list windows: one number, 1 when it opens.
class CGotoRecordDlg : public platform::framework::Dialog {
    Q_OBJECT
public:
    enum { IDD = 174, IDC_RECORD = 1008 };

    explicit CGotoRecordDlg(QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(platform::framework::DataExchange& dx) override;

    int m_nRecord = 1;  // the record number asked for
};
