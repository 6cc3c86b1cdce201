#pragma once

#include <string>

// The error stack of the imaging services. Each failing call pushes one entry (the failing
// step, the source line, the error code of Imaging.h, and the library's own words for logs)
// and leaves earlier entries in place; callers read the entries after a failure and clear the
// stack. At most kMaxErrors entries are kept: later pushes are dropped, so the first errors,
// which name the cause, survive.
namespace platform::imaging {

constexpr int kMaxErrors = 32;
constexpr int kMaxModuleName = 40;   // characters of a module name

struct ErrorEntry {
    std::string module;   // the step that failed, at most kMaxModuleName characters
    int line = 0;         // source line of the step
    int code = 0;         // error code (Imaging.h)
    std::string detail;   // the library's message, for logs; may be empty
};

int ErrorCount();
// Entry i (0 = the oldest); false when there is no such entry.
bool GetError(int index, ErrorEntry& entry);
void ClearErrors();
void PushError(const char* module, int line, int code, const std::string& detail = {});

}  // namespace platform::imaging
