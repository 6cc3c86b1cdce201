#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

class CRecordIDList;

// A set of record identifiers for the membership tests of one pass over a list of records (the
// searches narrow lists of a hundred thousand records this way).
//
// Invariants: identifiers are usually dense, so when the highest one is at most a few times the
// number of values the set is a bitmap indexed by identifier (m_bits, m_sparse empty); with
// sparse or negative identifiers, which would make the bitmap huge, a hash set holds them.
class CIdentifierSet {
public:
    explicit CIdentifierSet(const std::vector<std::int32_t>& ids);
    bool Contains(std::int32_t id) const;

private:
    std::vector<std::uint8_t> m_bits;          // 1 at each identifier held (dense form)
    std::unordered_set<std::int32_t> m_sparse; // the identifiers held (sparse form)
    bool m_bDense = true;
};

// Keeps the values of the list that the set holds, in the list's order.
void KeepOnly(CRecordIDList& list, const CIdentifierSet& keep);
