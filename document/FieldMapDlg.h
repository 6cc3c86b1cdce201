#pragma once

#include "platform/framework/Dialog.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CColorListBox;
class CColumnInfo;
class QWidget;

namespace platform::framework {
class WaitCursor;
}

// One line of a list of the field mapping: its text (with colour markers) and its data.
struct FieldMapItem {
    QString text;
    std::uint32_t data = 0;  // source and destination lists: the index in the array; pairs: the pair value
};

// The pairing of source fields with destination columns, without a window: three lists in the
// order shown. Every source and every destination index is in exactly one place: its own list
// or one pair line. Own lists keep their items in array order, so an item that a removed pair
// gives back returns to its old place. A pair value is the source index plus the destination
// index shifted left by 16 bits.
class CFieldMapModel {
public:
    CFieldMapModel(const std::vector<const CColumnInfo*>& sources, const std::vector<const CColumnInfo*>& destinations);

    // "&0" and the name padded to 12 characters, a blank, the type name padded to 10.
    static QString FormatFieldItem(const CColumnInfo& column);

    // The start: every field in its list; the system columns paired with the first system
    // column of exactly the same name; with pairByName the rest paired by name as well.
    void Start(bool pairByName);
    // Pairs a source and a destination (indexes into the arrays) and takes them out of their lists.
    void AddPair(int source, int destination);
    // The first selected source row pairs with every selected destination row (rows of the lists
    // as they stand); nothing when no destination row is selected.
    void Map(const std::vector<int>& sourceRows, const std::vector<int>& destinationRows);
    // Takes the pair lines out, their fields back into their lists.
    void RemovePairs(const std::vector<int>& pairRows);
    void RemovePair(int pairRow);
    void RemoveAllPairs();
    // Every pair taken back; then source i with destination i, from 0 up to the shorter array.
    void PairByPosition();
    // Every pair taken back; then each source, in list order, with the first destination of
    // exactly the same name (case counts).
    void PairByName();

    // The pair values in list order.
    std::vector<std::uint32_t> Pairs() const;

    const std::vector<FieldMapItem>& SourceItems() const { return m_sources; }
    const std::vector<FieldMapItem>& DestinationItems() const { return m_destinations; }
    const std::vector<FieldMapItem>& PairItems() const { return m_pairs; }
    int SourceRowOf(int source) const;       // -1 when paired
    int DestinationRowOf(int destination) const;

    // The enable rules of the buttons.
    bool CanConfirm() const { return !m_pairs.empty(); }  // OK and remove all
    static bool CanMap(bool sourceCurrent, bool destinationCurrent) { return sourceCurrent && destinationCurrent; }
    static bool CanRemove(int selectedPairs) { return selectedPairs > 0; }

private:
    static void InsertInOrder(std::vector<FieldMapItem>& list, FieldMapItem item);

    std::vector<const CColumnInfo*> m_sourceFields;
    std::vector<const CColumnInfo*> m_destinationFields;
    std::vector<FieldMapItem> m_sources;
    std::vector<FieldMapItem> m_destinations;
    std::vector<FieldMapItem> m_pairs;
};

// The field mapping dialog (template 155) over the pairing model: the pair list, the source list
// and the destination list, and buttons to pair the selection, remove pairs, remove all, pair by
// position and pair by name.
class CFieldMapDlg : public platform::framework::Dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 155;
    static constexpr int IDC_PAIRS = 1165;
    static constexpr int IDC_SOURCES = 1104;
    static constexpr int IDC_DESTINATIONS = 1027;
    static constexpr int IDC_MAP = 1021;
    static constexpr int IDC_REMOVE = 1022;
    static constexpr int IDC_REMOVE_ALL = 1043;
    static constexpr int IDC_PAIR_BY_POSITION = 1282;
    static constexpr int IDC_PAIR_BY_NAME = 1108;

    CFieldMapDlg(const std::vector<const CColumnInfo*>& sources, const std::vector<const CColumnInfo*>& destinations,
                 std::vector<std::uint32_t>* output, QWidget* parent, bool pairByName);
    ~CFieldMapDlg() override;

    bool OnInitDialog() override;
    void OnOK() override;

    void OnMap();
    void OnRemovePairs();
    void OnRemoveAllPairs();
    void OnPairByPosition();
    void OnPairByName();
    void BeginListUpdate();
    void EndListUpdate();
    void UpdateButtons();

    CFieldMapModel& Model() { return m_model; }
    CColorListBox* PairList() const { return m_pPairs; }
    CColorListBox* SourceList() const { return m_pSources; }
    CColorListBox* DestinationList() const { return m_pDestinations; }

private:
    CColorListBox* TakeList(int id);
    void FillLists();

    CColorListBox* m_pPairs = nullptr;
    CColorListBox* m_pSources = nullptr;
    CColorListBox* m_pDestinations = nullptr;
    CFieldMapModel m_model;
    std::vector<std::uint32_t>* m_pOutput;
    int m_nListUpdates = 0;                                      // nesting of list updates
    std::unique_ptr<platform::framework::WaitCursor> m_pWait;    // shown by the outermost update
    bool m_bPairByName;
};

// Runs the dialog modally; true after OK, with the pair values (source | destination << 16) in
// *output. The wait cursor shows again afterwards when it was up before.
bool RunFieldMapDialog(const std::vector<const CColumnInfo*>& sources, const std::vector<const CColumnInfo*>& destinations,
                       std::vector<std::uint32_t>* output, QWidget* parent, bool pairByName);

// Tests answer the dialog without a window: the script gets the model after its start and
// returns true for OK. An empty script shows the dialog again.
using FieldMapScript = std::function<bool(CFieldMapModel& model)>;
void SetFieldMapScript(FieldMapScript script);
