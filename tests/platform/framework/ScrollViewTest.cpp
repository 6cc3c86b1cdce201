// The scroll view: bars only when the document does not fit, positions kept in range, painting
// in document coordinates, and a frame fitted to the document but never beyond its area.

#include "platform/framework/ChildFrame.h"
#include "platform/framework/ScrollView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMdiArea>
#include <QPainter>

using platform::framework::ChildFrame;
using platform::framework::ScrollView;

namespace {

// Paints the document point (x, y) in colour (x, y, 0), and records the clip boxes.
class Gradient : public ScrollView {
public:
    void OnDraw(QPainter& painter) override
    {
        clips.push_back(GetClipBox());
        const QRect r = GetClipBox();
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                painter.setPen(QColor(x % 256, y % 256, 0));
                painter.drawPoint(x, y);
            }
    }
    std::vector<QRect> clips;
};

TEST(ScrollViewTest, BarsPositionsAndPaintingFollowTheDocumentSize)
{
    Gradient view;
    view.resize(200, 100);
    view.SetScrollSizes(QSize(150, 80));
    EXPECT_EQ(view.GetClientRect(), QRect(0, 0, 200, 100));   // fits: no bars
    view.ScrollToPosition(QPoint(30, 30));
    EXPECT_EQ(view.GetScrollPosition(), QPoint(0, 0));

    // Wider only, but the horizontal bar leaves less than 95 pixels: both bars show.
    view.SetScrollSizes(QSize(400, 95));
    const QRect client = view.GetClientRect();
    EXPECT_LT(client.width(), 200);
    EXPECT_LT(client.height(), 95);
    view.ScrollToPosition(QPoint(1000, -5));
    EXPECT_EQ(view.GetScrollPosition().x(), 400 - client.width());
    EXPECT_GE(view.GetScrollPosition().y(), 0);

    // A paint shows the document from the scroll position on.
    view.ScrollToPosition(QPoint(50, 0));
    const QImage shot = view.grab(QRect(0, 0, 10, 10)).toImage();
    EXPECT_EQ(shot.pixelColor(3, 4), QColor(53, 4, 0));
    ASSERT_FALSE(view.clips.empty());
    EXPECT_EQ(view.clips.back().topLeft(), QPoint(50, 0));

    // A smaller document pulls the position back in.
    view.SetScrollSizes(QSize(210, 50));
    EXPECT_LE(view.GetScrollPosition().x(), 210 - view.GetClientRect().width());
}

TEST(ScrollViewTest, FrameIsFittedToTheDocumentWithinItsArea)
{
    QMdiArea area;
    area.resize(600, 400);
    area.show();
    auto* frame = new ChildFrame;
    auto* view = new Gradient;
    frame->setWidget(view);
    area.addSubWindow(frame);
    frame->show();
    view->SetScrollSizes(QSize(300, 200));
    view->ResizeParentToFit();
    EXPECT_EQ(view->GetClientRect().size(), QSize(300, 200));
    view->SetScrollSizes(QSize(5000, 5000));
    view->ResizeParentToFit();
    EXPECT_LE(frame->width(), area.viewport()->width());
    EXPECT_LE(frame->height(), area.viewport()->height());
}

}  // namespace
