/*
 * Edits a report's columns on one page and its title, header and footer on another. On the fields
 * page a model derives both lists from the column vector: an edit changes the vector, the model
 * rebuilds the lists, and the page shows them with the selection the model returned, then updates
 * the buttons and reports the change. The titles page writes through bound pointers when an edit
 * loses the focus or a macro is inserted, and its macro menus also set the header and footer
 * alignment.
 */
#include "ReportFieldsPage.h"

#include "app/KesApp.h"
#include "database/KesSet.h"
#include "document/KesDoc.h"

#include "platform/framework/LanguageBundle.h"
#include "platform/framework/MenuBuilder.h"
#include "platform/framework/ResourceManager.h"

#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionButton>

#include <algorithm>
#include <set>

using platform::framework::ResourceManager;

// ---- the lists ----------------------------------------------------------------------------------

CReportFieldsModel::CReportFieldsModel(std::vector<int>& columns, std::vector<QString> labels, QString pageBreakText)
    : m_columns(columns), m_labels(std::move(labels)), m_strPageBreak(std::move(pageBreakText))
{
    FillLists();
}

// Rebuilds both lists from m_columns. With labels 1 to 3 being A, B, C and columns {3, 1}, the
// available list starts as page break, A, B, C; C and A then move to the shown list, leaving page
// break and B.
void CReportFieldsModel::FillLists()
{
    m_available.clear();
    m_shown.clear();
    m_available.push_back({m_strPageBreak, CReportTemplate::kPageBreak, -1});
    // Starts at 1, so column 0 is never offered, and a 0 in the column list is not matched as a
    // column.
    for (int i = 1; i < int(m_labels.size()); ++i)
        m_available.push_back({m_labels[std::size_t(i)], i, -1});
    for (int p = 0; p < int(m_columns.size()); ++p) {
        const int e = m_columns[std::size_t(p)];
        const auto it = std::find_if(m_available.begin(), m_available.end(), [e](const Item& a) { return a.data == e; });
        // A column number that occurs twice also ends here the second time, because its first
        // occurrence took it out of m_available.
        if (it == m_available.end())
            continue;  // shown nowhere, kept in the column list where it stands
        // The position is kept beside the item because skipped entries make it differ from the
        // row: in {3, 99, 1} with 99 unknown, column 1 is shown in row 1 but stands at position 2.
        m_shown.push_back({it->text, e, p});
        // The page break stays available, so a report can have several.
        if (e != CReportTemplate::kPageBreak)
            m_available.erase(it);
    }
}

// Inserts the chosen items as one block behind the topmost selected shown row, or at the very
// front when none is selected. With columns {3, 1}, shown row 0 selected and column 2 chosen, the
// position is 0 + 1 and the result {3, 2, 1}. Rows outside the lists are ignored.
CReportFieldsModel::Selection CReportFieldsModel::Add(const std::vector<int>& availableRows, const std::vector<int>& shownRows)
{
    std::vector<int> rows;
    for (int r : availableRows)
        if (r >= 0 && r < int(m_available.size()))
            rows.push_back(r);
    // Sorted rows make the block follow the order of the available list, and dropping duplicates
    // keeps a column from being inserted twice.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty())
        return {};
    int lowestShown = -1;
    for (int r : shownRows)
        if (r >= 0 && r < int(m_shown.size()) && (lowestShown < 0 || r < lowestShown))
            lowestShown = r;
    const int shownAt = lowestShown + 1;  // the shown row the first added item takes
    const int position = lowestShown < 0 ? 0 : m_shown[std::size_t(lowestShown)].position + 1;
    std::vector<int> block;
    for (int r : rows)
        block.push_back(m_available[std::size_t(r)].data);
    m_columns.insert(m_columns.begin() + position, block.begin(), block.end());
    FillLists();
    Selection s;
    s.shown = {shownAt};
    // Selects what has moved up into the place of the first added item, or the last item if that
    // row no longer exists: row 5 with three items left becomes row 2.
    if (!m_available.empty())
        s.available = {std::min(rows.front(), int(m_available.size()) - 1)};
    return s;
}

