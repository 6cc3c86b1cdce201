/*
 * Runs the dialog in which the user builds, saves and loads a list of search criteria. The list
 * box shows one line per criterion plus a blank last line for the entry being typed; Target picks
 * the object behind the selected line, and the change handlers write straight into it. Filling the
 * boxes goes in a fixed chain, from fields to operators to the value's edit mode, since each step
 * depends on the one before. While code changes the widgets itself, m_nReentry is raised so that
 * their signals are not taken for user input. OnOK leaves the built texts in m_criteria for the
 * caller.
 */
#include "SearchDlg.h"

#include "KesDoc.h"
#include "SearchFiles.h"

#include "app/EditCtrl.h"
#include "app/KesAppBase.h"

#include "platform/framework/Beep.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/ResourceManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace fw = platform::framework;

namespace {

QString String(unsigned id)
{
    return fw::ResourceManager::Instance().String(id);
}

}  // namespace

CSearchDlg::CSearchDlg(QWidget* parent, CKesDoc* doc, bool searchShown)
    : Dialog(IDD, parent), m_pDoc(doc), m_bCanSearchFound(searchShown)
{
    m_strKeywordLabel = String(IDS_SEARCH_KEYWORD_LABEL);
    m_pField = Controls().ControlAs<QComboBox>(IDC_FIELD);
    m_pOperator = Controls().ControlAs<QComboBox>(IDC_OPERATOR);
    // The pointer is kept only if the control could be attached. Otherwise the object is deleted
    // here and m_pValue is left unassigned, which is why its uses are guarded by a test.
    auto* value = new CEditCtrl;
    if (value->SubclassDlgItem(IDC_VALUE, Controls()))
        m_pValue = value;
    else
        delete value;
    // In a Qt dialog an auto-default button takes over Enter when it gets the focus. Turning this
    // off leaves Enter to the default button that SetFull picks.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);

    if (m_pField)
        connect(m_pField, &QComboBox::currentIndexChanged, this, [this](int i) { OnFieldChange(i); });
    if (m_pOperator)
        connect(m_pOperator, &QComboBox::currentIndexChanged, this, [this](int i) { OnOperatorChange(i); });
    if (m_pValue)
        connect(m_pValue, &QLineEdit::textChanged, this, [this](const QString& t) { OnValueChange(t); });
    if (QListWidget* list = CriteriaList())
        connect(list, &QListWidget::currentRowChanged, this, [this] { OnLineChange(); });

    OnCommand(IDC_NOT, [this] { OnNotChange(); });
    OnCommand(IDC_AND, [this] { OnAndOr(SEARCH_CONNECTOR_AND); });
    OnCommand(IDC_OR, [this] { OnAndOr(SEARCH_CONNECTOR_OR); });
    OnCommand(IDC_DELETE, [this] { OnDelete(); });
    OnCommand(IDC_MORE, [this] { OnMore(); });
    OnCommand(IDC_LOAD, [this] { OnLoadSearch(); });
    OnCommand(IDC_SAVE, [this] { OnSaveSearch(); });
    OnCommand(IDC_SHORT_OK, [this] { OnOK(); });
    OnCommand(IDC_SHORT_CANCEL, [this] { OnCancel(); });
    // Clicking either choice needs no work at once; OnOK reads IDC_ALL when the search starts.
    OnCommand(IDC_ALL, [] {});
    OnCommand(IDC_FOUND, [] {});
}

CSearchDlg::~CSearchDlg() = default;

QListWidget* CSearchDlg::CriteriaList() const
{
    return Controls().ControlAs<QListWidget>(IDC_CRITERIA);
}

bool CSearchDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    // Raised so that selecting the blank line does not run OnLineChange before the entry has been
    // set up.
    ++m_nReentry;
    if (QListWidget* list = CriteriaList()) {
        list->setWordWrap(false);
        list->addItem(QString());
        list->setCurrentRow(0);
    }
    --m_nReentry;
    m_current = CSearchCriterion();
    FillFieldList();
    ShowEntry();
    CheckDlgButton(IDC_ALL, 1);
    CheckDlgButton(IDC_FOUND, 0);
    EnableDlgItem(IDC_FOUND, m_bCanSearchFound);
    // Must be taken before SetFull(false) shrinks the window; SetFull(true) goes back to this
    // size.
    m_fullSize = size();
    SetFull(false);
    UpdateControls();
    if (m_pValue)
        m_pValue->setFocus();
    return false;
}

