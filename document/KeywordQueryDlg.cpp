/*
 * Lets the user assemble a query term by term and hands it back as keyword groups. m_lines is the
 * master copy: each change is made there, then RefreshLines redraws the list from it and
 * UpdateControls sets the buttons to match. The entry box and the keyword list follow each other,
 * with m_bInEntry set while one is changed on behalf of the other. m_lineLists is filled only by
 * ParseQuery, on OK and after a load, so it can lag behind the lines in between.
 */
#include "KeywordQueryDlg.h"

#include "KesDoc.h"
#include "KeywordSearchDlg.h"
#include "SearchFiles.h"

#include "platform/framework/FormatMessage.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/ResourceManager.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>

namespace fw = platform::framework;

// The builder starts as the keyword search does, through the same control ids.
static_assert(CKeywordQueryDlg::IDC_KEYWORDS == CKeywordSearchDlg::IDC_KEYWORDS &&
              CKeywordQueryDlg::IDC_ALL == CKeywordSearchDlg::IDC_ALL &&
              CKeywordQueryDlg::IDC_FOUND == CKeywordSearchDlg::IDC_FOUND);

namespace {

QString String(unsigned id)
{
    return fw::ResourceManager::Instance().String(id);
}

}  // namespace

CKeywordQueryDlg::CKeywordQueryDlg(QWidget* parent, bool searchShown) : Dialog(IDD, parent), m_bSearchShown(searchShown)
{
    // Auto-default lets Enter press a button while the user is working in the dialog; it is turned
    // off for each button found here.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);
    if (QLineEdit* entry = Entry())
        connect(entry, &QLineEdit::textChanged, this, [this] { OnEntryChange(); });
    if (QListWidget* list = KeywordList())
        connect(list, &QListWidget::currentRowChanged, this, [this, list] {
            // A row is copied to the entry box only when it is selected as well as current, and
            // not when the change came from typing.
            if (!m_bInEntry && list->currentItem() && list->currentItem()->isSelected() && Entry()) {
                m_bInEntry = true;
                Entry()->setText(list->currentItem()->text());
                m_bInEntry = false;
            }
            UpdateControls();
        });
    if (QListWidget* query = QueryList()) {
        query->setWordWrap(false);
        connect(query, &QListWidget::currentRowChanged, this, [this] { UpdateControls(); });
    }
    OnCommand(IDC_AND, [this] { AddTerm(QueryTerm::And); });
    OnCommand(IDC_AND_NOT, [this] { AddTerm(QueryTerm::AndNot); });
    OnCommand(IDC_OR, [this] { AddTerm(QueryTerm::Or); });
    OnCommand(IDC_OR_NOT, [this] { AddTerm(QueryTerm::OrNot); });
    OnCommand(IDC_DELETE, [this] {
        QListWidget* query = QueryList();
        const int line = query ? query->currentRow() : -1;
        // Without a current row there is nothing to delete, even though the button is enabled
        // whenever the query has lines.
        if (line < 0 || line >= m_lines.size())
            return;
        DeleteQueryLine(m_lines, line);
        m_bSaved = false;
        // The same row stays selected, or the new last one: deleting row 2 of three selects row 1,
        // and deleting the sole line gives -1, no row.
        RefreshLines(std::min(line, int(m_lines.size()) - 1));
        UpdateControls();
    });
    OnCommand(IDC_LOAD, [this] { OnLoadQuery(); });
    OnCommand(IDC_SAVE, [this] { OnSaveQuery(); });
    // These choices need no action when clicked; OnOK reads IDC_ALL.
    OnCommand(IDC_ALL, [] {});
    OnCommand(IDC_FOUND, [] {});
}

QListWidget* CKeywordQueryDlg::KeywordList() const
{
    return Controls().ControlAs<QListWidget>(IDC_KEYWORDS);
}

QListWidget* CKeywordQueryDlg::QueryList() const
{
    return Controls().ControlAs<QListWidget>(IDC_QUERY);
}

