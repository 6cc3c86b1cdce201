#pragma once

#include <cstdint>
#include <vector>

// One range of a CRangeSet: the positions first..last (first <= last) and a value carried with
// them (every caller passes 0).
struct RangeRecord {
    std::int32_t first = 0;
    std::int32_t last = 0;
    std::int32_t value = 0;
};

// A set of positions held as ranges, with one current position.
//
// Invariants: m_ranges is in ascending order of first, every range has first <= last, and no
// two ranges overlap (two may be adjacent: union and removal keep adjacent ranges apart).
// m_nCurrent is -1 or a position; it need not lie in a range. Every operation taking two
// bounds takes them in either order. OnRangeChanged is called for every part that changed.
class CRangeSet {
public:
    // A position among the ranges: 0 past the end, else the index of a range plus one.
    using RangePosition = std::intptr_t;

    CRangeSet() = default;
    CRangeSet(const CRangeSet&) = delete;
    CRangeSet& operator=(const CRangeSet&) = delete;
    virtual ~CRangeSet();

    virtual int Count() const;  // positions covered
    virtual void AddRange(std::int32_t a, std::int32_t b, std::int32_t value = 0);
    virtual void Remove(std::int32_t a, std::int32_t b);
    virtual bool Contains(std::int32_t i) const;
    virtual void RemoveAll(bool notify);
    virtual void ToggleRange(std::int32_t a, std::int32_t b, std::int32_t value = 0);
    virtual void SetCurrent(std::int32_t i);
    virtual void OnRangeChanged(std::int32_t a, std::int32_t b) {}  // a <= b
    virtual bool IsSelected(std::int32_t i) const { return Contains(i); }

    RangePosition GetHeadPosition() const { return m_ranges.empty() ? 0 : 1; }
    // The range at pos, and pos on to the next; false at a null position.
    bool GetNext(RangePosition& pos, std::int32_t& first, std::int32_t& last, std::int32_t& value) const;
    // A new range at its sorted place; nothing when b < a.
    void InsertSorted(std::int32_t a, std::int32_t b, std::int32_t value);
    // Empties this set (reporting each range), then takes the other's ranges and current
    // position without reporting them.
    void Copy(const CRangeSet& other);
    int RangeCount() const { return int(m_ranges.size()); }

    std::vector<RangeRecord> m_ranges;  // ascending, non-overlapping
    std::int32_t m_nCurrent = -1;       // current position; -1 none
};
