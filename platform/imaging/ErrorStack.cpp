/*
 * Collects failures in a separate list for each thread, so a caller must read and clear the
 * entries on the thread where the call failed.
 */
#include "platform/imaging/ErrorStack.h"

#include <vector>

namespace platform::imaging {

namespace {
std::vector<ErrorEntry>& Stack()
{
    // Each thread decodes and reads its own failures.
    static thread_local std::vector<ErrorEntry> stack;
    return stack;
}
}  // namespace

int ErrorCount()
{
    return static_cast<int>(Stack().size());
}

bool GetError(int index, ErrorEntry& entry)
{
    if (index < 0 || index >= ErrorCount())
        return false;
    entry = Stack()[static_cast<size_t>(index)];
    return true;
}

void ClearErrors()
{
    Stack().clear();
}

void PushError(const char* module, int line, int code, const std::string& detail)
{
    if (ErrorCount() >= kMaxErrors)
        return;
    // A null module name becomes empty text, since a std::string cannot be built from null.
    std::string name = module ? module : "";
    if (name.size() > kMaxModuleName)
        name.resize(kMaxModuleName);
    Stack().push_back({name, line, code, detail});
}

}  // namespace platform::imaging
