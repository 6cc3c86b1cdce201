// The column header bar: width limits, layout against the view's right edge, hit zones,
// dragging an edge, the tracker, the field chooser with its swap; and the grid's header over a
// collection.

#include "tests/document/DocumentTestSupport.h"
#include "tests/document/ThumbTestSupport.h"

#include "app/KesApp.h"
#include "views/GridFieldCombo.h"
#include "views/GridHeaderBar.h"
#include "views/HeaderBar.h"
#include "views/ThumbFrame.h"
#include "views/ThumbView.h"

#include "platform/framework/DocTemplate.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include <utility>

using namespace kes::test;

namespace {

// Fields "F0", "F1", ...; every notification recorded.
class TestHeader : public CHeaderBar {
public:
    using CHeaderBar::CHeaderBar;
    void OnColumnsChanged(int first, int last) override { changes.emplace_back(first, last); }
    void OnSortRequest(int column) override { sorts.push_back(column); }
    QString GetFieldLabel(int field) const override { return QStringLiteral("F%1").arg(field); }
    int FindField(const QString& label) const override { return label.startsWith(QLatin1Char('F')) ? label.mid(1).toInt() : -1; }
    void GetFieldLabels(QStringList& labels) const override
    {
        labels.clear();
        for (int i = 1; i < 10; ++i)
            labels << GetFieldLabel(i);
    }

    std::vector<std::pair<int, int>> changes;
    std::vector<int> sorts;
};

struct Edges {
    int left, right;
    bool operator==(const Edges&) const = default;
};

class HeaderBarTest : public ::testing::Test {
protected:
    // A header in a parent `parentWidth` wide, its top 10 pixels down (inside the parent's
    // rectangle shrunk by 8, where the resize cursor shows).
    TestHeader& Make(int parentWidth, const std::vector<int>& widths, bool layout = true)
    {
        m_parent = std::make_unique<QWidget>();
        m_parent->resize(parentWidth, 100);
        m_header = new TestHeader(m_parent.get());
        m_header->setGeometry(0, 10, 10, 20);
        for (int i = 0; i < int(widths.size()); ++i)
            EXPECT_TRUE(m_header->SetColumn(i, i + 1, QIcon(), widths[std::size_t(i)]));
        if (layout)
            m_header->LayoutColumns(false);
        m_header->changes.clear();
        return *m_header;
    }
    std::vector<Edges> EdgesOf() const
    {
        std::vector<Edges> edges;
        for (int i = 0; i < m_header->GetColumnCount(); ++i)
            edges.push_back({m_header->GetColumn(i).left, m_header->GetColumn(i).right});
        return edges;
    }
    std::vector<int> Widths() const
    {
        std::vector<int> widths;
        for (int i = 0; i < m_header->GetColumnCount(); ++i)
            widths.push_back(m_header->GetColumn(i).width);
        return widths;
    }

