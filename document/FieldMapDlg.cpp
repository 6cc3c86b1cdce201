/*
 * Pairs source columns with destination columns, in a model without a window and in a dialog that
 * displays that model. Pairing moves lines out of the model's source and destination lists into
 * its pair list, and removing a pair moves them back. Start has to run first, because the three
 * lists are empty until then. The dialog's button handlers change the model between
 * BeginListUpdate and EndListUpdate, and the outermost end rebuilds the list boxes from it.
 * RunFieldMapDialog is the way in, and a script that has been set takes the place of the window
 * there.
 */
#include "FieldMapDlg.h"

#include "ColorListBox.h"

#include "database/ColumnInfo.h"
#include "platform/framework/ListSelection.h"
#include "platform/framework/WaitCursor.h"

#include <algorithm>

using namespace platform::framework;

namespace {

// The script is built on the first call, so it is ready even for a caller that runs during static
// initialisation. Until one is set it is an empty function, which RunFieldMapDialog tests as
// false.
FieldMapScript& Script()
{
    static FieldMapScript script;
    return script;
}

// Each index gets 16 bits, so both must stay below 65536. Source 3 with destination 2 gives 3 + 2
// * 65536 = 131075, and RemovePair splits the value again with a mask and a shift.
std::uint32_t PairValue(int source, int destination)
{
    return std::uint32_t(source) | (std::uint32_t(destination) << 16);
}

}  // namespace

// ---- the pairing model --------------------------------------------------------------------------

CFieldMapModel::CFieldMapModel(const std::vector<const CColumnInfo*>& sources, const std::vector<const CColumnInfo*>& destinations)
    : m_sourceFields(sources), m_destinationFields(destinations)
{
}

// leftJustified pads but does not cut, so a name longer than 12 characters stays whole and pushes
// the type name to the right.
QString CFieldMapModel::FormatFieldItem(const CColumnInfo& column)
{
    return QStringLiteral("&0") + column.m_strName.leftJustified(12) + QLatin1Char(' ') + column.m_strTypeName.leftJustified(10);
}

// The item goes before the first one with a larger index: 3 put into 0, 2, 5 lands before 5.
// Without a larger index it is appended. This relies on the list being in ascending order already.
void CFieldMapModel::InsertInOrder(std::vector<FieldMapItem>& list, FieldMapItem item)
{
    const auto at = std::find_if(list.begin(), list.end(), [&](const FieldMapItem& i) { return i.data > item.data; });
    list.insert(at, std::move(item));
}

void CFieldMapModel::Start(bool pairByName)
{
    m_sources.clear();
    m_destinations.clear();
    m_pairs.clear();
    for (size_t i = 0; i < m_sourceFields.size(); ++i)
        m_sources.push_back({FormatFieldItem(*m_sourceFields[i]), std::uint32_t(i)});
    for (size_t i = 0; i < m_destinationFields.size(); ++i)
        m_destinations.push_back({FormatFieldItem(*m_destinationFields[i]), std::uint32_t(i)});
    for (size_t s = 0; s < m_sourceFields.size(); ++s) {
        if (!m_sourceFields[s]->m_bSystem)
            continue;
        // The remaining list is searched, not the array, so a destination that an earlier source
        // has taken is not found again.
        for (const FieldMapItem& d : m_destinations) {
            const CColumnInfo* field = m_destinationFields[d.data];
            if (field->m_bSystem && field->m_strName == m_sourceFields[s]->m_strName) {
                // AddPair erases from the list this loop is walking, so the loop must be left
                // straight afterwards. The index is passed by value because the item it comes from
                // is gone by then.
                AddPair(int(s), int(d.data));
                break;
            }
        }
    }
    // PairByName first takes back the system pairs made above and then matches the names of all
    // columns, system or not.
    if (pairByName)
        PairByName();
}

// Rows shift whenever a line leaves or returns, while the array index stays fixed, so callers look
// the row up again instead of keeping it.
int CFieldMapModel::SourceRowOf(int source) const
{
    for (size_t r = 0; r < m_sources.size(); ++r)
        if (int(m_sources[r].data) == source)
            return int(r);
    return -1;
}

