// The document's selection: clamping of the current position, the hints it sends, and its
// count outside a thumbnail or grid window.

#include "DocumentTestSupport.h"
#include "ThumbTestSupport.h"

#include "document/RangeHint.h"

#include <utility>
#include <vector>

using namespace kes::test;

namespace {

// Records the selection hints its document sends.
class HintView : public platform::framework::View {
public:
    void OnUpdate(platform::framework::View*, platform::framework::LPARAM, platform::framework::Object* pHint) override
    {
        if (const auto* h = dynamic_cast<const CRangeHint*>(pHint); h && h->kind == HINT_SELECTION_CHANGED)
            hints.emplace_back(h->first, h->last);
    }
    std::vector<std::pair<int, int>> hints;
};

class DocSelectionTest : public DocumentTest {};

TEST_F(DocSelectionTest, CurrentIsClampedAndEveryChangeIsAHint)
{
    CKesDoc* doc = Open(CreateCollection(Engine::SQLite));
    ASSERT_TRUE(doc);
    ASSERT_TRUE(AddThumbRecords(doc, 10, [](int) { return QSize(); }));
    HintView view;
    doc->AddView(&view);

    doc->m_selection.SetCurrent(7);
    view.hints.clear();
    doc->m_selection.SetCurrent(3);
    EXPECT_EQ(view.hints, (std::vector<std::pair<int, int>>{{3, 3}, {7, 7}}));
    doc->m_selection.SetCurrent(12);
    EXPECT_EQ(doc->m_selection.m_nCurrent, 9);
    doc->m_selection.SetCurrent(-5);
    EXPECT_EQ(doc->m_selection.m_nCurrent, -1);

    view.hints.clear();
    doc->m_selection.AddRange(4, 2);
    doc->m_selection.ToggleRange(3, 3);
    doc->m_selection.RemoveAll(true);
    EXPECT_EQ(view.hints, (std::vector<std::pair<int, int>>{{2, 4}, {3, 3}, {2, 2}, {4, 4}}));

    // No thumbnail or grid window is active: the selection counts as empty, its ranges stay.
    doc->m_selection.AddRange(0, 5);
    EXPECT_EQ(doc->m_selection.Count(), 0);
    EXPECT_TRUE(doc->m_selection.IsSelected(5));
    EXPECT_EQ(doc->m_selection.CRangeSet::Count(), 6);
    doc->RemoveView(&view);
}

TEST(DocSelection, WithoutOwnerNothingIsReportedAndTheListIsEmpty)
{
    CDocSelection selection;
    selection.SetCurrent(4);  // no list: clamped to -1
    EXPECT_EQ(selection.m_nCurrent, -1);
    selection.AddRange(1, 2);
    EXPECT_TRUE(selection.Contains(2));
}

}  // namespace
