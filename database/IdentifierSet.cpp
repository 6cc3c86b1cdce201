/*
 * Chooses between a bitmap and a hash set from the highest identifier and the number of values,
 * then answers membership from the chosen form; KeepOnly uses it to narrow a list.
 */
#include "IdentifierSet.h"

#include "RecordIDList.h"

#include <algorithm>

CIdentifierSet::CIdentifierSet(const std::vector<std::int32_t>& ids)
{
    std::int64_t highest = -1;
    bool negative = false;
    for (std::int32_t id : ids) {
        highest = std::max<std::int64_t>(highest, id);
        negative = negative || id < 0;
    }
    // With 1000 values the limit is 69536: a highest identifier of 69536 still gives a bitmap,
    // 69537 a hash set.
    m_bDense = !negative && highest <= 4 * std::int64_t(ids.size()) + 65536;
    if (!m_bDense) {
        m_sparse.insert(ids.begin(), ids.end());
        return;
    }
    // An empty input leaves highest at -1 and so a bitmap of size 0, which holds nothing.
    m_bits.assign(size_t(highest + 1), 0);
    for (std::int32_t id : ids)
        m_bits[size_t(id)] = 1;
}

bool CIdentifierSet::Contains(std::int32_t id) const
{
    if (!m_bDense)
        return m_sparse.count(id) != 0;
    return id >= 0 && size_t(id) < m_bits.size() && m_bits[size_t(id)];
}

void KeepOnly(CRecordIDList& list, const CIdentifierSet& keep)
{
    CRecordIDList kept;
    for (std::int32_t id : list.Values())
        if (keep.Contains(id))
            kept.Add(id);
    list = kept;
}