    std::unique_ptr<QWidget> m_parent;
    TestHeader* m_header = nullptr;
};

TEST_F(HeaderBarTest, SetColumnLimitsTheWidth)
{
    const struct {
        int parentWidth;
        std::vector<int> widths;  // set in order; the last is checked
        int expected;
    } cases[] = {
        {500, {0}, 120},                       // no width: the default
        {500, {-5}, 120},
        {500, {1000}, 516},                    // at most the view's width + 16
        {40000, {30000, 1000}, 600},           // the total stays within 30,600
        {40000, {30600, 500}, 1},              // nothing left: a sliver, never 0 or less
        {40000, {20000, 20000}, 10600},
        {40000, {30000, 600, 600, 600}, 1},
    };
    for (const auto& c : cases) {
        Make(c.parentWidth, c.widths, false);
        EXPECT_EQ(m_header->GetColumn(int(c.widths.size()) - 1).width, c.expected) << c.widths.back();
        for (int w : Widths())
            EXPECT_GT(w, 0);
    }
    // Setting an existing column counts the others only.
    Make(40000, {20000, 10600}, false);
    ASSERT_TRUE(m_header->SetColumn(0, 5, QIcon(), 25000));
    EXPECT_EQ(m_header->GetColumn(0).width, 20000);
    EXPECT_EQ(m_header->GetColumn(0).field, 5);
    EXPECT_EQ(m_header->GetColumnCount(), 2);

    // The reported total never passes 32,600, even with a last column stretched wider.
    Make(40000, {100});
    EXPECT_EQ(EdgesOf(), std::vector<Edges>({{0, 40000}}));
    EXPECT_EQ(m_header->GetColumnsWidth(0), 32600);
    EXPECT_EQ(m_header->width(), 32600);
}

TEST_F(HeaderBarTest, LayoutStretchesToTheRightEdge)
{
    const struct {
        int parentWidth, headerX;
        std::vector<int> widths;
        std::vector<Edges> edges;
    } cases[] = {
        {500, 0, {100, 100, 100}, {{0, 100}, {100, 200}, {200, 500}}},   // the last one reaches R
        {500, 0, {100, 350, 100}, {{0, 100}, {100, 500}, {500, 600}}},   // within 64 of R: to R
        {500, 0, {100, 300, 100}, {{0, 100}, {100, 400}, {400, 500}}},
        {500, 0, {450, 100}, {{0, 500}, {500, 600}}},                     // the first reaches R
        {500, -100, {300, 200, 200}, {{0, 300}, {300, 500}, {500, 600}}}, // scrolled: R is 600
    };
    for (const auto& c : cases) {
        Make(c.parentWidth, c.widths, false);
        m_header->move(c.headerX, 10);
        m_header->LayoutColumns(true);
        EXPECT_EQ(EdgesOf(), c.edges) << c.widths.size() << " columns, first " << c.widths[0];
        EXPECT_EQ(Widths(), c.widths);  // the widths the user chose stay
    }

    // Notifications: each column whose edges moved, then the last first column.
    Make(500, {100, 100, 100});
    ASSERT_TRUE(m_header->SetColumn(0, 1, QIcon(), 150));
    m_header->LayoutColumns(true);
    EXPECT_EQ(m_header->changes, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}}));
    EXPECT_EQ(m_header->width(), 500);
}

TEST_F(HeaderBarTest, TheLastFirstColumnLeavesEightColumnsOrAFullView)
{
    const struct {
        std::vector<int> widths;
        int lastFirst, visible;
    } cases[] = {
        {std::vector<int>(10, 100), 5, 5},   // from column 5 the rest just fills the view
        {std::vector<int>(10, 40), 2, 10},   // all fit: still 8 columns from the first shown
        {std::vector<int>(4, 200), 1, 3},    // the third reaches R; the fourth lies beyond
        {{100, 100}, 0, 2},
    };
    for (const auto& c : cases) {
        Make(500, c.widths);
        EXPECT_EQ(m_header->GetLastFirstColumn(), c.lastFirst) << c.widths.size() << " x " << c.widths[0];
        EXPECT_EQ(m_header->GetVisibleColumnCount(), c.visible) << c.widths.size() << " x " << c.widths[0];
    }
    Make(500, std::vector<int>(10, 100));
    ASSERT_TRUE(m_header->SetColumn(9, 10, QIcon(), 400));
    m_header->LayoutColumns(true);
    EXPECT_EQ(m_header->GetLastFirstColumn(), 8);
    EXPECT_EQ(m_header->changes.back(), std::make_pair(-1, -1));
}

TEST_F(HeaderBarTest, EdgeZonesAndColumns)
{
    Make(500, {100, 100, 100});  // R = 500
    const std::pair<int, int> edges[] = {
        {95, -1}, {96, 0}, {104, 0}, {105, -1}, {196, 1}, {204, 1},
        {491, -1}, {492, 2}, {500, 2}, {2499, 2}, {2500, -1},  // the column reaching R: R - 8 to R + 1999
    };
    for (const auto& [x, column] : edges)
        EXPECT_EQ(m_header->HitEdge(x), column) << x;
    const std::pair<int, int> columns[] = {{0, 0}, {50, 0}, {100, 0}, {101, 1}, {499, 2}, {500, 2}, {501, -1}, {-1, -1}};
    for (const auto& [x, column] : columns)
        EXPECT_EQ(m_header->ColumnAt(x), column) << x;

    // A column that is not the last but reaches the edge takes the wide zone first.
    Make(500, {100, 380, 100});
    EXPECT_EQ(m_header->HitEdge(495), 1);
    EXPECT_EQ(m_header->HitEdge(100), 0);
}