// ---- the entry -----------------------------------------------------------------------------

CSearchCriterion& CSearchDlg::Target()
{
    // The blank line's row equals the number of criteria, so it fails the range test and yields
    // m_current, as does having no selection. Callers compare the address with &m_current to learn
    // whether a listed criterion is being edited. The reference ends with its criterion, so it
    // must not be kept across a deletion or a load.
    const int line = SelectedLine();
    if (line >= 0 && line < m_criteria.Count())
        return *m_criteria.At(line);
    return m_current;
}

int CSearchDlg::SelectedLine() const
{
    const QListWidget* list = CriteriaList();
    return list ? list->currentRow() : -1;
}

void CSearchDlg::FillFieldList()
{
    if (!m_pField)
        return;
    const CKesSet& set = m_pDoc->m_mainSet;
    // The first criterion fixes what can be added: after a long text just long texts are offered,
    // after a column or the keywords just columns. An empty list offers both.
    int only = 0;
    if (m_criteria.Count() > 0)
        only = m_criteria.At(0)->m_nGroup == SEARCH_GROUP_LONG_TEXT ? SEARCH_GROUP_LONG_TEXT : SEARCH_GROUP_COLUMN;
    m_fields = SearchFieldList(set, KesApp().m_bSearchByHidden, only);
    // Counted before the extra entry below is added, so the counts cover just the regular offer.
    m_nColumnEntries = m_nLongTextEntries = 0;
    for (const SearchField& f : m_fields)
        ++(f.group == SEARCH_GROUP_COLUMN ? m_nColumnEntries : m_nLongTextEntries);
    // A criterion of a loaded search on a field the list does not offer (the keywords, a hidden
    // field) shows that field while it is selected; it never takes another one.
    const CSearchCriterion& t = Target();
    const bool offered = std::any_of(m_fields.begin(), m_fields.end(), [&t](const SearchField& f) {
        return f.group == t.m_nGroup && f.field == t.m_nField;
    });
    if (&t != &m_current && !offered)
        m_fields.push_back({t.m_nGroup == SEARCH_GROUP_KEYWORDS ? m_strKeywordLabel : t.m_strField, t.m_nGroup, t.m_nField});
    ++m_nReentry;
    m_pField->clear();
    int select = -1;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        m_pField->addItem(m_fields[i].label);
        // Matched by group and number because labels may repeat; the label alone could select the
        // wrong field.
        if (select < 0 && m_fields[i].group == t.m_nGroup && m_fields[i].field == t.m_nField)
            select = int(i);
    }
    --m_nReentry;
    if (m_fields.empty())
        return;
    // This can happen just for the fresh entry, since a listed criterion's missing field was added
    // above. A new CSearchCriterion has field -1, which matches nothing.
    if (select < 0) {
        // The fresh entry takes the first field offered.
        select = 0;
        CSearchCriterion& entry = Target();
        entry.m_nGroup = m_fields[0].group;
        entry.m_nField = m_fields[0].field;
        entry.m_strField = m_fields[0].label;
    }
    // With the guard up OnFieldChange does not run, so FillOperators is called explicitly
    // afterwards.
    ++m_nReentry;
    m_pField->setCurrentIndex(select);
    --m_nReentry;
    FillOperators();
}

void CSearchDlg::FillOperators()
{
    if (!m_pOperator)
        return;
    CSearchCriterion& t = Target();
    const std::vector<int> ops = SearchOperatorsFor(m_pDoc->m_mainSet, t.m_nGroup, t.m_nField);
    ++m_nReentry;
    m_pOperator->clear();
    int select = -1;
    for (size_t i = 0; i < ops.size(); ++i) {
        // The operator number travels as item data because rows and operators differ: for a date
        // column, row 0 is operator 3.
        m_pOperator->addItem(SearchOperatorName(ops[i]), ops[i]);
        if (ops[i] == t.m_nOperator)
            select = int(i);
    }
    // The old operator may not suit a new field. Going from a text column with operator 0 to a
    // date column writes operator 3 into the criterion itself, so that box and criterion agree.
    if (select < 0 && !ops.empty()) {
        select = 0;
        t.m_nOperator = ops[0];
    }
    m_pOperator->setCurrentIndex(select);
    --m_nReentry;
    UpdateValueMode();
}

