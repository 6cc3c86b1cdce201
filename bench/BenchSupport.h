#pragma once

#include <QByteArray>
#include <QImage>

#include <chrono>
#include <vector>

class QTemporaryDir;

// What the benchmarks share: a clock, generated pictures, and the program's surroundings in
// a temporary folder.
namespace kes::bench {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point from);
// The middle of the figures (the upper one of an even count); 0 for none.
double Median(std::vector<double> figures);

// A 4000 x 3000 picture with gradients and shapes that a JPEG encoder has to work at; seed
// makes it different.
QImage Scene(int seed);
// A stored thumbnail's bytes: a 128 x 96 JPEG of one colour that `id` chooses.
QByteArray ThumbnailJpeg(int id);

// Offscreen unless told otherwise; unixODBC's user file and the log inside `dir`. Call first.
void PrepareEnvironment(const QTemporaryDir& dir);
// Every message box printed on stderr and answered OK, so that no run waits for a user.
void PrintMessageBoxes();

}  // namespace kes::bench
