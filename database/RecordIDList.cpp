#include "RecordIDList.h"

#include <cstddef>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <list>

namespace {
// The answer of GetAt beyond the end of any list (one per thread).
thread_local std::int32_t g_outOfRange = -1;
}  // namespace

CRecordIDList::~CRecordIDList() = default;

bool CRecordIDList::SetAt(int position, std::int32_t value)
{
    if (position < 0)
        return false;
    try {
        if (std::size_t(position) >= m_values.size())
            m_values.resize(std::size_t(position) + 1, -1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_values[std::size_t(position)] = value;
    return true;
}

void CRecordIDList::Swap(int a, int b)
{
    if (a == b || a < 0 || b < 0 || std::size_t(a) >= m_values.size() || std::size_t(b) >= m_values.size())
        return;
    std::swap(m_values[std::size_t(a)], m_values[std::size_t(b)]);
}

bool CRecordIDList::Add(std::int32_t value)
{
    return InsertAfter(GetCount() - 1, value);
}

bool CRecordIDList::InsertAfter(int position, std::int32_t value)
{
    return InsertBefore(position + 1, value);
}

bool CRecordIDList::InsertBefore(int position, std::int32_t value)
{
    if (position < 0 || std::size_t(position) > m_values.size())
        return false;
    try {
        m_values.insert(m_values.begin() + position, value);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void CRecordIDList::RemoveAt(int position)
{
    if (position < 0 || std::size_t(position) >= m_values.size())
        return;
    m_values.erase(m_values.begin() + position);
}

void CRecordIDList::RemoveAll()
{
    m_values.clear();
}

int CRecordIDList::Find(std::int32_t value) const
{
    for (std::size_t i = 0; i < m_values.size(); ++i)
        if (m_values[i] == value)
            return int(i);
    return -1;
}

void CRecordIDList::Intersect(const CRecordIDList& other)
{
    const std::unordered_set<std::int32_t> keep(other.m_values.begin(), other.m_values.end());
    std::erase_if(m_values, [&](std::int32_t v) { return !keep.contains(v); });
}

void CRecordIDList::Union(const CRecordIDList& other)
{
    std::unordered_set<std::int32_t> present(m_values.begin(), m_values.end());
    for (std::int32_t v : other.m_values)
        if (present.insert(v).second)
            m_values.push_back(v);
}

// An insertion point starts before the head. For each value of `ordered` in turn: a value this
// list holds moves the insertion point to its first place in this list; otherwise a value of
// `reference` is inserted right after the insertion point, which then moves onto it; any other
// value is skipped. The work is done on a linked copy so that each step is constant time.
void CRecordIDList::Merge(const CRecordIDList& reference, const CRecordIDList& ordered)
{
    std::list<std::int32_t> merged(m_values.begin(), m_values.end());
    std::unordered_map<std::int32_t, std::list<std::int32_t>::iterator> first;
    for (auto it = merged.begin(); it != merged.end(); ++it)
        first.emplace(*it, it);  // keeps the first place of a duplicate
    const std::unordered_set<std::int32_t> wanted(reference.m_values.begin(), reference.m_values.end());

    auto point = merged.end();  // end() stands for "before the head"
    for (std::int32_t v : ordered.m_values) {
        if (auto found = first.find(v); found != first.end()) {
            point = found->second;
            continue;
        }
        if (!wanted.contains(v))
            continue;
        auto where = point == merged.end() ? merged.begin() : std::next(point);
        point = merged.insert(where, v);
        first.emplace(v, point);
    }
    m_values.assign(merged.begin(), merged.end());
}

int CRecordIDList::GetCount() const
{
    return int(m_values.size());
}

std::int32_t* CRecordIDList::GetAt(int position)
{
    g_outOfRange = -1;
    if (position < 0 || std::size_t(position) >= m_values.size())
        return &g_outOfRange;
    return &m_values[std::size_t(position)];
}

CRecordIDList& CRecordIDList::Copy(const CRecordIDList& other)
{
    if (this != &other)
        m_values = other.m_values;
    return *this;
}