// Depends on both field and operator: a numeric column takes EDIT_NUMBER for operator 3 but
// EDIT_ANY for BETWEEN. It therefore runs after either one changes.
void CSearchDlg::UpdateValueMode()
{
    if (!m_pValue)
        return;
    const CSearchCriterion& t = Target();
    switch (SearchValueModeFor(m_pDoc->m_mainSet, t.m_nGroup, t.m_nField, t.m_nOperator)) {
    case SearchValueMode::Number: m_pValue->m_nEditMode = EDIT_NUMBER; break;
    case SearchValueMode::Date: m_pValue->m_nEditMode = EDIT_DATE; break;
    case SearchValueMode::Any: m_pValue->m_nEditMode = EDIT_ANY; break;
    }
}

void CSearchDlg::ShowEntry()
{
    // Comes before the value is set, so the edit control already has the mode of this criterion's
    // field when its text arrives.
    FillFieldList();
    const CSearchCriterion& t = Target();
    // Without the guard, setText would reach OnValueChange, which would mark the search as unsaved
    // just because another line was selected.
    ++m_nReentry;
    CheckDlgButton(IDC_NOT, t.m_bNot ? 1 : 0);
    if (m_pValue) {
        m_pValue->setText(t.m_strValue);
        m_pValue->m_strLastText = t.m_strValue;
    }
    --m_nReentry;
}

void CSearchDlg::OnFieldChange(int index)
{
    // Clearing and filling the box also changes its index; those signals stop here, as does index
    // -1 for no selection.
    if (m_nReentry || index < 0 || index >= int(m_fields.size()))
        return;
    CSearchCriterion& t = Target();
    t.m_nGroup = m_fields[size_t(index)].group;
    t.m_nField = m_fields[size_t(index)].field;
    t.m_strField = m_fields[size_t(index)].label;
    FillOperators();
    // The fresh entry is not part of the search yet, so editing it neither touches the saved state
    // nor needs a line redrawn.
    if (&t != &m_current) {
        m_bSaved = false;
        RefreshLine(SelectedLine());
    }
    UpdateControls();
}

void CSearchDlg::OnOperatorChange(int index)
{
    if (m_nReentry || index < 0 || !m_pOperator)
        return;
    CSearchCriterion& t = Target();
    t.m_nOperator = m_pOperator->itemData(index).toInt();
    UpdateValueMode();
    if (&t != &m_current) {
        m_bSaved = false;
        RefreshLine(SelectedLine());
    }
    UpdateControls();
}

void CSearchDlg::OnNotChange()
{
    if (m_nReentry)
        return;
    CSearchCriterion& t = Target();
    t.m_bNot = IsDlgButtonChecked(IDC_NOT) != 0;
    if (&t != &m_current) {
        m_bSaved = false;
        RefreshLine(SelectedLine());
    }
    UpdateControls();
}

void CSearchDlg::OnValueChange(const QString& text)
{
    if (m_nReentry)
        return;
    CSearchCriterion& t = Target();
    t.m_strValue = text;
    if (&t != &m_current) {
        m_bSaved = false;
        // Emptying a listed criterion locks the selection to its line, and typing something
        // releases it. While locked, OnLineChange refuses to leave the line and UpdateControls
        // disables OK and Save, so no listed criterion is left behind empty by editing.
        m_bLocked = text.isEmpty();
        m_nLockedLine = m_bLocked ? SelectedLine() : -1;
        RefreshLine(SelectedLine());
    }
    UpdateControls();
}