QLineEdit* CKeywordQueryDlg::Entry() const
{
    return Controls().ControlAs<QLineEdit>(IDC_ENTRY);
}

bool CKeywordQueryDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    // m_pDoc must be set before the dialog runs, as the keyword list is filled from its main set.
    InitKeywordChoices(*this, m_pDoc, m_bSearchShown);
    UpdateControls();
    if (QLineEdit* entry = Entry())
        entry->setFocus();
    return false;
}

void CKeywordQueryDlg::showEvent(QShowEvent* event)
{
    Dialog::showEvent(event);
    // The builder takes the place of the keyword search dialog on the screen.
    if (m_pSearchDlg && !m_bHidCaller) {
        // Hiding is done once, on the first show; a later show event leaves the search dialog as
        // it is.
        m_bHidCaller = true;
        m_pSearchDlg->hide();
    }
}

void CKeywordQueryDlg::UpdateControls()
{
    const bool any = !m_lines.isEmpty();
    bool isKeyword = false;
    // The entry must equal a listed keyword letter for letter, case included, before a term can be
    // added, though typing finds rows ignoring case. AddTerm can therefore take the entry text as
    // it stands.
    if (const QListWidget* list = KeywordList(); list && Entry())
        for (int i = 0; i < list->count() && !isKeyword; ++i)
            isKeyword = list->item(i)->text() == Entry()->text();
    EnableDlgItem(fw::IDOK, any);
    EnableDlgItem(IDC_DELETE, any);
    EnableDlgItem(IDC_SAVE, any);
    EnableDlgItem(IDC_AND, isKeyword);
    EnableDlgItem(IDC_AND_NOT, isKeyword);
    // An empty query has nothing to combine with, so the OR buttons are hidden and the two AND
    // buttons carry their first-term captions.
    ShowDlgItem(IDC_OR, any);
    ShowDlgItem(IDC_OR_NOT, any);
    EnableDlgItem(IDC_OR, any && isKeyword);
    EnableDlgItem(IDC_OR_NOT, any && isKeyword);
    SetDlgItemText(IDC_AND, String(any ? IDS_QUERY_AND : IDS_QUERY_AND_FIRST));
    SetDlgItemText(IDC_AND_NOT, String(any ? IDS_QUERY_AND_NOT : IDS_QUERY_AND_NOT_FIRST));
}

void CKeywordQueryDlg::OnEntryChange()
{
    if (m_bInEntry)
        return;
    QListWidget* list = KeywordList();
    // This may shorten the entry text, but with the entry's signals blocked, so this handler is
    // not entered again.
    const int first = ApplyTypedKeyword(Entry(), list);
    if (list && first >= 0) {
        // Moving the row fires currentRowChanged; without the flag its handler would replace a
        // typed "se" with the whole keyword "sea".
        m_bInEntry = true;
        list->setCurrentRow(first);
        m_bInEntry = false;
    }
    UpdateControls();
}

void CKeywordQueryDlg::RefreshLines(int select)
{
    QListWidget* query = QueryList();
    if (!query)
        return;
    // Clearing and refilling would otherwise fire row changes while the list is half built. The
    // handler is thus skipped, so callers run UpdateControls themselves afterwards.
    const QSignalBlocker block(query);
    query->clear();
    query->addItems(m_lines);
    query->setCurrentRow(select);
}

void CKeywordQueryDlg::AddTerm(QueryTerm term)
{
    QLineEdit* entry = Entry();
    if (!entry || entry->text().isEmpty())
        return;
    const QListWidget* query = QueryList();
    // The current row is the line that AND terms extend; -1 makes AddQueryTerm take the last one.
    const int line = AddQueryTerm(m_lines, query ? query->currentRow() : -1, term, entry->text());
    RefreshLines(line);
    if (QListWidget* list = KeywordList())
        list->clearSelection();
    // The flag keeps OnEntryChange from treating the clearing as typing; the one UpdateControls
    // call below covers all the changes.
    m_bInEntry = true;
    entry->clear();
    m_bInEntry = false;
    m_bSaved = false;
    UpdateControls();
}

