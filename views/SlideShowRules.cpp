/*
 * Holds the slide show's arithmetic, apart from any window: how long a slide stays, which position
 * comes next, and how large and where an image is decoded or drawn.
 */
#include "SlideShowRules.h"

#include <algorithm>
#include <cmath>

int SlideInterval(int delaySeconds, bool movie, bool failed)
{
    if (failed)
        return 4000;
    if (movie)
        return 500;
    return delaySeconds <= 0 ? 33 : delaySeconds * 1000;
}

// Moves `position` only when it returns Shown, so after None or AtEnd the caller stays on its
// slide. An empty `shown` lets every position through.
SlideStep StepSlide(int& position, int count, bool back, bool stopAtEnd,
                    const std::function<bool(int)>& shown)
{
    if (count <= 0)
        return SlideStep::None;
    const int start = position;
    int at = position;
    // One round over every position, plus the one to come back to.
    for (int n = 0; n <= count; ++n) {
        if (back) {
            // With 5 positions, 0 and -1 wrap to 4, and 5 reaches 4 by the plain subtraction.
            at = at <= 0 || at > count ? count - 1 : at - 1;
        } else {
            at = at + 1;
            if (at >= count) {
                if (stopAtEnd) {
                    position = start;
                    return SlideStep::AtEnd;
                }
                at = 0;
            }
        }
        if (!shown || shown(at)) {
            position = at;
            return SlideStep::Shown;
        }
    }
    return SlideStep::None;
}

double SlideScale(QSize client, QSize image, bool fit, bool thumbnail, int maxScale)
{
    if (!fit || thumbnail || image.width() <= 0 || image.height() <= 0)
        return 1.0;
    const double s = std::min(double(client.width()) / image.width(), double(client.height()) / image.height());
    return std::min(s, double(std::max(1, maxScale)));
}

QRect SlideImageRect(QSize client, QSize image, double scale)
{
    const int w = int(scale * image.width());
    const int h = int(scale * image.height());
    return QRect((client.width() - w) / 2, (client.height() - h) / 2, w, h);
}

QSize SlideDecodeSize(QSize client, QSize image)
{
    if (image.width() <= 0 || image.height() <= 0 || client.isEmpty())
        return {};
    const double upright = std::min(double(client.width()) / image.width(), double(client.height()) / image.height());
    // The larger of the two scales serves both orientations. For a 1000 by 500 window and a 2000
    // by 4000 image, upright needs 0.125 and turned 0.25, so it is decoded at 500 by 1000.
    const double turned = std::min(double(client.width()) / image.height(), double(client.height()) / image.width());
    const double s = std::max(upright, turned);
    if (s >= 1.0)
        return {};
    return QSize(int(std::ceil(s * image.width())), int(std::ceil(s * image.height())));
}
