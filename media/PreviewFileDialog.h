#pragma once

#include <QFileDialog>
#include <QString>

class CPreviewWnd;
namespace platform::framework {
class DialogBuilder;
}

// An open dialog with a preview pane (template 1649 of the language resources beside the file
// list): preview check box 1001, the caller's check box 1146, the "choose other" button 1347
// and the preview placeholder 1270.
//
// Invariants: the pane and the preview exist from construction; the preview shows the file
// under the cursor only while check box 1001 is checked.
class CPreviewFileDialog : public QFileDialog {
public:
    static constexpr unsigned IDD = 1649;
    static constexpr unsigned IDS_CAPTION = 30361;   // "... %s ..." with the first string
    static constexpr int IDC_PREVIEW = 1001;
    static constexpr int IDC_OPTION = 1146;
    static constexpr int IDC_CHOOSE_OTHER = 1347;
    static constexpr int IDC_PLACEHOLDER = 1270;

    // `filter` is a list of "text|patterns|" pairs ("Images|*.jpg;*.png|All files|*.*||");
    // `flags` are further QFileDialog options.
    CPreviewFileDialog(const QString& defaultExt, const QString& fileName, QFileDialog::Options flags,
                       const QString& filter, QWidget* parent, const QString& initialFile);
    ~CPreviewFileDialog() override;

    // Runs the dialog: 1 (OK) with GetPathName() chosen, or 2 (cancelled).
    int DoModal();
    QString GetPathName() const;

    QString m_str1;                        // shown in the caption
    QString m_str2;
    CPreviewWnd* m_pPreview = nullptr;     // owned by the pane
    bool m_bCancelChooseOther = false;     // set by button 1347; preset to show that button
    int m_nOption = 0;                     // exchanged with check box 1146
    QString m_strInitialFile;

    void OnFileNameChange(const QString& path);
    void OnChooseOther();
    void accept() override;

    // MFC-style "text|patterns|" pairs as Qt name filters.
    static QStringList NameFilters(const QString& filter);

private:
    void OnInitDialog();
    bool PreviewOn() const;

    std::unique_ptr<platform::framework::DialogBuilder> m_pBuilder;
    QWidget* m_pPane = nullptr;
    QString m_strCurrent;                  // the file under the cursor
};