int CFieldMapModel::DestinationRowOf(int destination) const
{
    for (size_t r = 0; r < m_destinations.size(); ++r)
        if (int(m_destinations[r].data) == destination)
            return int(r);
    return -1;
}

void CFieldMapModel::AddPair(int source, int destination)
{
    const int s = SourceRowOf(source);
    const int d = DestinationRowOf(destination);
    // A field that is already paired has no row in its list, so a repeated request changes
    // nothing.
    if (s < 0 || d < 0)
        return;
    // Only the SQL type decides the marker in the pair line. Differing types are marked with &2
    // but may still be paired.
    const bool sameType = m_sourceFields[size_t(source)]->m_nSqlType == m_destinationFields[size_t(destination)]->m_nSqlType;
    m_pairs.push_back({m_sources[size_t(s)].text + QLatin1String(sameType ? "&1-> " : "&2-> ") + m_destinations[size_t(d)].text,
                       PairValue(source, destination)});
    // The pair line has copied both texts by now; erasing a row earlier would leave its text out
    // of reach.
    m_sources.erase(m_sources.begin() + s);
    m_destinations.erase(m_destinations.begin() + d);
}

void CFieldMapModel::Map(const std::vector<int>& sourceRows, const std::vector<int>& destinationRows)
{
    std::vector<int> sources = sourceRows;
    // Selected rows may come in any order, and sorting makes the topmost one the first. With
    // source rows 4 and 1 and destination rows 0 and 2, source row 1 gets both destinations and
    // row 4 stays in its list.
    std::sort(sources.begin(), sources.end());
    std::vector<int> destinations;
    // Rows are turned into array indexes before anything is erased, since each erased destination
    // moves the rows below it up by one.
    for (const int row : destinationRows)
        if (row >= 0 && row < int(m_destinations.size()))
            destinations.push_back(int(m_destinations[size_t(row)].data));
    if (destinations.empty())
        return;
    for (const int row : sources) {
        if (row < 0 || row >= int(m_sources.size()))
            continue;
        const int source = int(m_sources[size_t(row)].data);
        // One source fills every selected destination; the source line goes with the last.
        for (const int destination : destinations) {
            const bool sameType = m_sourceFields[size_t(source)]->m_nSqlType == m_destinationFields[size_t(destination)]->m_nSqlType;
            const int d = DestinationRowOf(destination);
            m_pairs.push_back({m_sources[size_t(row)].text + QLatin1String(sameType ? "&1-> " : "&2-> ") + m_destinations[size_t(d)].text,
                               PairValue(source, destination)});
            m_destinations.erase(m_destinations.begin() + d);
        }
        m_sources.erase(m_sources.begin() + row);
        // The first row within range ends the call, so further selected sources stay unpaired.
        return;
    }
}

void CFieldMapModel::RemovePair(int pairRow)
{
    if (pairRow < 0 || pairRow >= int(m_pairs.size()))
        return;
    // The value is copied out first, because the erase destroys the item that holds it.
    const std::uint32_t value = m_pairs[size_t(pairRow)].data;
    m_pairs.erase(m_pairs.begin() + pairRow);
    const int source = int(value & 0xFFFF);
    const int destination = int(value >> 16);
    // A source that fills several destinations comes back once, with its last pair.
    const bool sourceElsewhere = std::any_of(m_pairs.begin(), m_pairs.end(), [&](const FieldMapItem& p) { return int(p.data & 0xFFFF) == source; });
    if (!sourceElsewhere && SourceRowOf(source) < 0)
        InsertInOrder(m_sources, {FormatFieldItem(*m_sourceFields[size_t(source)]), std::uint32_t(source)});
    // A destination belongs to one pair at most, so unlike the source it returns without a check
    // for other pairs.
    InsertInOrder(m_destinations, {FormatFieldItem(*m_destinationFields[size_t(destination)]), std::uint32_t(destination)});
}

void CFieldMapModel::RemovePairs(const std::vector<int>& pairRows)
{
    std::vector<int> rows = pairRows;
    // Rows are removed from the bottom up, so that a removal does not shift those still to come.
    // Rows 1, 3, 3 become 3, 1; the duplicate must go, or a second removal at 3 would take the
    // line that moved up.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (const int row : rows)
        RemovePair(row);
}