void CSearchDlg::OnLineChange()
{
    if (m_nReentry)
        return;
    QListWidget* list = CriteriaList();
    if (m_bLocked && list && list->currentRow() != m_nLockedLine) {
        // The emptied criterion keeps the selection until it has a value again.
        ++m_nReentry;
        // Moving the row back sends the same signal again; the guard makes that nested call return
        // at once.
        list->setCurrentRow(m_nLockedLine);
        --m_nReentry;
        fw::Beep();
        return;
    }
    // Row numbers from Count() on mean the blank line, so with three criteria row 3 starts a new
    // one.
    m_bAdding = SelectedLine() >= m_criteria.Count();
    ShowEntry();
    UpdateControls();
}

// ---- the list ------------------------------------------------------------------------------

QString CSearchDlg::LineText(const CSearchCriterion& c) const
{
    QString line;
    if (const QListWidget* list = CriteriaList()) {
        const QFontMetrics metrics(list->font());
        // Six double-width units less 4 pixels: an average character width of 7 gives 6 * 14 - 4 =
        // 80. The lower limit of 1 keeps the width positive, at 8.
        const int unit = std::max(1, metrics.averageCharWidth());
        c.DisplayText(&metrics, 6 * (2 * unit) - 4, line);
    } else {
        c.DisplayText(nullptr, 0, line);
    }
    return line;
}

void CSearchDlg::RefreshLine(int line)
{
    QListWidget* list = CriteriaList();
    // At gives null for the blank line and for row -1, so callers may pass SelectedLine()
    // unchecked.
    const CSearchCriterion* c = m_criteria.At(line);
    if (list && c && list->item(line))
        list->item(line)->setText(LineText(*c));
}

void CSearchDlg::RefreshLines()
{
    QListWidget* list = CriteriaList();
    if (!list)
        return;
    // Because the guard hides the new selection from OnLineChange, the adding and lock states are
    // set by hand below, and callers follow up with ShowEntry and UpdateControls. m_criteria must
    // already hold its new content.
    ++m_nReentry;
    list->clear();
    for (int i = 0; i < m_criteria.Count(); ++i)
        list->addItem(LineText(*m_criteria.At(i)));
    list->addItem(QString());
    list->setCurrentRow(m_criteria.Count());
    --m_nReentry;
    m_bAdding = true;
    m_bLocked = false;
    m_nLockedLine = -1;
}

// Looks for an empty value and for duplicates. Whether the value fits its field is left to
// AddCriterion, so the button may be enabled for a value that is then refused.
bool CSearchDlg::CanAdd() const
{
    if (m_current.m_strValue.isEmpty())
        return false;
    for (const auto& c : m_criteria.m_criteria)
        if (c->SameAs(m_current))
            return false;
    return true;
}

void CSearchDlg::RefuseValue(int line)
{
    fw::MessageBoxId(IDS_SEARCH_VALUE_NOT_VALID, fw::MB_OK | fw::MB_ICONEXCLAMATION);
    if (QListWidget* list = CriteriaList(); list && line >= 0 && line < list->count() && !m_bLocked) {
        // Runs without the guard on purpose of effect: OnLineChange then shows the refused
        // criterion, so the value selected below belongs to it. A line equal to Count() is the
        // blank one.
        list->setCurrentRow(line);
    }
    if (m_pValue) {
        m_pValue->setFocus();
        m_pValue->selectAll();
    }
}

bool CSearchDlg::AddCriterion(int connector)
{
    if (!m_bAdding || !CanAdd())
        return false;
    // The value must fit the field, the way the search will write it.
    QString probe;
    // The edit mode is tested first, then a trial AppendSql into a text that is thrown away. This
    // catches at entry time what BuildSql would refuse at OK.
    const bool fits = (!m_pValue || CEditCtrl::IsValidText(m_pValue->m_nEditMode, m_current.m_strValue))
        && m_current.AppendSql(m_pDoc->m_mainSet, SearchConnector::None, probe);
    if (!fits) {
        RefuseValue(m_criteria.Count());
        return false;
    }
    auto c = std::make_unique<CSearchCriterion>(m_current);
    // The first criterion has nothing to join, whichever button added it.
    c->m_nConnector = m_criteria.Count() == 0 ? SEARCH_CONNECTOR_NONE : connector;
    m_criteria.m_criteria.push_back(std::move(c));
    // Only the value is cleared; field, operator and NOT stay for the next entry.
    m_current.m_strValue.clear();
    m_bSaved = false;
    // The blank line must be selected before ShowEntry runs, because Target goes by the selection.
    RefreshLines();
    ShowEntry();
    UpdateControls();
    return true;
}

