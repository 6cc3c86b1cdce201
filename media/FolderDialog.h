#pragma once

#include <QFileDialog>
#include <QString>

#include <functional>
#include <memory>

namespace platform::framework {
class DialogBuilder;
}

// A folder chooser on the program's own file dialog (never the desktop's, so that the pane of
// a template of the language resources stands beside the folder list): only folders are shown
// and the user confirms the folder the dialog points at. The process's current folder is
// never changed. The dialog opens at the folder chosen last by any folder dialog of this run,
// else at the user's home folder.
//
// Invariants: the pane exists from construction (empty when the resources lack the template);
// m_strFolder is empty until the user confirms, and then holds an absolute folder path without
// a trailing '/' (except for "/").
class CFolderDialogBase : public QFileDialog {
public:
    CFolderDialogBase(unsigned templateId, QWidget* parent);
    ~CFolderDialogBase() override;

    // Runs the dialog: 1 (OK) with the folder chosen, or 2 (cancelled, the folder empty).
    int DoModal();
    QString GetFolder() const { return m_strFolder; }
    // The folder the dialog points at now: the selected folder, else the one shown.
    QString CurrentFolder() const;

    // The folder chosen last in this run (empty before the first choice).
    static QString LastFolder();
    static void SetLastFolder(const QString& folder);
    // The folder a folder dialog opens at: `wanted` when it is an existing folder, else the
    // last one chosen when it still exists, else home.
    static QString StartFolder(const QString& wanted = QString());

    const platform::framework::DialogBuilder& Controls() const { return *m_pBuilder; }

    void accept() override;  // confirming: OnConfirm decides

protected:
    // Called before the dialog is shown: centres it over its owner.
    virtual void OnInitDialog();
    // The user confirmed `folder`; true lets the dialog close with OK and keep the folder.
    virtual bool OnConfirm(const QString& folder);

    QWidget* m_pPane = nullptr;
    std::unique_ptr<platform::framework::DialogBuilder> m_pBuilder;
    QString m_strFolder;  // the confirmed folder

private:
    void Centre();
};

// The destination of copied or moved files (template 1645). Mode 0 (copy) offers check box
// 1139, "make the records point to the copies", read on confirmation; any other mode (move)
// hides it and takes its caption and label 1138 from strings 30359 and 30360. The caller tells
// confirmation by the folder being set.
class CDestFolderDialog : public CFolderDialogBase {
public:
    static constexpr unsigned IDD = 1645;
    static constexpr int IDC_POINT_TO_COPIES = 1139;
    static constexpr int IDC_LABEL = 1138;
    static constexpr unsigned IDS_MOVE_CAPTION = 30359;
    static constexpr unsigned IDS_MOVE_LABEL = 30360;

    CDestFolderDialog(int mode, QWidget* parent);

    int m_nMode;              // 0 copy, else move
    bool m_bOption = false;   // check box 1139 when the folder was confirmed in mode 0

protected:
    void OnInitDialog() override;
    bool OnConfirm(const QString& folder) override;
};

// A folder chosen without options (template 1565).
class CFolderDialog : public CFolderDialogBase {
public:
    static constexpr unsigned IDD = 1565;
    explicit CFolderDialog(QWidget* parent) : CFolderDialogBase(IDD, parent) {}
};

// The plain folder browser: owned by `owner`, titled `title` or "Select folder". True with the
// folder in `path`; false on Cancel, `path` unchanged. It opens at `path` when that is an
// existing folder, else as every folder dialog does.
bool BrowseForFolder(QString& path, QWidget* owner, const QString& title = QString());
// How BrowseForFolder asks: the dialog, before it runs (tests answer it). Null: shown to the
// user.
using BrowseForFolderRunner = std::function<int(CFolderDialogBase& dialog)>;
void SetBrowseForFolderRunner(BrowseForFolderRunner runner);
