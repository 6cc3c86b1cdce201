/*
 * Lists a document's portfolios and lets the user create, rename, delete or choose one, with a
 * small second dialog asking for names. FillList reads names and identifiers into m_names and
 * m_pids, and a list row is the index into both, so each operation that may change the portfolios
 * is followed by FillList, Select and UpdateButtons. Rename and delete also notify the document's
 * views when they succeed. Choosing only stores the name in m_strChosen and ends the dialog;
 * acting on it is up to the caller.
 */
#include "PortfolioDlg.h"

#include "KesDoc.h"
#include "RangeHint.h"

#include "database/PortfolioOperations.h"
#include "database/Search.h"

#include "platform/framework/DataExchange.h"
#include "platform/framework/FormatMessage.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/WaitCursor.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>

using namespace platform::framework;

namespace {

// One asker shared by all portfolio dialogs, made on first use; while none is set, AskName shows
// the real dialog.
CPortfolioDlg::NameAsker& Asker()
{
    static CPortfolioDlg::NameAsker asker;
    return asker;
}

void CentreOver(QWidget* dialog)
{
    if (QWidget* owner = dialog->parentWidget()) {
        // The size must be settled before the centre is taken. With the owner's centre at (500,
        // 400) on the screen and the dialog's own centre at (100, 50), the dialog moves to (400,
        // 350).
        dialog->adjustSize();
        dialog->move(owner->mapToGlobal(owner->rect().center()) - dialog->rect().center());
    }
}

}  // namespace

// ---- CPortfolioNameDlg --------------------------------------------------------------------------

CPortfolioNameDlg::CPortfolioNameDlg(unsigned templateId, bool forceAdd, QWidget* parent)
    : Dialog(templateId, parent), m_bForceAdd(forceAdd)
{
}

bool CPortfolioNameDlg::OnInitDialog()
{
    const bool focus = Dialog::OnInitDialog();
    CentreOver(this);
    // The box accepts no more characters than a portfolio name may have, so the user sees the
    // limit while typing.
    if (auto* edit = Controls().ControlAs<QLineEdit>(IDC_NAME))
        edit->setMaxLength(kPortfolioNameLength);
    // A forced choice is shown checked and greyed, so it can be seen but not undone. The test for
    // the control allows for a template that has no such box.
    if (m_bForceAdd && GetDlgItem(IDC_ADD_SELECTED)) {
        CheckDlgButton(IDC_ADD_SELECTED, 1);
        EnableDlgItem(IDC_ADD_SELECTED, false);
    }
    return focus;
}

void CPortfolioNameDlg::DoDataExchange(DataExchange& dx)
{
    // Ties the box to m_strName, through which AskName passes the old name in and takes the new
    // one out.
    DDX_Text(dx, IDC_NAME, m_strName);
}

void CPortfolioNameDlg::OnOK()
{
    // Read before the base class handles OK, so the value is in place when DoModal returns to
    // AskName; a template without the box gives false.
    m_bAddSelected = GetDlgItem(IDC_ADD_SELECTED) && IsDlgButtonChecked(IDC_ADD_SELECTED) == 1;
    Dialog::OnOK();
}

// ---- CPortfolioDlg ------------------------------------------------------------------------------

CPortfolioDlg::CPortfolioDlg(bool chooseMode, QWidget* parent) : Dialog(IDD, parent), m_bChooseMode(chooseMode)
{
    OnCommand(IDC_NEW, [this] { OnNew(); });
    OnCommand(IDC_RENAME, [this] { OnRename(); });
    OnCommand(IDC_DELETE, [this] { OnDelete(); });
    OnCommand(IDC_OPEN, [this] { OnOpen(); });
}

void CPortfolioDlg::SetNameAsker(NameAsker asker)
{
    // Replaces the asker for every portfolio dialog, including ones already open, as AskName looks
    // it up at each call.
    Asker() = std::move(asker);
}

QListWidget* CPortfolioDlg::List() const
{
    return Controls().ControlAs<QListWidget>(IDC_LIST);
}

bool CPortfolioDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    CentreOver(this);
    if (m_pDoc)
        SetDlgItemText(IDC_PATH, m_pDoc->GetPathName());
    if (m_bChooseMode)
        SetDlgItemText(IDC_OPEN, LoadResourceString(IDS_PORTFOLIO_CHOOSE));
    QListWidget* list = List();
    if (list) {
        // Connected before the list is filled, so UpdateButtons can run during FillList and
        // Select; it looks only at the selection and does no harm half way.
        connect(list, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
        connect(list, &QListWidget::itemDoubleClicked, this, [this] { OnOpen(); });
    }
    FillList();
    // Row 0 does not exist in an empty list; Select then clears the selection and the buttons are
    // disabled.
    Select(0);
    if (list)
        list->setFocus();
    UpdateButtons();
    return false;
}

void CPortfolioDlg::FillList()
{
    // Both lists are emptied even without a document, so no row can refer to a portfolio from an
    // earlier filling.
    m_names.clear();
    m_pids.clear();
    if (m_pDoc)
        ListPortfolios(m_pDoc->m_mainSet, m_names, m_pids);
    QListWidget* list = List();
    if (!list)
        return;
    // Repainting is held back until the new rows are in, which avoids showing the emptied list.
    list->setUpdatesEnabled(false);
    list->clear();
    list->addItems(m_names);
    list->setUpdatesEnabled(true);
}

void CPortfolioDlg::Select(int row)
{
    QListWidget* list = List();
    if (!list)
        return;
    // Any row outside the list, such as the -1 from a failed FindName, means no selection. The
    // selection and the current row are separate in Qt, so both are reset.
    if (row < 0 || row >= list->count()) {
        list->clearSelection();
        list->setCurrentRow(-1);
        return;
    }
    list->setCurrentRow(row);
}