CReportFieldsModel::Selection CReportFieldsModel::Remove(const std::vector<int>& shownRows)
{
    std::set<int> positions;
    int lowest = -1;
    for (int r : shownRows)
        if (r >= 0 && r < int(m_shown.size())) {
            positions.insert(m_shown[std::size_t(r)].position);
            lowest = lowest < 0 ? r : std::min(lowest, r);
        }
    if (positions.empty())
        return {};
    // Erases from the back, since each erase shifts the later entries down: taking position 0
    // before position 2 would make 2 point at the wrong column.
    for (auto it = positions.rbegin(); it != positions.rend(); ++it)
        m_columns.erase(m_columns.begin() + *it);
    FillLists();
    Selection s;
    // The selection goes to the row above the topmost removed one: removing rows 2 and 4 selects
    // row 1, removing row 0 selects the new row 0.
    if (!m_shown.empty())
        s.shown = {std::min(std::max(lowest - 1, 0), int(m_shown.size()) - 1)};
    return s;
}

// Exchanges the two entries through their stored positions, so entries that are not shown keep
// their places between them. Both rows must be valid, which MoveUp and MoveDown check; the result
// is the moved item's new row.
int CReportFieldsModel::Swap(int row, int other)
{
    std::swap(m_columns[std::size_t(m_shown[std::size_t(row)].position)], m_columns[std::size_t(m_shown[std::size_t(other)].position)]);
    FillLists();
    return other;
}

int CReportFieldsModel::MoveUp(int row)
{
    // Also catches -1, the current row of a list that has none; the -1 returned tells the page
    // that nothing moved.
    if (row <= 0 || row >= int(m_shown.size()))
        return -1;
    return Swap(row, row - 1);
}

int CReportFieldsModel::MoveDown(int row)
{
    if (row < 0 || row >= int(m_shown.size()) - 1)
        return -1;
    return Swap(row, row + 1);
}

void CReportFieldsModel::RemoveAll()
{
    // Clears the whole column list, including entries that FillLists could not show.
    m_columns.clear();
    FillLists();
}

CReportFieldsModel::Buttons CReportFieldsModel::ButtonStates(const std::vector<int>& availableRows, const std::vector<int>& shownRows) const
{
    // Moving needs exactly one selected row with a neighbour on that side: of three rows, row 2
    // can go up but not down.
    const bool one = shownRows.size() == 1;
    return {!availableRows.empty(), !m_shown.empty(), !shownRows.empty(), one && shownRows.front() > 0,
            one && shownRows.front() < int(m_shown.size()) - 1};
}

// ---- fields page ----------------------------------------------------------------------------------

CReportFieldsPage::CReportFieldsPage() : CReportPage(301) {}

CReportFieldsPage::~CReportFieldsPage() = default;

QListWidget* CReportFieldsPage::ReportList() const
{
    return ControlAs<QListWidget>(IDC_REPORT_LIST);
}

QListWidget* CReportFieldsPage::AvailableList() const
{
    return ControlAs<QListWidget>(IDC_AVAILABLE_LIST);
}