void CSearchDlg::OnAndOr(int connector)
{
    const int line = SelectedLine();
    // The same buttons do two jobs: on the blank line they add the entry, on a listed criterion
    // they change how it joins the one before. The first line has none before it and is left
    // alone.
    if (m_bAdding) {
        AddCriterion(connector);
        return;
    }
    CSearchCriterion* c = m_criteria.At(line);
    if (!c || line == 0 || c->m_nConnector == connector)
        return;
    c->m_nConnector = connector;
    m_bSaved = false;
    RefreshLine(line);
    UpdateControls();
}

void CSearchDlg::OnDelete()
{
    const int line = SelectedLine();
    if (line < 0 || line >= m_criteria.Count())
        return;
    m_criteria.m_criteria.erase(m_criteria.m_criteria.begin() + line);
    // The criterion that moves up to first place loses its connector, as AddCriterion would have
    // stored it. RefreshLines then also releases a lock held by the deleted line.
    if (line == 0 && m_criteria.Count() > 0)
        m_criteria.At(0)->m_nConnector = SEARCH_CONNECTOR_NONE;
    m_bSaved = false;
    RefreshLines();
    ShowEntry();
    UpdateControls();
}

void CSearchDlg::UpdateControls()
{
    const bool any = m_criteria.Count() > 0;
    const int line = SelectedLine();
    const CSearchCriterion* selected = m_bAdding ? nullptr : m_criteria.At(line);
    SetDlgItemText(IDC_AND, String(any ? IDS_SEARCH_AND_BUTTON : IDS_SEARCH_FIRST_BUTTON));
    if (m_bFull)
        ShowDlgItem(IDC_OR, any);
    if (selected) {
        EnableDlgItem(IDC_AND, line > 0 && selected->m_nConnector != SEARCH_CONNECTOR_AND);
        EnableDlgItem(IDC_OR, line > 0 && selected->m_nConnector != SEARCH_CONNECTOR_OR);
    } else {
        EnableDlgItem(IDC_AND, CanAdd());
        EnableDlgItem(IDC_OR, CanAdd());
    }
    EnableDlgItem(IDC_DELETE, selected != nullptr);
    // With an empty list OK depends on the typed entry, because OnOK adds that entry itself.
    const bool ok = any ? !m_bLocked : CanAdd();
    EnableDlgItem(IDC_SAVE, any && !m_bLocked);
    EnableDlgItem(fw::IDOK, ok);
    EnableDlgItem(IDC_SHORT_OK, ok);
    EnableDlgItem(IDC_LOAD, true);
}

// ---- short and full ------------------------------------------------------------------------

void CSearchDlg::SetFull(bool full)
{
    m_bFull = full;
    for (int id : {IDC_CRITERIA, IDC_AND, IDC_DELETE, IDC_HEADING, IDC_LOAD, IDC_SAVE, fw::IDOK, fw::IDCANCEL})
        ShowDlgItem(id, full);
    ShowDlgItem(IDC_OR, full && m_criteria.Count() > 0);
    for (int id : {IDC_MORE, IDC_SHORT_OK, IDC_SHORT_CANCEL})
        ShowDlgItem(id, !full);
    // The two forms have separate OK buttons, so the default moves to the visible one and Enter
    // keeps working.
    if (auto* ok = qobject_cast<QPushButton*>(GetDlgItem(full ? fw::IDOK : IDC_SHORT_OK)))
        ok->setDefault(true);
    if (full) {
        resize(m_fullSize.expandedTo(minimumSizeHint()));
    } else {
        // Short: the window ends just below the button that makes it full.
        adjustSize();
        resize(width(), minimumSizeHint().height());
    }
}

void CSearchDlg::OnMore()
{
    // The full form comes first, so that the list is visible when the typed entry is added to it
    // or refused. An empty value just leaves the list empty.
    SetFull(true);
    AddCriterion(SEARCH_CONNECTOR_NONE);
    UpdateControls();
}

