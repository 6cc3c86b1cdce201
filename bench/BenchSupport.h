#pragma once

#include <QImage>

#include <chrono>
#include <memory>

class QTemporaryDir;
namespace platform::framework {
class EventHost;
}

// What the benchmarks share: a clock, a generated picture, and the program's surroundings in
// a temporary folder.
namespace kes::bench {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point from);

// A 4000 x 3000 picture with gradients and shapes that a JPEG encoder has to work at; seed
// makes it different.
QImage Scene(int seed);

// Offscreen unless told otherwise; unixODBC's user file and the log inside `dir`. Call first.
void PrepareEnvironment(const QTemporaryDir& dir);
// Once the Qt application exists (BenchProgram.cpp, for benchmarks linking the program): the English bundle from the build tree, message boxes
// printed and answered OK, the working folder in `dir`.
void PrepareProgram(const QTemporaryDir& dir, const char* resourceDir);

}  // namespace kes::bench
