/*
 * Keeps positions as sorted ranges and edits them by interval arithmetic. AddRange and ToggleRange
 * shrink a working interval lo..hi as they walk m_ranges upward, and what remains joins a
 * neighbour or goes in through InsertSorted; Remove erases, splits or trims ranges in place.
 * Changes are reported through the virtual OnRangeChanged, which AddRange also calls in the middle
 * of its walk, so an override must not alter the set.
 */
#include "RangeSet.h"

#include <algorithm>
#include <limits>

namespace {

// Bounds arithmetic in 64 bits, so that ranges at the ends of the 32-bit range neither wrap
// nor falsely meet.
using Wide = std::int64_t;

}  // namespace

CRangeSet::~CRangeSet()
{
    // No notification from a destructor: the derived part is gone already.
    m_ranges.clear();
}

int CRangeSet::Count() const
{
    // Summed wide and then capped: the single range -2147483648..2147483647 covers 4294967296
    // positions and is returned as 2147483647.
    Wide n = 0;
    for (const RangeRecord& r : m_ranges)
        n += Wide(r.last) - r.first + 1;
    return int(std::min<Wide>(n, std::numeric_limits<int>::max()));
}

bool CRangeSet::Contains(std::int32_t i) const
{
    for (const RangeRecord& r : m_ranges) {
        // Ascending order ends the search early: with 2..4 and 8..9 held, asking for 6 stops at 8.
        if (r.first > i)
            return false;
        if (i <= r.last)
            return true;
    }
    return false;
}

// Over two ranges pos runs 1, 2, 0, and the call at 0 returns false with the outputs untouched. A
// position is a plain index, so changing the ranges during a walk shifts what it refers to.
bool CRangeSet::GetNext(RangePosition& pos, std::int32_t& first, std::int32_t& last, std::int32_t& value) const
{
    if (pos <= 0 || pos > RangePosition(m_ranges.size()))
        return false;
    const RangeRecord& r = m_ranges[std::size_t(pos - 1)];
    first = r.first;
    last = r.last;
    value = r.value;
    pos = pos < RangePosition(m_ranges.size()) ? pos + 1 : 0;
    return true;
}

// Checks neither overlap nor adjacency and reports nothing: the caller passes a free interval and
// notifies itself.
void CRangeSet::InsertSorted(std::int32_t a, std::int32_t b, std::int32_t value)
{
    if (b < a)
        return;
    auto it = std::find_if(m_ranges.begin(), m_ranges.end(), [b](const RangeRecord& r) { return r.first > b; });
    m_ranges.insert(it, RangeRecord{a, b, value});
}

void CRangeSet::AddRange(std::int32_t a, std::int32_t b, std::int32_t value)
{
    Wide lo = std::min(a, b), hi = std::max(a, b);
    // Parts already covered are taken out of [lo, hi]; ranges inside it grow down to lo.
    for (RangeRecord& r : m_ranges) {
        if (lo > hi)
            break;
        const Wide f = r.first, l = r.last;
        if (f <= lo && hi <= l) {
            r.value = value;
            return;
        }
        if (f <= lo && lo <= l && l < hi) {
            r.value = value;
            lo = l + 1;
        } else if (lo < f && f <= hi && hi <= l) {
            r.value = value;
            hi = f - 1;
        } else if (lo < f && l < hi) {
            r.first = std::int32_t(lo);
            r.value = value;
            OnRangeChanged(std::int32_t(lo), std::int32_t(f - 1));
            lo = l + 1;
        }
    }
    if (lo > hi)
        return;
    // The rest joins a neighbour or becomes a range of its own.
    bool joined = false;
    for (std::size_t i = 0; i < m_ranges.size(); ++i) {
        if (Wide(m_ranges[i].last) + 1 != lo)
            continue;
        m_ranges[i].last = std::int32_t(hi);
        // An exactly filled gap fuses both sides: 1..3 and 7..9 with 4..6 added become 1..9,
        // carrying the left range's value.
        if (i + 1 < m_ranges.size() && Wide(m_ranges[i + 1].first) == hi + 1) {
            m_ranges[i].last = m_ranges[i + 1].last;
            m_ranges.erase(m_ranges.begin() + std::ptrdiff_t(i + 1));
        }
        joined = true;
        break;
    }
    if (!joined) {
        for (RangeRecord& r : m_ranges) {
            if (Wide(r.first) == hi + 1) {
                r.first = std::int32_t(lo);
                joined = true;
                break;
            }
        }
    }
    if (!joined)
        InsertSorted(std::int32_t(lo), std::int32_t(hi), value);
    OnRangeChanged(std::int32_t(lo), std::int32_t(hi));
}