// Each term is looked up in the document's main set. An exception during the lookup ends like a
// failed parse, with a message, empty groups and false, so callers need only the result.
bool CKeywordQueryDlg::ParseQuery()
{
    try {
        QString missing;
        CKesSet& set = m_pDoc->m_mainSet;
        if (ParseQueryLines(m_lines, [&set](const QString& k) { return FindKeyword(set, k); }, &m_lineLists, &missing))
            return true;
        fw::MessageBox(this, fw::FormatString(IDS_QUERY_NO_SUCH_KEYWORD, missing), String(IDS_QUERY_CAPTION),
                       fw::MB_OK | fw::MB_ICONEXCLAMATION);
    } catch (...) {
        m_lineLists.clear();
        fw::MessageBox(this, String(IDS_QUERY_NOT_READ), String(IDS_QUERY_CAPTION), fw::MB_OK | fw::MB_ICONEXCLAMATION);
    }
    return false;
}

void CKeywordQueryDlg::OnOK()
{
    // The search is limited to the found records only if a search is shown and IDC_ALL is not
    // checked.
    m_bSearchAll = IsDlgButtonChecked(IDC_ALL) != 0 || !m_bSearchShown;
    // An empty query or one that does not parse leaves the dialog open, so the lines can be
    // corrected.
    if (!m_lines.isEmpty() && ParseQuery())
        EndDialog(fw::IDOK);
}

// False covers both a cancelled file choice and a failed write; m_bSaved changes only after a
// successful write, and OnLoadQuery relies on this result before it drops the lines.
bool CKeywordQueryDlg::SaveQuery()
{
    const QString path = ChooseSearchFile(this, true, QStringLiteral("kqy"), String(IDS_QUERY_FILE_NAME),
                                          String(IDS_QUERY_FILTER));
    if (path.isEmpty())
        return false;
    if (!SaveSearchFile(path, WriteKeywordQuery(m_lines))) {
        fw::MessageBoxId(IDS_QUERY_NOT_SAVED, fw::MB_OK | fw::MB_ICONEXCLAMATION);
        return false;
    }
    m_bSaved = true;
    return true;
}

void CKeywordQueryDlg::OnLoadQuery()
{
    if (!m_bSaved && !m_lines.isEmpty()) {
        const int answer = fw::MessageBox(this, String(IDS_QUERY_ASK_SAVE), String(IDS_QUERY_ASK_SAVE_CAPTION),
                                          fw::MB_YESNOCANCEL | fw::MB_ICONQUESTION);
        // No goes on and gives up the current lines, Yes goes on only once they are saved, and
        // Cancel keeps them.
        if (answer == fw::IDCANCEL || (answer == fw::IDYES && !SaveQuery()))
            return;
    }
    const QString path = ChooseSearchFile(this, false, QStringLiteral("kqy"), QStringLiteral("*.kqy"),
                                          String(IDS_QUERY_FILTER));
    if (path.isEmpty())
        return;
    // From here the old query is gone: a file that cannot be read leaves the builder empty.
    // Cancelling the file choice above still keeps it.
    m_lines.clear();
    QByteArray bytes;
    QStringList lines;
    if (!LoadSearchFile(path, kMaxKeywordQuerySize, &bytes) || !ReadKeywordQuery(bytes, &lines)) {
        fw::MessageBoxId(IDS_QUERY_NOT_LOADED, fw::MB_OK | fw::MB_ICONEXCLAMATION);
    } else {
        m_lines = lines;
        m_bSaved = true;
        // Parsing at once shows a keyword this collection lacks now, not at OK, and such a query
        // is dropped whole.
        if (!ParseQuery())
            m_lines.clear();
    }
    RefreshLines(m_lines.isEmpty() ? -1 : 0);
    UpdateControls();
}
