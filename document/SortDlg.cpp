/*
 * Connects two list boxes and their buttons to the sort choice held in m_keys. The caller sets
 * m_pDoc before the dialog opens, because OnInitDialog loads the choice from the document's main
 * record set. Each button handler changes m_keys first, then refreshes the affected lists from it
 * and calls UpdateControls, so the widgets never hold state of their own beyond selection.
 * m_fieldMap ties a line of the field list to its column position and is rebuilt with that list.
 * OK turns the keys into text; nothing here writes to the document.
 */
#include "SortDlg.h"

#include "KesDoc.h"

#include "app/KesAppBase.h"

#include <QEvent>
#include <QListWidget>
#include <QPushButton>

namespace fw = platform::framework;

CSortDlg::CSortDlg(QWidget* parent) : Dialog(IDD, parent)
{
    // An auto-default button that has the focus would take the Enter key.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);
    for (QListWidget* list : {FieldList(), KeyList()}) {
        if (!list)
            continue;
        list->installEventFilter(this);
        connect(list, &QListWidget::itemSelectionChanged, this, [this] { UpdateControls(); });
    }
    if (QListWidget* fields = FieldList())
        connect(fields, &QListWidget::itemDoubleClicked, this, [this] { OnAdd(); });
    if (QListWidget* keys = KeyList()) {
        connect(keys, &QListWidget::itemDoubleClicked, this, [this] { OnRemove(); });
        connect(keys, &QListWidget::currentRowChanged, this, [this] {
            const int key = SelectedKey();
            if (key >= 0) {
                CheckDlgButton(IDC_ASCENDING, m_keys.IsAscending(key) ? 1 : 0);
                CheckDlgButton(IDC_DESCENDING, m_keys.IsAscending(key) ? 0 : 1);
            }
        });
    }
    OnCommand(IDC_ADD, [this] { OnAdd(); });
    OnCommand(IDC_REMOVE, [this] { OnRemove(); });
    OnCommand(IDC_REMOVE_ALL, [this] { OnRemoveAll(); });
    OnCommand(IDC_UP, [this] { OnMove(true); });
    OnCommand(IDC_DOWN, [this] { OnMove(false); });
    OnCommand(IDC_ASCENDING, [this] { OnDirection(true); });
    OnCommand(IDC_DESCENDING, [this] { OnDirection(false); });
}

QListWidget* CSortDlg::FieldList() const
{
    return Controls().ControlAs<QListWidget>(IDC_FIELDS);
}

QListWidget* CSortDlg::KeyList() const
{
    return Controls().ControlAs<QListWidget>(IDC_KEYS);
}

bool CSortDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    m_keys.Load(m_pDoc->m_mainSet, KesApp().m_bSearchByHidden);
    FillKeyList(-1);
    FillFieldList(-1);
    CheckDlgButton(IDC_ASCENDING, 1);
    UpdateControls();
    return true;
}

// Goes by the selection, not the current row: clearSelection leaves the current row in place, so
// currentRow would still name a key while the field list is in use.
int CSortDlg::SelectedKey() const
{
    const QListWidget* keys = KeyList();
    if (!keys || keys->selectedItems().isEmpty())
        return -1;
    return keys->row(keys->selectedItems().first());
}

int CSortDlg::SelectedField() const
{
    const QListWidget* fields = FieldList();
    if (!fields || fields->selectedItems().isEmpty())
        return -1;
    return fields->row(fields->selectedItems().first());
}

void CSortDlg::FillFieldList(int select)
{
    QListWidget* fields = FieldList();
    if (!fields)
        return;
    // Clearing and refilling would otherwise run the selection handlers on a half-built list. With
    // the signals blocked, callers must call UpdateControls themselves.
    const QSignalBlocker block(fields);
    fields->clear();
    m_fieldMap = m_keys.FieldList();
    for (const int column : m_fieldMap)
        fields->addItem(m_keys.m_labels.value(column));
    if (select >= 0 && fields->count() > 0)
        fields->setCurrentRow(std::min(select, fields->count() - 1));
}

void CSortDlg::FillKeyList(int select)
{
    QListWidget* keys = KeyList();
    if (!keys)
        return;
    const QSignalBlocker block(keys);
    keys->clear();
    for (int i = 0; i < m_keys.KeyCount(); ++i)
        keys->addItem(m_keys.KeyLine(i));
    if (select >= 0 && keys->count() > 0)
        keys->setCurrentRow(std::min(select, keys->count() - 1));
}

void CSortDlg::UpdateControls()
{
    const int key = SelectedKey();
    EnableDlgItem(IDC_ADD, SelectedField() >= 0 && m_keys.CanAdd());
    EnableDlgItem(IDC_REMOVE, key >= 0);
    EnableDlgItem(IDC_REMOVE_ALL, m_keys.KeyCount() > 0);
    // With no selection key is -1, which disables both moves; the first key cannot go up, nor the
    // last one down.
    EnableDlgItem(IDC_UP, key > 0);
    EnableDlgItem(IDC_DOWN, key >= 0 && key + 1 < m_keys.KeyCount());
}

bool CSortDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        QListWidget* fields = FieldList();
        QListWidget* keys = KeyList();
        if (watched == fields && keys) {
            keys->clearSelection();  // its caret stays
        } else if (watched == keys && fields) {
            fields->clearSelection();
            if (const int key = SelectedKey(); key >= 0) {
                CheckDlgButton(IDC_ASCENDING, m_keys.IsAscending(key) ? 1 : 0);
                CheckDlgButton(IDC_DESCENDING, m_keys.IsAscending(key) ? 0 : 1);
            }
        }
        UpdateControls();
    }
    return Dialog::eventFilter(watched, event);
}

void CSortDlg::OnAdd()
{
    const int line = SelectedField();
    if (line < 0 || line >= int(m_fieldMap.size()))
        return;
    if (!m_keys.Add(m_fieldMap[size_t(line)], IsDlgButtonChecked(IDC_DESCENDING) == 0))
        return;
    FillKeyList(-1);
    // The same line is selected again, now holding the next field, so repeated adding walks down
    // the list.
    FillFieldList(line);
    UpdateControls();
}

void CSortDlg::OnRemove()
{
    const int key = SelectedKey();
    // With nothing selected key is -1, which Remove refuses.
    if (!m_keys.Remove(key))
        return;
    FillKeyList(key);
    FillFieldList(-1);
    UpdateControls();
}

void CSortDlg::OnRemoveAll()
{
    m_keys.RemoveAll();
    FillKeyList(-1);
    FillFieldList(-1);
    UpdateControls();
}

void CSortDlg::OnMove(bool up)
{
    const int key = SelectedKey();
    if (!(up ? m_keys.MoveUp(key) : m_keys.MoveDown(key)))
        return;
    // The selection follows the moved key, so it can be moved several steps in a row.
    FillKeyList(up ? key - 1 : key + 1);
    UpdateControls();
}

void CSortDlg::OnDirection(bool ascending)
{
    const int key = SelectedKey();
    // Choosing the direction the key already has changes nothing and stops here.
    if (key < 0 || !m_keys.SetDirection(key, ascending))
        return;
    if (QListWidget* keys = KeyList()) {
        // Order and membership stay the same, so only this line's text is replaced.
        keys->item(key)->setText(m_keys.KeyLine(key));
        keys->setCurrentRow(key);
        keys->setFocus();
    }
    UpdateControls();
}

void CSortDlg::OnOK()
{
    m_strOrderBy = m_keys.OrderByText();
    EndDialog(fw::IDOK);
}