void CRangeSet::Remove(std::int32_t a, std::int32_t b)
{
    const Wide lo = std::min(a, b), hi = std::max(a, b);
    for (std::size_t i = 0; i < m_ranges.size();) {
        RangeRecord& r = m_ranges[i];
        const std::int32_t f = r.first, l = r.last;
        if (lo <= f && l <= hi) {
            m_ranges.erase(m_ranges.begin() + std::ptrdiff_t(i));
            OnRangeChanged(f, l);
            // The next range has moved into index i, so i must not advance.
            continue;
        }
        if (f < lo && hi < l) {
            r.last = std::int32_t(lo - 1);
            // Built before the insertion, which can move the vector's storage and invalidate r. As
            // ranges never overlap, no other one can meet lo..hi and the walk ends here.
            const RangeRecord tail{std::int32_t(hi + 1), l, r.value};
            m_ranges.insert(m_ranges.begin() + std::ptrdiff_t(i + 1), tail);
            OnRangeChanged(std::int32_t(lo), std::int32_t(hi));
            return;
        }
        if (f < lo && lo <= l && l <= hi) {
            r.last = std::int32_t(lo - 1);
            OnRangeChanged(std::int32_t(lo), l);
        } else if (lo <= f && f <= hi && hi < l) {
            r.first = std::int32_t(hi + 1);
            OnRangeChanged(f, std::int32_t(hi));
        }
        ++i;
    }
}

// Each range is erased before its report, so an override already sees its positions as uncovered.
// The current position stays as it is.
void CRangeSet::RemoveAll(bool notify)
{
    while (!m_ranges.empty()) {
        const RangeRecord r = m_ranges.front();
        m_ranges.erase(m_ranges.begin());
        if (notify)
            OnRangeChanged(r.first, r.last);
    }
}

// With 4..6 held, toggling 2..9 turns that range into the gap 2..3 and leaves 7..9 for the second
// pass, giving 2..3 and 7..9.
void CRangeSet::ToggleRange(std::int32_t a, std::int32_t b, std::int32_t value)
{
    const std::int32_t a0 = std::min(a, b), b0 = std::max(a, b);
    Wide lo = a0, hi = b0;
    // Covered parts of [lo, hi] are taken out of their ranges, gaps between them are taken in.
    for (std::size_t i = 0; i < m_ranges.size() && lo <= hi;) {
        RangeRecord& r = m_ranges[i];
        const Wide f = r.first, l = r.last;
        if (f <= lo && hi <= l) {
            if (hi + 1 <= l)
                m_ranges.insert(m_ranges.begin() + std::ptrdiff_t(i + 1), RangeRecord{std::int32_t(hi + 1), std::int32_t(l), value});
            RangeRecord& same = m_ranges[i];  // the insertion may have moved it
            same.first = std::int32_t(f);
            same.last = std::int32_t(lo - 1);
            lo = hi + 1;
        } else if (f < lo && lo <= l && l < hi) {
            r.last = std::int32_t(lo - 1);
            lo = l + 1;
        } else if (lo < f && f <= hi && hi < l) {
            r.first = std::int32_t(hi + 1);
            hi = f - 1;
        } else if (lo <= f && l <= hi) {
            // The record is reused for the gap below it. When lo equals f there is no gap, last
            // falls below first, and the check at the end of the loop erases it.
            r.first = std::int32_t(lo);
            r.last = std::int32_t(f - 1);
            lo = l + 1;
        }
        // A range left with first above last is gone.
        if (m_ranges[i].first > m_ranges[i].last)
            m_ranges.erase(m_ranges.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
    if (lo <= hi) {
        for (std::size_t i = 0; i < m_ranges.size() && lo <= hi; ++i) {
            RangeRecord& r = m_ranges[i];
            if (Wide(r.last) + 1 == lo) {
                r.last = std::int32_t(hi);
                lo = hi + 1;
            } else if (Wide(r.first) == hi + 1) {
                r.first = std::int32_t(lo);
                hi = lo - 1;
            }
            // Ranges that have come to touch are fused, including a reused record that now begins
            // right after its predecessor.
            if (i + 1 < m_ranges.size() && Wide(m_ranges[i + 1].first) == Wide(r.last) + 1) {
                r.last = m_ranges[i + 1].last;
                m_ranges.erase(m_ranges.begin() + std::ptrdiff_t(i + 1));
            }
        }
        if (lo <= hi)
            InsertSorted(std::int32_t(lo), std::int32_t(hi), value);
    }
    // Every position between the bounds has flipped, so one report covers them; a0 and b0 are
    // needed because lo and hi have moved.
    OnRangeChanged(a0, b0);
}

// The new value is stored before either report, so an override sees the final state. Going from 3
// to 7 reports 7, then 3.
void CRangeSet::SetCurrent(std::int32_t i)
{
    if (i == m_nCurrent)
        return;
    const std::int32_t old = m_nCurrent;
    m_nCurrent = i;
    if (i != -1)
        OnRangeChanged(i, i);
    if (old != -1)
        OnRangeChanged(old, old);
}

void CRangeSet::Copy(const CRangeSet& other)
{
    // Copying from itself would empty the source before it is read.
    if (&other == this)
        return;
    RemoveAll(true);
    m_ranges = other.m_ranges;
    m_nCurrent = other.m_nCurrent;
}
