/*
 * Lets the user pick keywords from a list, by typing or by selecting, and turns the selection into
 * keyword groups for the caller. Typing moves the list's current row and moving the row rewrites
 * the entry box, with m_bInEntry keeping the two from answering each other. OnOK builds m_groups
 * from the selected rows, while OnQueryBuilder takes them ready-made from the builder dialog;
 * either way m_groups and m_bSearchAll are set before the dialog ends with IDOK. The two free
 * functions give the builder the same typing rule and the same start.
 */
#include "KeywordSearchDlg.h"

#include "KeywordQueryDlg.h"
#include "KesDoc.h"
#include "SearchFiles.h"

#include "platform/framework/Beep.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/ResourceManager.h"

#include <QLineEdit>
#include <QListWidget>

namespace fw = platform::framework;

namespace {

QStringList ListTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

}  // namespace

int ApplyTypedKeyword(QLineEdit* entry, QListWidget* list)
{
    if (!entry || !list)
        return -1;
    const QStringList keywords = ListTexts(list);
    const QString typed = entry->text();
    bool shortened = false;
    const QString text = ShortenToKeyword(typed, keywords, &shortened);
    if (shortened) {
        // The caret stays put unless it would lie past the cut text: "seax" cut to "sea" moves it
        // from 4 to 3.
        const int caret = std::min(entry->cursorPosition(), int(text.size()));
        // Both dialogs listen to textChanged, so an unblocked setText would call their handler
        // again from within itself.
        const QSignalBlocker block(entry);
        entry->setText(text);
        entry->setCursorPosition(caret);
        fw::Beep();
    }
    // An empty text would match row 0, so it is answered with -1 and leaves the list alone.
    return text.isEmpty() ? -1 : FirstKeywordStarting(keywords, text);
}

void InitKeywordChoices(fw::ControlHost& dialog, CKesDoc* doc, bool searchShown)
{
    if (auto* list = dialog.Controls().ControlAs<QListWidget>(CKeywordSearchDlg::IDC_KEYWORDS)) {
        // The dialogs have connected their row handlers by now; blocking keeps the filling from
        // writing a keyword into the entry box.
        const QSignalBlocker block(list);
        FillAllKeywordsList(doc->m_mainSet, list);
    }
    dialog.CheckDlgButton(CKeywordSearchDlg::IDC_ALL, 1);
    dialog.EnableDlgItem(CKeywordSearchDlg::IDC_FOUND, searchShown);
}

CKeywordSearchDlg::CKeywordSearchDlg(QWidget* parent, bool searchShown) : Dialog(IDD, parent), m_bSearchShown(searchShown)
{
    if (QLineEdit* entry = Entry())
        connect(entry, &QLineEdit::textChanged, this, [this] { OnEntryChange(); });
    if (QListWidget* list = KeywordList()) {
        connect(list, &QListWidget::currentRowChanged, this, [this] { OnCaretChange(); });
        // Both signals are needed, as the current row can move without a change of selection, and
        // the selection can change while the row stays.
        connect(list, &QListWidget::itemSelectionChanged, this, [this] { UpdateControls(); });
    }
    OnCommand(IDC_BUILDER, [this] { OnQueryBuilder(); });
    OnCommand(IDC_NOT, [] {});
    // The choices have no effect when clicked; OnOK reads the state of the buttons.
    for (int id : {IDC_AND, IDC_AND_NOT, IDC_OR, IDC_OR_NOT, IDC_ALL, IDC_FOUND})
        OnCommand(unsigned(id), [] {});
}

QListWidget* CKeywordSearchDlg::KeywordList() const
{
    return Controls().ControlAs<QListWidget>(IDC_KEYWORDS);
}

QLineEdit* CKeywordSearchDlg::Entry() const
{
    return Controls().ControlAs<QLineEdit>(IDC_ENTRY);
}

bool CKeywordSearchDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    InitKeywordChoices(*this, m_pDoc, m_bSearchShown);
    CheckDlgButton(IDC_AND, 1);
    UpdateControls();
    if (QLineEdit* entry = Entry())
        entry->setFocus();
    return false;
}

