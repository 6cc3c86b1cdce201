// The range set: union, difference, symmetric difference, the current position and the parts
// each operation reports.

#include "document/RangeSet.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<int, int>>;

// Keeps each reported part in call order, so that a test can compare what an operation reports as
// well as what it leaves.
class RecordingSet : public CRangeSet {
public:
    void OnRangeChanged(std::int32_t a, std::int32_t b) override { changes.emplace_back(a, b); }
    Pairs Ranges() const
    {
        Pairs out;
        std::int32_t f, l, v;
        // GetNext fills the bounds, moves the position on and returns false at the end. The third
        // value is the one given to InsertSorted and is not compared.
        for (RangePosition pos = GetHeadPosition(); GetNext(pos, f, l, v);)
            out.emplace_back(f, l);
        return out;
    }
    Pairs changes;
};

// One row of the table: the ranges to begin with, the operation, the ranges expected afterwards
// and the parts expected to be reported, in order.
struct Case {
    const char* name;
    Pairs start;
    std::function<void(CRangeSet&)> op;
    Pairs after;
    Pairs reported;
};

// GoogleTest finds this by argument lookup and shows the row's name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RangeSetOps : public ::testing::TestWithParam<Case> {};

TEST_P(RangeSetOps, GiveTheRangesAndReports)
{
    const Case& c = GetParam();
    RecordingSet set;
    for (auto [f, l] : c.start)
        set.InsertSorted(f, l, 0);
    // The reports are not cleared before this call, so the test relies on InsertSorted reporting
    // nothing.
    c.op(set);
    EXPECT_EQ(set.Ranges(), c.after);
    EXPECT_EQ(set.changes, c.reported);
}

// Adding reports only the values that were missing: 1 to 10 over 3-4 and 8-9 reports 1-2, 5-7 and
// 10. The result there stays 1-4 and 5-10, adjacent but not merged. Removing likewise reports only
// what was present, while toggling reports its whole span as one part, gaps included. Bounds may
// come in either order.
const Case kCases[] = {
    {"AddToEmptyReversedBounds", {}, [](CRangeSet& s) { s.AddRange(5, 2); }, {{2, 5}}, {{2, 5}}},
    {"AddCoveredChangesNothing", {{2, 5}}, [](CRangeSet& s) { s.AddRange(3, 4); }, {{2, 5}}, {}},
    {"AddAdjacentAbove", {{2, 5}}, [](CRangeSet& s) { s.AddRange(6, 8); }, {{2, 8}}, {{6, 8}}},
    {"AddBeforeKeepsOrder", {{6, 7}}, [](CRangeSet& s) { s.AddRange(1, 2); }, {{1, 2}, {6, 7}}, {{1, 2}}},
    {"AddOverTwoLeavesAdjacent", {{3, 4}, {8, 9}}, [](CRangeSet& s) { s.AddRange(1, 10); }, {{1, 4}, {5, 10}},
     {{1, 2}, {5, 7}, {10, 10}}},
    {"AddFillingAGapMerges", {{1, 3}, {5, 6}}, [](CRangeSet& s) { s.AddRange(2, 5); }, {{1, 6}}, {{4, 4}}},
    {"AddAdjacentBelow", {{5, 6}}, [](CRangeSet& s) { s.AddRange(3, 4); }, {{3, 6}}, {{3, 4}}},
    {"AddAtTheTopOfTheRange", {{INT_MAX - 1, INT_MAX}}, [](CRangeSet& s) { s.AddRange(INT_MIN, INT_MIN); },
     {{INT_MIN, INT_MIN}, {INT_MAX - 1, INT_MAX}}, {{INT_MIN, INT_MIN}}},
    {"RemoveSplits", {{1, 10}}, [](CRangeSet& s) { s.Remove(6, 4); }, {{1, 3}, {7, 10}}, {{4, 6}}},
    {"RemoveAcrossRanges", {{1, 3}, {5, 7}, {9, 9}}, [](CRangeSet& s) { s.Remove(2, 9); }, {{1, 1}},
     {{2, 3}, {5, 7}, {9, 9}}},
    {"RemoveFromEmpty", {}, [](CRangeSet& s) { s.Remove(1, 5); }, {}, {}},
    {"RemoveOutsideChangesNothing", {{4, 6}}, [](CRangeSet& s) { s.Remove(7, 9); }, {{4, 6}}, {}},
    {"ToggleAcrossAGap", {{1, 3}, {5, 7}}, [](CRangeSet& s) { s.ToggleRange(2, 6); }, {{1, 1}, {4, 4}, {7, 7}},
     {{2, 6}}},
    {"ToggleWholeRangeEmpties", {{1, 5}}, [](CRangeSet& s) { s.ToggleRange(5, 1); }, {}, {{1, 5}}},
    {"ToggleInsideSplits", {{1, 9}}, [](CRangeSet& s) { s.ToggleRange(4, 5); }, {{1, 3}, {6, 9}}, {{4, 5}}},
    {"ToggleAroundARange", {{3, 4}}, [](CRangeSet& s) { s.ToggleRange(1, 10); }, {{1, 2}, {5, 10}}, {{1, 10}}},
    {"ToggleOnEmptyAdds", {}, [](CRangeSet& s) { s.ToggleRange(2, 3); }, {{2, 3}}, {{2, 3}}},
    {"ToggleAdjacentJoins", {{1, 2}}, [](CRangeSet& s) { s.ToggleRange(3, 4); }, {{1, 4}}, {{3, 4}}},
    {"RemoveAllReportsEachRange", {{1, 2}, {5, 5}}, [](CRangeSet& s) { s.RemoveAll(true); }, {}, {{1, 2}, {5, 5}}},
    {"RemoveAllQuietly", {{1, 2}}, [](CRangeSet& s) { s.RemoveAll(false); }, {}, {}},
};

