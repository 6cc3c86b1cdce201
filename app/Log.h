#pragma once

#include <QString>

// The program's one log file, "~kes30~.log" in the user's state folder. Each call appends one
// text formatted as by printf; callers end their lines with a newline.
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where the log is written.
QString LogFilePath();