void CPortfolioDlg::UpdateButtons()
{
    const QListWidget* list = List();
    const bool selected = list && !list->selectedItems().isEmpty();
    for (int id : {IDC_RENAME, IDC_OPEN, IDC_DELETE})
        EnableDlgItem(id, selected);
}

// Searches the names of the last FillList, ignoring case. `except` is a row to pass over, which
// lets a rename keep its own name.
int CPortfolioDlg::FindName(const QString& name, int except) const
{
    for (int row = 0; row < m_names.size(); ++row)
        if (row != except && m_names[row].compare(name, Qt::CaseInsensitive) == 0)
            return row;
    return -1;
}

// *name goes in as the text to start with and comes back as the answer. When the dialog is
// cancelled, both outputs keep their values.
bool CPortfolioDlg::AskName(unsigned templateId, bool forceAdd, QString* name, bool* addSelected)
{
    if (Asker())
        return Asker()(templateId, forceAdd, name, addSelected);
    CPortfolioNameDlg dialog(templateId, forceAdd, this);
    dialog.m_strName = *name;
    if (dialog.DoModal() != IDOK)
        return false;
    *name = dialog.m_strName;
    *addSelected = dialog.m_bAddSelected;
    return true;
}

void CPortfolioDlg::OnNew()
{
    if (!m_pDoc)
        return;
    QString name;
    bool addSelected = false;
    // A name already taken leads back to the question with the rejected text still in `name`, so
    // it can be edited; cancelling or an empty name leaves without creating anything.
    while (AskName(CPortfolioNameDlg::IDD_NEW, m_bChooseMode, &name, &addSelected)) {
        if (name.isEmpty())
            return;
        // Opening a portfolio finds its name ignoring case: a second such name could not be opened.
        if (FindName(name) >= 0) {
            MessageBoxId(IDS_PORTFOLIO_NAME_TAKEN, MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        {
            // The wait cursor lasts for this block only, while the identifiers are gathered and
            // the portfolio is made. The identifiers stay empty unless the selected records are to
            // be added.
            WaitCursor wait;
            std::vector<std::int32_t> ids;
            if (addSelected)
                m_pDoc->ForEachSelected([&ids](std::int32_t id) { ids.push_back(id); });
            CreatePortfolio(m_pDoc->m_mainSet, name.left(kPortfolioNameLength), ids);
        }
        FillList();
        // The new portfolio's row is not known beforehand, so it is looked up by the name as
        // stored, cut to the same length.
        Select(FindName(name.left(kPortfolioNameLength)));
        UpdateButtons();
        return;
    }
}

void CPortfolioDlg::OnRename()
{
    const QListWidget* list = List();
    const int row = list ? list->currentRow() : -1;
    // The order of the tests matters: a null list gives row -1, which returns before
    // list->selectedItems() is reached.
    if (!m_pDoc || row < 0 || row >= m_names.size() || list->selectedItems().isEmpty())
        return;
    // The question starts with the present name, so small corrections need no retyping.
    QString name = m_names[row];
    bool addSelected = false;
    while (AskName(CPortfolioNameDlg::IDD_RENAME, false, &name, &addSelected)) {
        if (name.isEmpty())
            return;
        // Another portfolio's name, ignoring case; the portfolio's own name in other letters is fine.
        if (FindName(name, row) >= 0) {
            MessageBoxId(IDS_PORTFOLIO_NAME_TAKEN, MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        // The views are told only when the rename succeeded, while the list is read again either
        // way to show what is really stored.
        if (RenamePortfolio(m_pDoc->m_mainSet, m_pids[row], name.left(kPortfolioNameLength))) {
            CRangeHint hint(HINT_PORTFOLIO_CHANGED, HINT_ALL, HINT_ALL);
            m_pDoc->NotifyViews(nullptr, 0, &hint);
        }
        FillList();
        Select(row);
        UpdateButtons();
        return;
    }
}

void CPortfolioDlg::OnDelete()
{
    const QListWidget* list = List();
    const int row = list ? list->currentRow() : -1;
    if (!m_pDoc || row < 0 || row >= m_names.size() || list->selectedItems().isEmpty())
        return;
    if (MessageBox(this, FormatString(IDS_CONFIRM_DELETE_PORTFOLIO, m_names[row]), LoadResourceString(IDS_SEARCH_CAPTION),
                   MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    bool deleted = false;
    {
        // The wait cursor starts only after the question has been answered and ends before the
        // views are notified.
        WaitCursor wait;
        deleted = DeletePortfolio(m_pDoc->m_mainSet, m_pids[row]);
    }
    if (deleted) {
        CRangeHint hint(HINT_PORTFOLIO_CHANGED, HINT_ALL, HINT_ALL);
        m_pDoc->NotifyViews(nullptr, 0, &hint);
    }
    FillList();
    // The row that moves up is selected, or the new last one: deleting row 2 of three leaves two
    // names and selects row 1. With none left the result is -1, which Select takes as no
    // selection.
    Select(std::min(row, int(m_names.size()) - 1));
    UpdateButtons();
}

void CPortfolioDlg::OnOpen()
{
    const QListWidget* list = List();
    const int row = list ? list->currentRow() : -1;
    // A double click comes here without passing the Open button, so the selection is checked again
    // and not left to the button's state.
    if (row < 0 || row >= m_names.size() || list->selectedItems().isEmpty())
        return;
    // The name is copied, not the identifier; it is in place before the dialog ends with IDOK, and
    // is not set on the other ways out.
    m_strChosen = m_names[row];
    EndDialog(IDOK);
}
