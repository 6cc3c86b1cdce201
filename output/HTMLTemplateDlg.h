#pragma once

#include "platform/framework/Dialog.h"

// The template manager (template 209): the templates of one kind in the template folder, a
// Browse for one elsewhere, and Import, which copies a template from elsewhere into the folder.
class CHTMLTemplateDlg : public platform::framework::Dialog {
public:
    static constexpr unsigned IDD = 209;
    static constexpr unsigned IDS_IMPORT_FAILED = 31026;  // "The template "%s" could not be imported..."

    explicit CHTMLTemplateDlg(QWidget* parent = nullptr);

    // Shows the templates of `kind` in `folder` (ends with '/'); on OK `name` becomes the one
    // chosen: a bare name for a template in the folder, else a full path, without ".htt".
    int Run(const QString& folder, QString& name, int kind);

    bool OnInitDialog() override;
    void DoDataExchange(platform::framework::DataExchange& dx) override;
    void FillList();
    void OnBrowse();
    void OnImport();

    QString m_strFolder;
    QString m_strName;
    int m_nKind = 0;
};