void CReportFieldsPage::OnInitPage()
{
    if (!m_pColumns || !m_pDoc) {
        // The sheet always supplies both; a page without them has nothing to show.
        setEnabled(false);
        return;
    }
    std::vector<QString> labels;
    const CKesSet& set = m_pDoc->m_mainSet;
    // The index of a label must equal its column number, so a missing column gets an empty label
    // instead of being left out. A set that is not open gives no labels, and only the page break
    // is offered.
    for (int i = 0; set.IsOpen() && i < set.GetColumnCount(); ++i)
        labels.push_back(set.Column(i) ? set.Column(i)->m_strLabel : QString());
    m_pModel = std::make_unique<CReportFieldsModel>(*m_pColumns, std::move(labels), QStringLiteral("<<PAGE BREAK>>"));
    const struct {
        int id;
        void (CReportFieldsPage::*handler)();
    } buttons[] = {{IDC_ADD, &CReportFieldsPage::OnAddColumns}, {IDC_REMOVE, &CReportFieldsPage::OnRemoveColumns},
                   {IDC_MOVE_UP, &CReportFieldsPage::OnMoveUp}, {IDC_MOVE_DOWN, &CReportFieldsPage::OnMoveDown},
                   {IDC_REMOVE_ALL, &CReportFieldsPage::OnRemoveAll}};
    // The handler is copied into the lambda because the table is a local that is gone when a
    // button is clicked.
    for (const auto& b : buttons)
        OnCommand(unsigned(b.id), [this, h = b.handler] { (this->*h)(); });
    for (QListWidget* list : {ReportList(), AvailableList()})
        if (list) {
            list->setSelectionMode(QAbstractItemView::ExtendedSelection);
            connect(list, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
        }
    if (QListWidget* list = AvailableList())
        connect(list, &QListWidget::itemDoubleClicked, this, [this] { OnAddColumns(); });
    if (QListWidget* list = ReportList())
        connect(list, &QListWidget::itemDoubleClicked, this, [this] { OnRemoveColumns(); });
    FillLists();
    UpdateButtons();
}

// Picks up column changes made outside the page; the rebuilt lists start with nothing selected.
void CReportFieldsPage::RefreshControls()
{
    FillLists();
    UpdateButtons();
}

void CReportFieldsPage::FillLists()
{
    if (!m_pModel)
        return;
    m_pModel->FillLists();
    ShowModel({});
}

void CReportFieldsPage::ShowModel(const CReportFieldsModel::Selection& selection)
{
    const auto fill = [](QListWidget* list, const std::vector<CReportFieldsModel::Item>& items, const std::vector<int>& selected) {
        if (!list)
            return;
        // Blocked signals keep UpdateButtons from running on half-filled lists; callers therefore
        // call it themselves after ShowModel.
        const QSignalBlocker block(list);
        list->clear();
        for (const auto& item : items) {
            auto* row = new QListWidgetItem(item.text, list);
            row->setData(Qt::UserRole, item.data);
        }
        for (int r : selected)
            if (QListWidgetItem* row = list->item(r)) {
                row->setSelected(true);
                // The plain Select flag makes the row current without clearing the rows selected
                // before it. OnMoveUp and OnMoveDown depend on the current row set here.
                list->setCurrentItem(row, QItemSelectionModel::Select);
            }
    };
    fill(AvailableList(), m_pModel->Available(), selection.available);
    fill(ReportList(), m_pModel->Shown(), selection.shown);
    if (QListWidget* list = ReportList(); list && !selection.shown.empty())
        list->scrollToItem(list->item(selection.shown.front()), QAbstractItemView::PositionAtTop);
    if (QListWidget* list = AvailableList(); list && !selection.available.empty())
        list->scrollToItem(list->item(selection.available.front()));
}

std::vector<int> CReportFieldsPage::SelectedRows(QListWidget* list) const
{
    std::vector<int> rows;
    if (!list)
        return rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            rows.push_back(i);
    return rows;
}

void CReportFieldsPage::OnAddColumns()
{
    if (!m_pModel)
        return;
    const std::vector<int> available = SelectedRows(AvailableList());
    if (available.empty())
        return;
    // Both selections are read before ShowModel clears the lists that hold them.
    ShowModel(m_pModel->Add(available, SelectedRows(ReportList())));
    UpdateButtons();
    NotifyChanged();
}

void CReportFieldsPage::OnRemoveColumns()
{
    if (!m_pModel)
        return;
    const std::vector<int> shown = SelectedRows(ReportList());
    if (shown.empty())
        return;
    ShowModel(m_pModel->Remove(shown));
    UpdateButtons();
    NotifyChanged();
}

void CReportFieldsPage::OnMoveUp()
{
    QListWidget* list = ReportList();
    if (!m_pModel || !list)
        return;
    // Works on the current row, which ShowModel then sets to the moved item, so repeated clicks
    // carry the same item further up.
    const int row = m_pModel->MoveUp(list->currentRow());
    if (row < 0)
        return;
    ShowModel({{row}, {}});
    UpdateButtons();
    NotifyChanged();
}

void CReportFieldsPage::OnMoveDown()
{
    QListWidget* list = ReportList();
    if (!m_pModel || !list)
        return;
    const int from = list->currentRow();
    const int row = m_pModel->MoveDown(from);
    if (row < 0)
        return;
    ShowModel({{row}, {}});
    // Replaces the scroll position set by ShowModel: after a move from row 4 to 5, row 4 is asked
    // to the top, keeping the item that was passed in view.
    list->scrollToItem(list->item(from), QAbstractItemView::PositionAtTop);
    UpdateButtons();
    NotifyChanged();
}

void CReportFieldsPage::OnRemoveAll()
{
    if (!m_pModel)
        return;
    m_pModel->RemoveAll();
    ShowModel({});
    UpdateButtons();
    NotifyChanged();
}

void CReportFieldsPage::UpdateButtons()
{
    if (!m_pModel)
        return;
    const auto b = m_pModel->ButtonStates(SelectedRows(AvailableList()), SelectedRows(ReportList()));
    const struct {
        int id;
        bool on;
    } states[] = {{IDC_ADD, b.add}, {IDC_REMOVE_ALL, b.removeAll}, {IDC_REMOVE, b.remove}, {IDC_MOVE_UP, b.moveUp}, {IDC_MOVE_DOWN, b.moveDown}};
    for (const auto& s : states)
        if (QWidget* button = GetDlgItem(s.id))
            button->setEnabled(s.on);
}

// ---- macro button -------------------------------------------------------------------------------

CMacroButton::CMacroButton(QWidget* parent) : QPushButton(parent)
{
    // paintEvent draws with fixed coordinates from 0 to 15, so the size and those numbers must
    // change together.
    setFixedSize(16, 16);
    // Taking the focus on a click makes an edit on the titles page lose it, which stores its text
    // before the menu opens.
    setFocusPolicy(Qt::StrongFocus);
}

void CMacroButton::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    dc.fillRect(rect(), palette().button());
    UseProgramResources();
    // The lookup stands between the two resource switches, so the program's resources are selected
    // for this bitmap only.
    const QPixmap glyph = ResourceManager::ProgramPixmap(QStringLiteral("bitmaps/%1.png").arg(IDB_MACRO_BUTTON));
    UseLanguageResources();
    if (!glyph.isNull()) {
        // Combines glyph and background bit by bit: white glyph pixels leave the button colour,
        // black ones turn black. The background must be painted first.
        dc.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        dc.drawPixmap(QRect(2, 2, 12, 12), glyph);
        dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    const bool pushed = isDown();
    // Exchanging the two edge colours while the button is down makes it look sunken.
    const QColor light = pushed ? QColor(64, 64, 64) : QColor(Qt::white);
    const QColor dark = pushed ? QColor(Qt::white) : QColor(64, 64, 64);
    dc.setPen(light);
    dc.drawLine(0, 15, 0, 0);
    dc.drawLine(0, 0, 15, 0);
    dc.setPen(dark);
    dc.drawLine(15, 0, 15, 15);
    dc.drawLine(15, 15, 0, 15);
    if (hasFocus()) {
        dc.setPen(QPen(Qt::black, 1, Qt::DotLine));
        // A one-pixel outline of width 11 spans pixels 2 to 13, the same square the glyph fills.
        dc.drawRect(2, 2, 11, 11);
    }
}

// ---- titles page --------------------------------------------------------------------------------

CReportTitlesPage::CReportTitlesPage() : CReportPage(300) {}

QLineEdit* CReportTitlesPage::Edit(int id) const
{
    return ControlAs<QLineEdit>(id);
}

void CReportTitlesPage::OnInitPage()
{
    for (int id : {IDC_TITLE, IDC_HEADER, IDC_FOOTER})
        if (QLineEdit* edit = Edit(id)) {
            edit->setMaxLength(kMaxText);
            // Routes the edit's focus loss to eventFilter, where its text is stored.
            edit->installEventFilter(this);
        }
    for (int id : {IDC_TITLE_MACROS, IDC_FOOTER_MACROS, IDC_HEADER_MACROS}) {
        auto* button = static_cast<CMacroButton*>(Controls().ReplaceControl(id, new CMacroButton));
        if (button)
            connect(button, &QPushButton::clicked, this, [this, id] { OnMacroButton(id); });
    }
    // Gives InsertMacro a valid target until MacroMenu picks another.
    m_nMacroTarget = IDC_TITLE;
    RefreshControls();
}

void CReportTitlesPage::RefreshControls()
{
    const struct {
        int id;
        QString* text;
    } edits[] = {{IDC_TITLE, m_pTitle}, {IDC_HEADER, m_pHeader}, {IDC_FOOTER, m_pFooter}};
    // An edit whose text pointer is null is left as it is.
    for (const auto& e : edits)
        if (QLineEdit* edit = Edit(e.id); edit && e.text)
            edit->setText(*e.text);
}

// Stores a text still being typed. Moving the focus normally triggers eventFilter; the loop covers
// an edit that kept the focus, for instance when the button is missing.
void CReportTitlesPage::CommitFocus()
{
    if (QWidget* button = GetDlgItem(IDC_TITLE_MACROS))
        button->setFocus(Qt::OtherFocusReason);
    for (int id : {IDC_TITLE, IDC_HEADER, IDC_FOOTER})
        if (QLineEdit* edit = Edit(id); edit && edit->hasFocus())
            OnEditKillFocus(id);
}

bool CReportTitlesPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut)
        if (auto* edit = qobject_cast<QLineEdit*>(watched))
            OnEditKillFocus(platform::framework::DialogBuilder::ControlIdOf(edit));
    // The event is only observed and still passed on, so the edit handles its focus loss as usual.
    return CReportPage::eventFilter(watched, event);
}