void CKeywordSearchDlg::UpdateControls()
{
    const QListWidget* list = KeywordList();
    const int selected = list ? int(list->selectedItems().size()) : 0;
    // With two or more keywords the four ways of combining replace the NOT box; with fewer only
    // the NOT box is shown. OK needs at least one selected keyword.
    const bool several = selected >= 2;
    ShowDlgItem(IDC_NOT, !several);
    EnableDlgItem(IDC_NOT, !several);
    for (int id : {IDC_AND, IDC_AND_NOT, IDC_OR, IDC_OR_NOT, IDC_COMBINE})
        ShowDlgItem(id, several);
    EnableDlgItem(fw::IDOK, selected >= 1);
}

void CKeywordSearchDlg::OnEntryChange()
{
    if (m_bInEntry)
        return;
    QListWidget* list = KeywordList();
    const int first = ApplyTypedKeyword(Entry(), list);
    if (first < 0 || !list)
        return;
    m_bInEntry = true;
    list->scrollToItem(list->item(first), QAbstractItemView::PositionAtTop);
    // NoUpdate moves the current row without selecting it, so a typed prefix only shows where the
    // keyword is. With "Sea" in the list, "se" goes to its row and "sea" also selects it, as case
    // is ignored.
    list->setCurrentRow(first, QItemSelectionModel::NoUpdate);
    const int equal = KeywordEqualTo(ListTexts(list), Entry()->text());
    if (equal >= 0)
        list->item(equal)->setSelected(true);
    m_bInEntry = false;
    UpdateControls();
}

void CKeywordSearchDlg::OnCaretChange()
{
    QListWidget* list = KeywordList();
    // The current row's text goes into the entry box even if the row is not selected; the flag
    // stops that text from being handled as typing.
    if (!m_bInEntry && list && list->currentItem() && Entry()) {
        m_bInEntry = true;
        Entry()->setText(list->currentItem()->text());
        m_bInEntry = false;
    }
    UpdateControls();
}

void CKeywordSearchDlg::OnOK()
{
    // Cleared first, so that each early return below leaves no groups from an earlier attempt.
    m_groups.clear();
    QListWidget* list = KeywordList();
    if (!list || list->selectedItems().isEmpty())
        return;
    KeywordCombination combination = KeywordCombination::And;
    std::vector<std::int32_t> kids;
    // Rows are walked in list order, so the identifiers follow the list and not the order in which
    // they were selected.
    for (int i = 0; i < list->count(); ++i) {
        if (!list->item(i)->isSelected())
            continue;
        const std::int32_t kid = FindKeyword(m_pDoc->m_mainSet, list->item(i)->text());
        if (kid < 1) {
            // Deleted since the list was filled: no group may hold a keyword that is not there.
            fw::MessageBox(this, fw::ResourceManager::Instance().String(IDS_KEYWORD_GROUPS_FAILED),
                           fw::ResourceManager::Instance().String(IDS_RECORD_LIST_CAPTION), fw::MB_OK | fw::MB_ICONEXCLAMATION);
            return;
        }
        kids.push_back(kid);
    }
    // For a single keyword only the NOT box counts, as the other buttons are hidden: identifier 7
    // gives {{7}}, or {{-7}} with the box checked. For several, AND holds when none of the other
    // three is checked.
    if (kids.size() == 1)
        combination = IsDlgButtonChecked(IDC_NOT) ? KeywordCombination::AndNot : KeywordCombination::And;
    else if (IsDlgButtonChecked(IDC_AND_NOT))
        combination = KeywordCombination::AndNot;
    else if (IsDlgButtonChecked(IDC_OR))
        combination = KeywordCombination::Or;
    else if (IsDlgButtonChecked(IDC_OR_NOT))
        combination = KeywordCombination::OrNot;
    m_groups = KeywordGroupsFor(kids, combination);
    m_bSearchAll = IsDlgButtonChecked(IDC_ALL) != 0 || !m_bSearchShown;
    EndDialog(fw::IDOK);
}

void CKeywordSearchDlg::OnQueryBuilder()
{
    // The parent is this dialog's own parent, since the builder hides this dialog when it appears.
    CKeywordQueryDlg builder(parentWidget(), m_bSearchShown);
    builder.m_pDoc = m_pDoc;
    builder.m_pSearchDlg = this;
    if (RunSearchDialog(builder) == fw::IDOK) {
        // The groups are copied out while the builder still exists; it is destroyed when this
        // method returns.
        m_groups = builder.m_lineLists;
        m_bSearchAll = builder.m_bSearchAll;
        EndDialog(fw::IDOK);
    } else {
        // This dialog was hidden by the builder, so cancelling there ends the keyword search too
        // and does not return to it.
        EndDialog(fw::IDCANCEL);
    }
}
