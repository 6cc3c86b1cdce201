#pragma once

#include <QColor>
#include <QString>

#include <vector>

namespace kes::test {

// Writes an AVI of MJPEG pictures, one solid colour per frame, at `fps` frames a second.
bool WriteTestMovie(const QString& path, int width, int height, int fps, const std::vector<QColor>& frames);
// Ten frames of 160 x 120 at 10 a second, frame i in the colour FrameColour(i).
bool WriteStandardMovie(const QString& path);
QColor FrameColour(int frame);
// Writes a mono 16-bit PCM WAV of a square tone lasting `ms` milliseconds.
bool WriteTestWav(const QString& path, int ms);
// True when two colours differ by at most `tolerance` in each channel.
bool Near(const QColor& a, const QColor& b, int tolerance = 24);

}  // namespace kes::test
