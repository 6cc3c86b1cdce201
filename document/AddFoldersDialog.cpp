/*
 * Lets the user build an ordered list of folders, one at a time or a whole tree at once, and hands
 * it over in m_folders when the dialog is accepted. The list widget holds the order, while
 * m_listed mirrors its texts so that a duplicate is refused without scanning the rows; code that
 * adds or removes a row must update both. Changes end in Select(), which also refreshes the
 * buttons. m_bClosing, set by accept() and reject() and cleared by OnInitDialog(), silences clicks
 * and button updates once the dialog is finished.
 */
#include "document/AddFoldersDialog.h"

#include "document/FolderWalk.h"

#include "app/KesAppBase.h"
#include "platform/framework/Beep.h"
#include "platform/framework/DialogBuilder.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>

CAddFoldersDialog::CAddFoldersDialog(QWidget* parent) : CFolderDialogBase(IDD, parent)
{
    Wire(IDC_ADD, &CAddFoldersDialog::OnAdd);
    Wire(IDC_ADD_TREE, &CAddFoldersDialog::OnAddTree);
    Wire(IDC_REMOVE, &CAddFoldersDialog::OnRemove);
    Wire(IDC_REMOVE_ALL, &CAddFoldersDialog::OnRemoveAll);
    Wire(IDC_MOVE_UP, &CAddFoldersDialog::OnMoveUp);
    Wire(IDC_MOVE_DOWN, &CAddFoldersDialog::OnMoveDown);
    if (QListWidget* list = List()) {
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        connect(list, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
        connect(list, &QListWidget::itemDoubleClicked, this, [this] { OnRemove(); });
    }
}

void CAddFoldersDialog::Wire(int id, void (CAddFoldersDialog::*handler)())
{
    if (auto* button = m_pBuilder->ControlAs<QAbstractButton>(id))
        connect(button, &QAbstractButton::clicked, this, [this, handler] {
            // A click that arrives after the dialog closed does nothing.
            if (!m_bClosing)
                (this->*handler)();
        });
}

QListWidget* CAddFoldersDialog::List() const
{
    return m_pBuilder->ControlAs<QListWidget>(IDC_LIST);
}

void CAddFoldersDialog::OnInitDialog()
{
    m_bClosing = false;
    m_folders.clear();
    if (QListWidget* list = List())
        list->setMinimumWidth(qMin(kHorizontalExtent / 5, 400));
    UpdateButtons();
    CFolderDialogBase::OnInitDialog();
}

bool CAddFoldersDialog::IsOkEnabled() const
{
    const QListWidget* list = List();
    return list && list->count() > 0;
}

void CAddFoldersDialog::UpdateButtons()
{
    if (m_bClosing)
        return;
    const QListWidget* list = List();
    const int count = list ? list->count() : 0;
    const int current = list ? list->currentRow() : -1;
    if (QWidget* up = m_pBuilder->Control(IDC_MOVE_UP))
        up->setEnabled(count >= 2 && current > 0);
    if (QWidget* down = m_pBuilder->Control(IDC_MOVE_DOWN))
        down->setEnabled(count >= 2 && current < count - 1);
    if (QWidget* remove = m_pBuilder->Control(IDC_REMOVE))
        remove->setEnabled(current >= 0);
    if (QWidget* all = m_pBuilder->Control(IDC_REMOVE_ALL))
        all->setEnabled(count > 0);
    // The accept button is found by its role in the button box, and follows the same condition as
    // IsOkEnabled().
    if (auto* box = findChild<QDialogButtonBox*>())
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
                button->setEnabled(count > 0);
}

// False means that nothing was added, because the folder is empty text or already listed; OnAdd()
// turns that into a beep, Walk() simply carries on.
bool CAddFoldersDialog::Append(const QString& folder)
{
    QListWidget* list = List();
    if (!list || folder.isEmpty() || m_listed.contains(folder))
        return false;
    m_listed.insert(folder);
    list->addItem(folder);
    return true;
}

// A row outside the list clears the current row, so callers may pass count - 1 even for an empty
// list.
void CAddFoldersDialog::Select(int row)
{
    if (QListWidget* list = List()) {
        if (row >= 0 && row < list->count())
            list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        else
            list->setCurrentRow(-1);
    }
    // Needed even after setCurrentRow(), which signals nothing when the row number stays the same
    // although the count may have changed.
    UpdateButtons();
}

void CAddFoldersDialog::OnAdd()
{
    if (!Append(CurrentFolder())) {
        platform::framework::Beep();
        return;
    }
    Select(List()->count() - 1);
}

bool CAddFoldersDialog::AddTree(const QString& folder)
{
    QSet<QString> visited;
    return Walk(folder, visited);
}

// Depth first, a parent before its subfolders. A folder already in the list is still descended
// into; only visited ends a branch, which stops folders that lead back to themselves. False means
// PumpMessages() asked to stop, and the rows added so far stay.
bool CAddFoldersDialog::Walk(const QString& folder, QSet<QString>& visited)
{
    const QString key = FolderWalkKey(folder);
    if (visited.contains(key))
        return true;
    visited.insert(key);
    if (Append(folder)) {
        Select(List()->count() - 1);
        List()->repaint();
    }
    QFileInfoList entries;
    ListFolderEntries(folder, entries);  // a folder that cannot be read adds nothing below it
    QStringList subfolders;
    for (const QFileInfo& entry : std::as_const(entries))
        if (entry.isDir())
            subfolders << FolderWalkChild(folder, entry.fileName());
    for (const QString& sub : std::as_const(subfolders)) {
        if (KesApp().PumpMessages())
            return false;
        if (!Walk(sub, visited))
            return false;
    }
    // A folder without subfolders never enters the loop, so this is its only chance to pump
    // messages and notice a stop.
    return !KesApp().PumpMessages();
}

void CAddFoldersDialog::AfterTree()
{
    if (QListWidget* list = List())
        Select(list->count() - 1);
}

void CAddFoldersDialog::OnRemove()
{
    QListWidget* list = List();
    const int row = list ? list->currentRow() : -1;
    if (row < 0)
        return;
    m_listed.remove(list->item(row)->text());
    // takeItem() gives up ownership, so the item must be deleted here.
    delete list->takeItem(row);
    // The next row moves up into the gap: removing row 1 of 3 selects the new row 1, removing row
    // 2 of 3 selects row 1, and removing the only row selects none.
    Select(row < list->count() ? row : list->count() - 1);
}

void CAddFoldersDialog::OnRemoveAll()
{
    if (QListWidget* list = List())
        list->clear();
    m_listed.clear();
    Select(-1);
}

void CAddFoldersDialog::OnMoveUp()
{
    QListWidget* list = List();
    const int row = list ? list->currentRow() : -1;
    if (row < 1)
        return;
    list->insertItem(row - 1, list->takeItem(row));
    Select(row - 1);
}

void CAddFoldersDialog::OnMoveDown()
{
    QListWidget* list = List();
    const int row = list ? list->currentRow() : -1;
    if (row < 0 || row + 1 >= list->count())
        return;
    // The item is taken out before it is inserted, so row + 1 counts in the shortened list: moving
    // A down in A, B, C leaves B, C, and inserting at 1 gives B, A, C. The texts don't change, so
    // m_listed stays valid.
    list->insertItem(row + 1, list->takeItem(row));
    Select(row + 1);
}

void CAddFoldersDialog::accept()
{
    // first() below relies on at least one row.
    if (!IsOkEnabled()) {
        platform::framework::Beep();
        return;
    }
    m_folders.clear();
    const QListWidget* list = List();
    for (int i = 0; i < list->count(); ++i)
        m_folders << list->item(i)->text();
    const auto* check = m_pBuilder->ControlAs<QAbstractButton>(IDC_REREAD);
    m_bReRead = check && check->isChecked();
    m_bClosing = true;
    m_strFolder = m_folders.first();
    // Bypasses QFileDialog::accept(), which would act on the file dialog's own selection instead
    // of this list.
    QDialog::accept();
}

void CAddFoldersDialog::reject()
{
    m_folders.clear();
    m_bClosing = true;
    QFileDialog::reject();
}