void CReportTitlesPage::ReadTexts()
{
    if (QLineEdit* e = Edit(IDC_TITLE); e && m_pTitle)
        *m_pTitle = e->text();
    if (QLineEdit* e = Edit(IDC_HEADER); e && m_pHeader)
        *m_pHeader = e->text();
    if (QLineEdit* e = Edit(IDC_FOOTER); e && m_pFooter)
        *m_pFooter = e->text();
}

void CReportTitlesPage::OnEditKillFocus(int id)
{
    QString* bound = id == IDC_TITLE ? m_pTitle : id == IDC_HEADER ? m_pHeader : id == IDC_FOOTER ? m_pFooter : nullptr;
    QLineEdit* edit = Edit(id);
    if (!bound || !edit)
        return;
    // Compared before ReadTexts, which makes both texts equal and would hide the change.
    const bool changed = edit->text() != *bound;
    ReadTexts();
    if (changed)
        NotifyChanged();
}

// Builds the menu anew for each request, so its check marks match the current alignment, and notes
// which edit the macros go to. The returned menu belongs to the page and is deleted by the next
// call; without a menu template the result is null.
QMenu* CReportTitlesPage::MacroMenu(int button)
{
    delete m_pMenu;
    m_pMenu = nullptr;
    m_nMacroTarget = button == IDC_HEADER_MACROS ? IDC_HEADER : button == IDC_FOOTER_MACROS ? IDC_FOOTER : IDC_TITLE;
    const platform::framework::MenuTemplate* menu = ResourceManager::Instance().Menu(IDR_MACRO_MENU);
    if (!menu)
        return nullptr;
    m_pMenu = platform::framework::BuildPopupMenu(*menu, 0, this, [this](unsigned id) { OnMenuCommand(id); });
    // The title has no alignment, so its menu ends with the macros.
    if (!m_pMenu || button == IDC_TITLE_MACROS)
        return m_pMenu;
    const bool header = button == IDC_HEADER_MACROS;
    const unsigned leftId = header ? ID_HEADER_LEFT : ID_FOOTER_LEFT, rightId = header ? ID_HEADER_RIGHT : ID_FOOTER_RIGHT;
    const int* loc = header ? m_pHeaderLoc : m_pFooterLoc;
    m_pMenu->addSeparator();
    const QString texts[2] = {LoadKesString(IDS_ALIGN_LEFT), LoadKesString(IDS_ALIGN_RIGHT)};
    const unsigned ids[2] = {leftId, rightId};
    for (int i = 0; i < 2; ++i) {
        QAction* a = m_pMenu->addAction(texts[i]);
        a->setCheckable(true);
        // Only a stored 0 checks the left entry; another value or a null pointer checks the right
        // one, so exactly one is checked.
        a->setChecked(i == 0 ? (loc && *loc == 0) : !(loc && *loc == 0));
        platform::framework::SetCommandId(a, ids[i]);
        const unsigned id = ids[i];
        connect(a, &QAction::triggered, this, [this, id] { OnMenuCommand(id); });
    }
    return m_pMenu;
}