// ---- OK ------------------------------------------------------------------------------------

void CSearchDlg::OnOK()
{
    // The short form searches with the typed entry alone, so it becomes the first criterion here.
    // Once the list has criteria, text still waiting on the blank line does not join the search.
    if (m_criteria.Count() == 0) {
        if (m_current.m_strValue.isEmpty())
            return;
        if (CanAdd())
            AddCriterion(SEARCH_CONNECTOR_NONE);
        if (m_criteria.Count() == 0) {
            fw::Beep();
            return;
        }
    }
    if (m_bLocked)
        return;
    int refused = -1;
    if (!m_criteria.BuildSql(m_pDoc->m_mainSet, &refused)) {
        // The index is a list position, so the refused criterion gets selected and its value is
        // ready to be typed over.
        RefuseValue(refused);
        return;
    }
    if (m_criteria.m_strWhere.isEmpty() && m_criteria.m_strLongText.isEmpty() && m_criteria.m_strKeywords.isEmpty())
        return;
    // Without found records to search in, the search covers the whole collection whatever the
    // button says.
    m_bSearchAll = IsDlgButtonChecked(IDC_ALL) != 0 || !m_bCanSearchFound;
    EndDialog(fw::IDOK);
}

// ---- saved searches ------------------------------------------------------------------------

bool CSearchDlg::SaveSearch()
{
    const QString path = ChooseSearchFile(this, true, QStringLiteral("srh"), String(IDS_SEARCH_FILE_NAME),
                                          String(IDS_SEARCH_FILTER));
    // False means cancelled as well as failed; OnLoadSearch then stops instead of discarding the
    // unsaved criteria.
    if (path.isEmpty())
        return false;
    if (!SaveSearchFile(path, WriteSavedSearch(m_criteria))) {
        fw::MessageBoxId(IDS_SEARCH_NOT_SAVED, fw::MB_OK | fw::MB_ICONEXCLAMATION);
        return false;
    }
    m_bSaved = true;
    return true;
}

void CSearchDlg::OnLoadSearch()
{
    if (!m_bSaved && m_criteria.Count() > 0) {
        const int answer = fw::MessageBox(this, String(IDS_SEARCH_ASK_SAVE), String(IDS_SEARCH_ASK_SAVE_CAPTION),
                                          fw::MB_YESNOCANCEL | fw::MB_ICONQUESTION);
        if (answer == fw::IDCANCEL || (answer == fw::IDYES && !SaveSearch()))
            return;
    }
    const QString path = ChooseSearchFile(this, false, QStringLiteral("srh"), QStringLiteral("*.srh"),
                                          String(IDS_SEARCH_FILTER));
    if (path.isEmpty())
        return;
    // The old criteria go before the file is read, so a failed load leaves an empty list and a
    // fresh entry.
    m_criteria.m_criteria.clear();
    m_current = CSearchCriterion();
    QByteArray bytes;
    QString label;
    std::vector<std::unique_ptr<CSearchCriterion>> read;
    // Starting from Damaged gives a file that LoadSearchFile cannot deliver the same message as
    // one with bad content.
    SavedSearchResult result = SavedSearchResult::Damaged;
    if (LoadSearchFile(path, kMaxSavedSearchSize, &bytes))
        result = ReadSavedSearch(bytes, m_pDoc->m_mainSet, &read, &label);
    if (result == SavedSearchResult::UnknownLabel)
        fw::MessageBoxId(IDS_SEARCH_UNKNOWN_FIELD, fw::MB_OK | fw::MB_ICONEXCLAMATION, label);
    else if (result != SavedSearchResult::Ok)
        fw::MessageBoxId(IDS_SEARCH_NOT_LOADED, fw::MB_OK | fw::MB_ICONEXCLAMATION);
    else
        m_criteria.m_criteria = std::move(read);
    m_bSaved = result == SavedSearchResult::Ok;
    // Runs after failures too, since the list box still shows the lines of the criteria cleared
    // above.
    RefreshLines();
    ShowEntry();
    if (!m_bFull && m_criteria.Count() > 0)
        SetFull(true);
    UpdateControls();
}
