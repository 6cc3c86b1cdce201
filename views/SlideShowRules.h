#pragma once

#include <QRect>
#include <QSize>

#include <functional>

// The parts of the slide show that need no window: how long a slide stays, which record comes
// next, and how large an image is drawn.

// The slide timer's interval in milliseconds: "SlideShowDelay" seconds (33 ms for 0), 500 ms
// while a movie plays (to see it end), 4000 ms for a slide that failed (before the movie rule).
int SlideInterval(int delaySeconds, bool movie, bool failed);

// Where a step of the show lands.
enum class SlideStep {
    Shown,    // `position` is the slide to show
    None,     // a whole round found no selected position: nothing to show, position kept
    AtEnd,    // stopping at the end: past the last slide, position kept
};

// Steps `position` forward (backward with `back`) over a list of `count` records, wrapping
// round, to the next position `shown` accepts (every position when it is empty). With
// `stopAtEnd`, passing the last position forward ends there instead of wrapping.
SlideStep StepSlide(int& position, int count, bool back, bool stopAtEnd,
                    const std::function<bool(int)>& shown);

// The scale of an image on the screen: 1 when fitting is off ("SlideShowSmall") or the image is
// a stored thumbnail; otherwise the fit into the client area, at most `maxScale`.
double SlideScale(QSize client, QSize image, bool fit, bool thumbnail, int maxScale);
// The image's rectangle at that scale (sides truncated), centred in the client area.
QRect SlideImageRect(QSize client, QSize image, double scale);

// The smallest decode of a `image`-sized picture that still fills its fitted rectangle in the
// client area at either quarter-turn orientation; empty when the picture is not larger than
// that (it is then read whole).
QSize SlideDecodeSize(QSize client, QSize image);
