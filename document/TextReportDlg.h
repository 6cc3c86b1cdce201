#pragma once

#include "platform/framework/Dialog.h"

#include <QString>

// Shows a report text (template 281), such as the word count; the text can be selected and
// copied but not changed. The text keeps CR LF line ends; the box shows them as line breaks.
class CTextReportDlg : public platform::framework::Dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 281;
    static constexpr int IDC_REPORT = 1017;

    explicit CTextReportDlg(QWidget* parent = nullptr);

    void DoDataExchange(platform::framework::DataExchange& dx) override;

    QString m_strReport;  // the report text; empty at first
};
