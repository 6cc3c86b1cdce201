#pragma once

#include <QByteArray>
#include <QImage>

namespace kes::test {

// A CMYK JPEG of `picture`. Adobe's form carries its APP14 segment and inverted ink values;
// the plain form has neither.
QByteArray CmykJpeg(const QImage& picture, bool adobe);
// An 8-bit grey PNG of width x height black pixels: a few hundred kilobytes for hundreds of
// millions of pixels.
QByteArray HugePng(int width, int height);

}  // namespace kes::test