void CFieldMapModel::RemoveAllPairs()
{
    while (!m_pairs.empty())
        RemovePair(0);
}

void CFieldMapModel::PairByPosition()
{
    RemoveAllPairs();
    // With five sources and three destinations the pairs are 0-0, 1-1 and 2-2, and sources 3 and 4
    // stay in their list. These are array indexes, not rows, as rows move with every pair made.
    const int n = int(std::min(m_sourceFields.size(), m_destinationFields.size()));
    for (int i = 0; i < n; ++i)
        if (SourceRowOf(i) >= 0 && DestinationRowOf(i) >= 0)
            AddPair(i, i);
}

void CFieldMapModel::PairByName()
{
    RemoveAllPairs();
    // The loop runs over a copy, because AddPair erases from m_sources while the names are being
    // matched.
    const std::vector<FieldMapItem> sources = m_sources;
    for (const FieldMapItem& s : sources) {
        const QString& name = m_sourceFields[s.data]->m_strName;
        for (const FieldMapItem& d : m_destinations) {
            if (m_destinationFields[d.data]->m_strName == name) {
                // A second source of the same name gets the next destination of that name, or
                // none, since this one leaves the list here.
                AddPair(int(s.data), int(d.data));
                break;
            }
        }
    }
}

std::vector<std::uint32_t> CFieldMapModel::Pairs() const
{
    std::vector<std::uint32_t> out;
    for (const FieldMapItem& p : m_pairs)
        out.push_back(p.data);
    return out;
}

// ---- the dialog ---------------------------------------------------------------------------------

CFieldMapDlg::CFieldMapDlg(const std::vector<const CColumnInfo*>& sources, const std::vector<const CColumnInfo*>& destinations,
                           std::vector<std::uint32_t>* output, QWidget* parent, bool pairByName)
    : Dialog(IDD, parent), m_model(sources, destinations), m_pOutput(output), m_bPairByName(pairByName)
{
    OnCommand(IDC_MAP, [this] { OnMap(); });
    OnCommand(IDC_REMOVE, [this] { OnRemovePairs(); });
    OnCommand(IDC_REMOVE_ALL, [this] { OnRemoveAllPairs(); });
    OnCommand(IDC_PAIR_BY_POSITION, [this] { OnPairByPosition(); });
    OnCommand(IDC_PAIR_BY_NAME, [this] { OnPairByName(); });
}

// Defined here and not in the header, where WaitCursor is only declared: the unique_ptr needs the
// complete type to delete it.
CFieldMapDlg::~CFieldMapDlg() = default;

