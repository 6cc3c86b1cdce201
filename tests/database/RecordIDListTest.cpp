/*
 * Runs the list of record identifiers through a table of cases: a list is built by adding values
 * in order, changed by one operation and compared by content and count. A second test covers
 * reads, above all those past the end, which answer -1 through a pointer the caller may even write
 * to.
 */
#include "database/RecordIDList.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

CRecordIDList Make(const std::vector<std::int32_t>& values)
{
    CRecordIDList list;
    for (std::int32_t v : values)
        list.Add(v);
    return list;
}

using Values = std::vector<std::int32_t>;

}  // namespace

TEST(RecordIDList, PositionalOperations)
{
    // Merge takes the values to add first and the order to follow second. With {2, 4}, adding {1,
    // 3} under the order 4, 1, 2, 3 puts 3 behind 2 and 1 behind 4, which gives {2, 3, 4, 1}. A
    // value the order lacks is not added, as 1 is not under the order 2, 3.
    const struct {
        const char* name;
        Values start;
        std::function<void(CRecordIDList&)> op;
        Values result;
    } cases[] = {
        {"SetAt grows with -1", {}, [](CRecordIDList& l) { l.SetAt(5, 42); }, {-1, -1, -1, -1, -1, 42}},
        {"SetAt replaces", {1, 2}, [](CRecordIDList& l) { l.SetAt(1, 9); }, {1, 9}},
        {"InsertAfter -1 is the head", {1, 2}, [](CRecordIDList& l) { l.InsertAfter(-1, 7); }, {7, 1, 2}},
        {"InsertAfter the last appends", {1, 2}, [](CRecordIDList& l) { l.InsertAfter(1, 7); }, {1, 2, 7}},
        {"InsertBefore the count appends", {1, 2}, [](CRecordIDList& l) { l.InsertBefore(2, 7); }, {1, 2, 7}},
        {"InsertBefore beyond refuses", {1}, [](CRecordIDList& l) { EXPECT_FALSE(l.InsertBefore(3, 7)); }, {1}},
        {"RemoveAt the head", {1, 2, 3}, [](CRecordIDList& l) { l.RemoveAt(0); }, {2, 3}},
        {"RemoveAt outside does nothing", {1}, [](CRecordIDList& l) { l.RemoveAt(4); l.RemoveAt(-1); }, {1}},
        {"Swap", {1, 2, 3}, [](CRecordIDList& l) { l.Swap(2, 0); }, {3, 2, 1}},
        {"Intersect keeps this order", {5, 1, 4, 1}, [](CRecordIDList& l) { l.Intersect(Make({1, 4, 9})); }, {1, 4, 1}},
        {"Intersect with empty empties", {1, 2}, [](CRecordIDList& l) { l.Intersect(Make({})); }, {}},
        {"Union appends the new ones", {3, 1}, [](CRecordIDList& l) { l.Union(Make({1, 2, 2, 5})); }, {3, 1, 2, 5}},
        {"Union with empty changes nothing", {3, 1}, [](CRecordIDList& l) { l.Union(Make({})); }, {3, 1}},
        {"Merge interleaves", {2, 4}, [](CRecordIDList& l) { l.Merge(Make({1, 2, 3, 4}), Make({1, 2, 3, 4})); }, {1, 2, 3, 4}},
        {"Merge into empty", {}, [](CRecordIDList& l) { l.Merge(Make({1, 2, 3, 4}), Make({1, 2, 3, 4})); }, {1, 2, 3, 4}},
        {"Merge adds only ordered values", {2}, [](CRecordIDList& l) { l.Merge(Make({1, 2, 3}), Make({2, 3})); }, {2, 3}},
        {"Merge follows this list's places", {2, 4}, [](CRecordIDList& l) { l.Merge(Make({1, 3}), Make({4, 1, 2, 3})); }, {2, 3, 4, 1}},
        {"Copy", {9}, [](CRecordIDList& l) { l.Copy(Make({1, 2})); }, {1, 2}},
    };
    for (const auto& c : cases) {
        CRecordIDList list = Make(c.start);
        c.op(list);
        EXPECT_EQ(list.Values(), c.result) << c.name;
        EXPECT_EQ(list.GetCount(), int(c.result.size())) << c.name;
    }
}

TEST(RecordIDList, ReadingBeyondTheEndAlwaysGivesMinusOne)
{
    CRecordIDList list = Make({4, 8, 4});
    EXPECT_EQ(*list.GetAt(1), 8);
    // The value 4 stands at 0 and at 2; the first place is the answer.
    EXPECT_EQ(list.Find(4), 0);
    EXPECT_EQ(list.Find(5), -1);
    // Whatever a caller writes through this pointer must not show in later answers: 7 is stored,
    // yet the next read past the end gives -1 again. Inside the list the pointer leads to the
    // element itself, so writing 5 at position 2 turns {4, 8, 4} into {4, 8, 5}.
    std::int32_t* beyond = list.GetAt(3);
    EXPECT_EQ(*beyond, -1);
    *beyond = 7;  // a caller writing through the answer
    EXPECT_EQ(*list.GetAt(3), -1);
    EXPECT_EQ(*CRecordIDList().GetAt(0), -1);
    EXPECT_EQ(list.GetCount(), 3);
    *list.GetAt(2) = 5;
    EXPECT_EQ(list.Values(), (Values{4, 8, 5}));
}