TEST_F(HeaderBarTest, DraggingAnEdgeResizesWithinTheMinimum)
{
    Make(500, {100, 100, 100});
    m_parent->show();
    QTest::mousePress(m_header, Qt::LeftButton, {}, QPoint(100, 5));
    ASSERT_EQ(m_header->ResizeColumn(), 0);
    EXPECT_EQ(m_header->TrackerX(), 100);
    QMouseEvent move(QEvent::MouseMove, QPointF(150, 5), m_header->mapToGlobal(QPointF(150, 5)), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(m_header, &move);
    EXPECT_EQ(m_header->TrackerX(), 150);
    // A move that would leave the column 64 pixels or narrower is ignored.
    QMouseEvent narrow(QEvent::MouseMove, QPointF(64, 5), m_header->mapToGlobal(QPointF(64, 5)), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(m_header, &narrow);
    EXPECT_EQ(m_header->TrackerX(), 150);
    QMouseEvent wider(QEvent::MouseMove, QPointF(170, 5), m_header->mapToGlobal(QPointF(170, 5)), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(m_header, &wider);
    EXPECT_EQ(m_header->TrackerX(), 170);
    QTest::mouseRelease(m_header, Qt::LeftButton, {}, QPoint(170, 5));
    EXPECT_EQ(m_header->ResizeColumn(), -1);
    EXPECT_FALSE(m_header->TrackerX());
    EXPECT_EQ(Widths(), std::vector<int>({170, 100, 100}));
    EXPECT_EQ(EdgesOf(), std::vector<Edges>({{0, 170}, {170, 270}, {270, 500}}));
    EXPECT_EQ(m_header->changes.back(), std::make_pair(0, 2));

    // The next-to-last column: the last one gives up what it gains.
    QTest::mousePress(m_header, Qt::LeftButton, {}, QPoint(270, 5));
    ASSERT_EQ(m_header->ResizeColumn(), 1);
    QMouseEvent more(QEvent::MouseMove, QPointF(300, 5), m_header->mapToGlobal(QPointF(300, 5)), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(m_header, &more);
    QTest::mouseRelease(m_header, Qt::LeftButton, {}, QPoint(300, 5));
    EXPECT_EQ(Widths(), std::vector<int>({170, 130, 70}));

    // A right double click resets a width.
    m_header->changes.clear();
    QTest::mouseDClick(m_header, Qt::RightButton, {}, QPoint(50, 5));
    EXPECT_EQ(Widths(), std::vector<int>({120, 130, 70}));
    EXPECT_EQ(m_header->changes.back(), std::make_pair(0, 2));

    // Too close to the parent's top edge for the resize cursor: no drag; the press is one on
    // the column's chooser zone.
    m_header->move(0, 0);
    QTest::mousePress(m_header, Qt::LeftButton, {}, QPoint(120, 3));
    EXPECT_EQ(m_header->ResizeColumn(), -1);
    EXPECT_TRUE(m_header->Chooser());
}

TEST_F(HeaderBarTest, TheTrackerInvertsAndDrawingItTwiceRestores)
{
    Make(500, {100, 100, 100});
    m_header->resize(500, 20);
    const QImage before = m_header->grab().toImage();
    m_header->DrawTracker(150);
    const QImage shown = m_header->grab().toImage();
    EXPECT_NE(shown.pixel(149, 10), before.pixel(149, 10));
    EXPECT_EQ(shown.pixel(160, 10), before.pixel(160, 10));
    m_header->DrawTracker(150);
    EXPECT_EQ(m_header->grab().toImage(), before);
}

TEST_F(HeaderBarTest, SortAndChooserZonesAndTheSwap)
{
    Make(500, {100, 100, 100});
    ASSERT_TRUE(m_header->SetColumn(1, 2, QIcon(QPixmap(16, 16)), 100));
    m_parent->show();
    QTest::mouseClick(m_header, Qt::LeftButton, {}, QPoint(110, 5));  // the sort mark of column 1
    EXPECT_EQ(m_header->sorts, std::vector<int>({1}));
    QTest::mouseClick(m_header, Qt::LeftButton, {}, QPoint(10, 5));   // column 0 has no sort mark
    EXPECT_EQ(m_header->sorts.size(), 1u);
    EXPECT_FALSE(m_header->Chooser());

    // The last 16 pixels open the chooser on the column's current field.
    QTest::mouseClick(m_header, Qt::LeftButton, {}, QPoint(90, 5));
    CGridFieldCombo* chooser = m_header->Chooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->Column(), 0);
    EXPECT_EQ(chooser->count(), 9);
    EXPECT_EQ(chooser->currentText(), QStringLiteral("F1"));
    // Choosing the field column 2 shows swaps the two columns' fields.
    m_header->changes.clear();
    emit chooser->activated(chooser->findText(QStringLiteral("F3")));
    EXPECT_EQ(m_header->GetColumn(0).field, 3);
    EXPECT_EQ(m_header->GetColumn(2).field, 1);
    EXPECT_EQ(m_header->GetColumn(1).field, 2);
    EXPECT_EQ(m_header->changes, (std::vector<std::pair<int, int>>{{0, 0}, {2, 2}}));
    EXPECT_FALSE(chooser->isVisible());

    // Cancelling the list: hidden, and everything is told to look again.
    ASSERT_TRUE(m_header->OpenChooser(1));
    chooser = m_header->Chooser();
    m_header->changes.clear();
    chooser->hidePopup();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_header->changes, (std::vector<std::pair<int, int>>{{-1, -1}}));
    EXPECT_FALSE(chooser->isVisible());
    EXPECT_EQ(m_header->GetColumn(1).field, 2);
}

class GridHeaderBarTest : public DocumentTest {};

TEST_F(GridHeaderBarTest, LabelsAndFieldsComeFromTheFramesDocument)
{
    CKesDoc* doc = Open(CreateCollection(Engine::SQLite));
    ASSERT_TRUE(doc && AddThumbRecords(doc, 1, [](int) { return QSize(10, 10); }));
    platform::framework::DocTemplate thumbs(
        13, [] { return new CKesDoc; }, [] { return new CThumbFrame; }, [] { return new CThumbView; });
    auto* frame = thumbs.CreateNewFrame(doc);
    ASSERT_TRUE(frame);
    thumbs.InitialUpdateFrame(frame, doc, true);
    CKesSet& set = doc->m_mainSet;
    ASSERT_GT(set.GetColumnCount(), 3);
    set.Column(2)->m_bHidden = true;

    CGridHeaderBar outside;  // in no frame: no document
    EXPECT_FALSE(outside.GetActiveDocument());
    EXPECT_EQ(outside.FindField(set.Column(1)->m_strLabel), -1);

    auto* header = new CGridHeaderBar(frame->GetActiveView());
    EXPECT_EQ(header->GetActiveDocument(), doc);
    EXPECT_EQ(header->GetFieldLabel(1), set.Column(1)->m_strLabel);
    EXPECT_EQ(header->GetFieldLabel(set.GetColumnCount()), QString());
    EXPECT_EQ(header->FindField(set.Column(3)->m_strLabel), 3);
    QStringList labels;
    header->GetFieldLabels(labels);
    EXPECT_EQ(labels.value(0), set.Column(1)->m_strLabel);  // from field 1 on
    EXPECT_FALSE(labels.contains(set.Column(2)->m_strLabel));  // not the hidden field
    EXPECT_TRUE(labels.contains(set.Column(3)->m_strLabel));

    std::vector<std::pair<int, int>> changes;
    std::vector<int> sorts;
    header->m_onColumnsChanged = [&](int a, int b) { changes.emplace_back(a, b); };
    header->m_onSortRequest = [&](int c) { sorts.push_back(c); };
    header->OnColumnsChanged(0, 2);
    header->OnSortRequest(1);
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{0, 2}}));
    EXPECT_EQ(sorts, std::vector<int>({1}));
}

}  // namespace