CColorListBox* CFieldMapDlg::TakeList(int id)
{
    auto* list = new CColorListBox;
    // The selection mode is read from the template's control before that control is replaced.
    if (const auto* old = Controls().ControlAs<QListWidget>(id))
        list->setSelectionMode(old->selectionMode());
    else
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (!Controls().ReplaceControl(id, list))
        return nullptr;
    connect(list, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(list, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    return list;
}

bool CFieldMapDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    // The output is emptied at the start and filled by OnOK, so a cancelled dialog leaves it
    // empty.
    if (m_pOutput)
        m_pOutput->clear();
    m_pPairs = TakeList(IDC_PAIRS);
    m_pSources = TakeList(IDC_SOURCES);
    m_pDestinations = TakeList(IDC_DESTINATIONS);
    if (m_pSources)
        connect(m_pSources, &QListWidget::itemDoubleClicked, this, [this] { OnMap(); });
    if (m_pDestinations)
        connect(m_pDestinations, &QListWidget::itemDoubleClicked, this, [this] { OnMap(); });
    if (m_pPairs)
        connect(m_pPairs, &QListWidget::itemDoubleClicked, this, [this] { OnRemovePairs(); });
    BeginListUpdate();
    m_model.Start(m_bPairByName);
    EndListUpdate();
    return true;
}

// Lines are added in model order, because the handlers pass selected rows to the model as
// positions in its own lists.
void CFieldMapDlg::FillLists()
{
    auto fill = [](CColorListBox* list, const std::vector<FieldMapItem>& items) {
        if (!list)
            return;
        list->clear();
        for (const FieldMapItem& item : items) {
            auto* line = new QListWidgetItem(item.text, list);
            line->setData(Qt::UserRole, QVariant::fromValue(item.data));
        }
    };
    fill(m_pPairs, m_model.PairItems());
    fill(m_pSources, m_model.SourceItems());
    fill(m_pDestinations, m_model.DestinationItems());
}

void CFieldMapDlg::BeginListUpdate()
{
    // Only the step from 0 to 1 shows the wait cursor and stops painting; nested calls just raise
    // the count.
    if (m_nListUpdates++ > 0)
        return;
    m_pWait = std::make_unique<WaitCursor>();
    for (CColorListBox* list : {m_pPairs, m_pSources, m_pDestinations})
        if (list)
            list->setUpdatesEnabled(false);
}

void CFieldMapDlg::EndListUpdate()
{
    // An end without a begin is ignored, and an inner end only lowers the count. The refill waits
    // until the count is back at zero.
    if (m_nListUpdates == 0 || --m_nListUpdates > 0)
        return;
    FillLists();
    for (CColorListBox* list : {m_pPairs, m_pSources, m_pDestinations})
        if (list) {
            list->setUpdatesEnabled(true);
            list->update();
        }
    // This has to follow the lowering of the count, as UpdateButtons returns early during an
    // update.
    UpdateButtons();
    m_pWait.reset();
}

void CFieldMapDlg::OnMap()
{
    BeginListUpdate();
    m_model.Map(SelectedRows(m_pSources), SelectedRows(m_pDestinations));
    EndListUpdate();
}

void CFieldMapDlg::OnRemovePairs()
{
    BeginListUpdate();
    m_model.RemovePairs(SelectedRows(m_pPairs));
    EndListUpdate();
}

void CFieldMapDlg::OnRemoveAllPairs()
{
    BeginListUpdate();
    m_model.RemoveAllPairs();
    EndListUpdate();
}

void CFieldMapDlg::OnPairByPosition()
{
    BeginListUpdate();
    m_model.PairByPosition();
    EndListUpdate();
}

void CFieldMapDlg::OnPairByName()
{
    BeginListUpdate();
    m_model.PairByName();
    EndListUpdate();
}

void CFieldMapDlg::UpdateButtons()
{
    if (m_nListUpdates > 0)
        return;
    EnableDlgItem(1, m_model.CanConfirm());
    EnableDlgItem(IDC_REMOVE_ALL, m_model.CanConfirm());
    // Mapping is enabled by the current line of both lists, whereas removing depends on the number
    // of selected lines.
    const bool sourceCurrent = m_pSources && m_pSources->currentItem() != nullptr;
    const bool destinationCurrent = m_pDestinations && m_pDestinations->currentItem() != nullptr;
    EnableDlgItem(IDC_MAP, CFieldMapModel::CanMap(sourceCurrent, destinationCurrent));
    EnableDlgItem(IDC_REMOVE, CFieldMapModel::CanRemove(int(SelectedRows(m_pPairs).size())));
}

void CFieldMapDlg::OnOK()
{
    if (m_pOutput)
        *m_pOutput = m_model.Pairs();
    EndDialog(IDOK);
}

void SetFieldMapScript(FieldMapScript script)
{
    Script() = std::move(script);
}

bool RunFieldMapDialog(const std::vector<const CColumnInfo*>& sources, const std::vector<const CColumnInfo*>& destinations,
                       std::vector<std::uint32_t>* output, QWidget* parent, bool pairByName)
{
    // Read before the dialog runs, because the dialog shows and drops a wait cursor of its own.
    const bool waiting = WaitCursor::IsShown();
    bool ok = false;
    if (Script()) {
        CFieldMapModel model(sources, destinations);
        model.Start(pairByName);
        ok = Script()(model);
        // When the script returns false, *output keeps its former contents; the window's path
        // clears it on opening.
        if (ok && output)
            *output = model.Pairs();
    } else {
        CFieldMapDlg dialog(sources, destinations, output, parent, pairByName);
        ok = dialog.DoModal() == IDOK;
    }
    if (waiting)
        WaitCursor::Restore();
    return ok;
}