// The row names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Table, RangeSetOps, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(RangeSet, CountContainsAndCurrent)
{
    RecordingSet set;
    set.AddRange(2, 5);
    set.AddRange(9, 9);
    // Values are counted, not ranges: 2 to 5 gives four and 9 gives one.
    EXPECT_EQ(set.Count(), 5);
    EXPECT_TRUE(set.Contains(2));
    EXPECT_TRUE(set.IsSelected(9));
    EXPECT_FALSE(set.Contains(6));
    EXPECT_FALSE(set.Contains(-1));

    set.changes.clear();
    // The current position need not lie in a range; 7 does not. From -1 only the new position is
    // reported. Going from 7 to 3 reports 3 and then 7, and going back to -1 reports only the old
    // 3.
    set.SetCurrent(7);
    set.SetCurrent(3);
    set.SetCurrent(3);  // unchanged: nothing reported
    set.SetCurrent(-1);
    EXPECT_EQ(set.changes, (Pairs{{7, 7}, {3, 3}, {7, 7}, {3, 3}}));
    EXPECT_EQ(set.m_nCurrent, -1);

    // One range covering the whole 32-bit range counts without overflow.
    RecordingSet all;
    all.AddRange(INT_MIN, INT_MAX);
    // The range holds 2^32 values, more than the result can express, so the count stops at
    // INT_MAX.
    EXPECT_EQ(all.Count(), INT_MAX);
}

TEST(RangeSet, CopyTakesRangesAndCurrentReportingOnlyTheRemoval)
{
    RecordingSet from;
    from.AddRange(1, 3);
    from.AddRange(7, 8);
    from.SetCurrent(2);
    RecordingSet to;
    to.AddRange(20, 21);
    // Drops the report of the AddRange above, so that only those of Copy remain.
    to.changes.clear();
    to.Copy(from);
    EXPECT_EQ(to.Ranges(), (Pairs{{1, 3}, {7, 8}}));
    EXPECT_EQ(to.m_nCurrent, 2);
    // The ranges and the current position taken over are not reported, so whoever relies on the
    // reports does not learn of them here.
    EXPECT_EQ(to.changes, (Pairs{{20, 21}}));

    std::int32_t f, l, v;
    CRangeSet::RangePosition pos = 0;
    EXPECT_FALSE(to.GetNext(pos, f, l, v));  // a null position
}

}  // namespace
