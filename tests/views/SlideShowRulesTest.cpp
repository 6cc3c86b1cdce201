// The slide show's window-free rules: intervals, stepping over the selection, the scale.

#include "views/SlideShowRules.h"

#include <gtest/gtest.h>

#include <set>

// The delay is in seconds and the result in milliseconds. A delay of 0 still leaves 33 ms between
// slides. A movie ignores the delay and uses 500, and a failure takes precedence over both.
TEST(SlideShowRules, Intervals)
{
    EXPECT_EQ(SlideInterval(0, false, false), 33);
    EXPECT_EQ(SlideInterval(4, false, false), 4000);
    EXPECT_EQ(SlideInterval(4, true, false), 500);
    EXPECT_EQ(SlideInterval(0, true, true), 4000);  // a failed slide waits even if it was a movie
}

// StepSlide changes the position only when it returns Shown; at the end, or with nothing to show,
// it stays as it was. A show begins one place outside the list: -1 going forward, the count going
// backward.
TEST(SlideShowRules, StepsOverTheSelectionAndTheEnd)
{
    const std::set<int> two = {3, 7};
    const auto selected = [&](int p) { return two.count(p) > 0; };
    const struct {
        const char* name;
        int from, count;
        bool back, stop, onlySelected;
        SlideStep result;
        int to;
    } cases[] = {
        {"first slide", -1, 10, false, false, false, SlideStep::Shown, 0},
        {"wraps forward", 9, 10, false, false, false, SlideStep::Shown, 0},
        {"stops at the end", 9, 10, false, true, false, SlideStep::AtEnd, 9},
        {"wraps backward", 0, 10, true, false, false, SlideStep::Shown, 9},
        {"last slide", 10, 10, true, false, false, SlideStep::Shown, 9},
        {"selection: first", -1, 10, false, false, true, SlideStep::Shown, 3},
        {"selection: alternates", 3, 10, false, false, true, SlideStep::Shown, 7},
        {"selection: and back", 7, 10, false, false, true, SlideStep::Shown, 3},
        {"selection: backward", 3, 10, true, false, true, SlideStep::Shown, 7},
        {"selection: ends past the last selected", 7, 10, false, true, true, SlideStep::AtEnd, 7},
        {"empty list", -1, 0, false, false, false, SlideStep::None, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int position = c.from;
        // A null filter admits every slide. With the filter, a step passes over unselected slides
        // and may wrap: from 7 it goes through 8, 9 and 0 on to 3.
        EXPECT_EQ(StepSlide(position, c.count, c.back, c.stop, c.onlySelected ? std::function<bool(int)>(selected) : nullptr),
                  c.result);
        EXPECT_EQ(position, c.to);
    }
    int position = 4;
    // A filter that admits nothing must end the search after the list has been tried, not circle
    // for ever.
    EXPECT_EQ(StepSlide(position, 10, false, false, [](int) { return false; }), SlideStep::None);
    EXPECT_EQ(position, 4);
}

// The fit is the smaller of the two side ratios, capped at the last argument: 300 x 150 gives 1024
// / 300, about 3.41, not 768 / 150 = 5.12. The picture is then centred: 200 x 4 = 800 wide leaves
// (1024 - 800) / 2 = 112 on the left.
TEST(SlideShowRules, ScaleAndPlacement)
{
    const QSize screen(1024, 768), small(200, 150);
    EXPECT_DOUBLE_EQ(SlideScale(screen, small, true, false, 4), 4.0);  // the fit would be 5.12
    EXPECT_DOUBLE_EQ(SlideScale(screen, QSize(300, 150), true, false, 4), 1024.0 / 300);
    EXPECT_DOUBLE_EQ(SlideScale(screen, small, false, false, 4), 1.0);
    EXPECT_DOUBLE_EQ(SlideScale(screen, small, true, true, 4), 1.0);   // a stored thumbnail
    EXPECT_DOUBLE_EQ(SlideScale(screen, QSize(4000, 1000), true, false, 4), 1024.0 / 4000);
    EXPECT_EQ(SlideImageRect(screen, small, 4.0), QRect(112, 84, 800, 600));
    EXPECT_EQ(SlideImageRect(screen, small, 1.0), QRect(412, 309, 200, 150));
    // 3 x 1.5 = 4.5 is cut to 4 pixels before centring: (1024 - 4) / 2 = 510.
    EXPECT_EQ(SlideImageRect(screen, QSize(3, 3), 1.5), QRect(510, 382, 4, 4));
}

// How large a picture bigger than the screen needs decoding: its fit, or its fit turned.
TEST(SlideShowRules, DecodeSize)
{
    const QSize screen(1920, 1080);
    EXPECT_EQ(SlideDecodeSize(screen, QSize(4000, 3000)), QSize(1440, 1080));
    // Upright, this would fit at 810 x 1080, too small once turned. The larger size of the two is
    // asked for.
    EXPECT_EQ(SlideDecodeSize(screen, QSize(3000, 4000)), QSize(1080, 1440));   // turned, it is shown 1440 x 1080
    EXPECT_EQ(SlideDecodeSize(screen, QSize(1000, 800)), QSize());             // not larger: read whole
    EXPECT_EQ(SlideDecodeSize(screen, QSize(0, 0)), QSize());
}