void CReportTitlesPage::OnMacroButton(int button)
{
    QWidget* b = GetDlgItem(button);
    QMenu* menu = MacroMenu(button);
    if (!b || !menu)
        return;
    // popup() returns at once, and the choice arrives later in OnMenuCommand; the menu must
    // outlive this call, which m_pMenu provides for.
    menu->popup(b->mapToGlobal(QPoint(b->width() + 5, 0)));
}

void CReportTitlesPage::OnMenuCommand(unsigned id)
{
    switch (id) {
    case ID_HEADER_LEFT:
    case ID_HEADER_RIGHT:
        if (m_pHeaderLoc)
            *m_pHeaderLoc = id == ID_HEADER_LEFT ? 0 : 1;
        NotifyChanged();
        return;
    case ID_FOOTER_LEFT:
    case ID_FOOTER_RIGHT:
        if (m_pFooterLoc)
            *m_pFooterLoc = id == ID_FOOTER_LEFT ? 0 : 1;
        NotifyChanged();
        return;
    case ID_MACRO_TITLE: InsertMacro(QStringLiteral("%C")); return;
    case ID_MACRO_PAGE: InsertMacro(QStringLiteral("%P")); return;
    // This code and the next differ only in the case of the letter, so case must be preserved.
    case ID_MACRO_FIRST: InsertMacro(QStringLiteral("%N")); return;
    case ID_MACRO_LAST: InsertMacro(QStringLiteral("%n")); return;
    default: return;
    }
}

// Puts the macro at the cursor or over the selection and leaves it selected: in "Page " with the
// cursor at 5, %P gives "Page %P" with two characters selected from 5. A second macro chosen
// straight away replaces the first.
void CReportTitlesPage::InsertMacro(const QString& macro)
{
    QLineEdit* edit = Edit(m_nMacroTarget);
    if (!edit)
        return;
    // Taken before the insertion, which removes the selection and moves the cursor.
    const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    edit->insert(macro);
    edit->setSelection(start, int(macro.size()));
    // Stores the text before the change is reported, so a listener reads the new value; a later
    // focus loss then finds no difference and reports nothing.
    ReadTexts();
    NotifyChanged();
    edit->setFocus(Qt::OtherFocusReason);
}
