#pragma once

#include "media/FolderDialog.h"

#include <QSet>
#include <QStringList>

class QListWidget;

// The folders in which to look for moved files (template 1646): a folder dialog whose pane
// holds the list of chosen folders, the buttons that fill and order it and the re-read choice.
// Folders are added one by one (1021) or with every folder below them (1149), removed (1022
// or a double click, 1129 for all) and moved up (1029) or down (1291); the dialog's own accept
// button confirms the list.
//
// Invariants: the list never holds two equal entries (paths compare exactly: names that differ
// in case are different folders); after OK m_folders holds the list in order, after Cancel it
// is empty. Once closing, the buttons are no longer updated.
class CAddFoldersDialog : public CFolderDialogBase {
public:
    static constexpr unsigned IDD = 1646;
    static constexpr int IDC_LIST = 1122;
    static constexpr int IDC_ADD = 1021;
    static constexpr int IDC_ADD_TREE = 1149;
    static constexpr int IDC_REMOVE = 1022;
    static constexpr int IDC_REMOVE_ALL = 1129;
    static constexpr int IDC_MOVE_UP = 1029;
    static constexpr int IDC_MOVE_DOWN = 1291;
    static constexpr int IDC_REREAD = 1146;
    static constexpr int kHorizontalExtent = 2000;

    explicit CAddFoldersDialog(QWidget* parent);

    // Adds the folder and every folder below it, depth first in name order; folders listed
    // already are kept and still walked into. Each real folder is entered once, so a link
    // loop ends; folders that cannot be read add nothing below them. False when Esc stopped
    // the walk: the folders added so far stay.
    bool AddTree(const QString& folder);

    void OnAdd();         // the folder shown; a beep when it is listed already
    void OnAddTree() { AddTree(CurrentFolder()); AfterTree(); }
    void OnRemove();
    void OnRemoveAll();
    void OnMoveUp();
    void OnMoveDown();
    void UpdateButtons();
    bool IsOkEnabled() const;

    QListWidget* List() const;

    QStringList m_folders;      // the confirmed folders, in list order
    bool m_bReRead = false;     // check box 1146 at confirmation
    bool m_bClosing = false;    // set by OK and Cancel

    void accept() override;     // OK: only with folders listed
    void reject() override;

protected:
    void OnInitDialog() override;

private:
    bool Append(const QString& folder);  // false when listed already
    bool Walk(const QString& folder, QSet<QString>& visited);
    void AfterTree();
    void Select(int row);
    void Wire(int id, void (CAddFoldersDialog::*handler)());

    QSet<QString> m_listed;     // the list's entries
};
