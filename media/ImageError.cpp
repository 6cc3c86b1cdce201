/*
 * Turns error codes and errno into the text in g_imageErrorText, which callers read after a failed
 * image operation. ReadImageErrorStack walks the library's stack, takes the text from the first
 * entry and empties the stack; the code goes through a lookup table to a string id and from there
 * to the program's resources. SetImageErrorFromLastError takes the system's message instead and
 * leaves the stack alone. The text has to be read on the thread where the call failed.
 */
#include "media/ImageError.h"

#include "platform/framework/ResourceManager.h"
#include "platform/imaging/ErrorStack.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

thread_local QString g_imageErrorText;

namespace {

// The error-text table: library error codes and the ids of their texts. The ids run in
// blocks of consecutive numbers; each block lists its codes as ranges {first, last, step}
// walked downwards.
struct CodeRange {
    int first, last, step;
};
struct IdBlock {
    unsigned firstId;
    std::vector<CodeRange> codes;
};

const std::vector<std::pair<int, unsigned>>& ErrorTable()
{
    // Built once, on the first lookup. Ids count up across the ranges of a block: in the first,
    // -2600 gets 30450, 0 and -1 get 30451 and 30452, and -100 gets 30453. A range put in the
    // middle would shift the ids after it in that block.
    static const std::vector<std::pair<int, unsigned>> table = [] {
        const std::vector<IdBlock> blocks = {
            {30450, {{-2600, -2600, 1}, {0, -1, 1}, {-100, -300, 100}, {-301, -301, 1},
                     {-350, -350, 1}, {-400, -1000, 100}, {-1003, -1005, 1}, {-1007, -1016, 1},
                     {-2000, -2002, 1}}},
            {30491, {{-2005, -2007, 1}, {-2010, -2010, 1}, {-2030, -2035, 1}, {-2040, -2041, 1},
                     {-2050, -2052, 1}, {-2060, -2061, 1}, {-2070, -2073, 1}, {-2080, -2100, 10},
                     {-2110, -2113, 1}, {-2390, -2403, 1}, {-2410, -2412, 1}}},
            {30544, {{-2432, -2442, 1}, {-2450, -2480, 1}}},
            {30587, {{-2500, -2520, 10}}},
            {30591, {{-2481, -2482, 1}, {-3000, -3070, 10}, {-3090, -3100, 10}, {-3101, -3101, 1},
                     {-3110, -3220, 10}, {-3300, -3410, 10}, {-4000, -4012, 1}}},
            {30672, {{-4013, -4013, 1}}},
            {30641, {{-4014, -4034, 1}}},
            {30667, {{-3440, -3443, 1}, {-3450, -3450, 1}}},
        };
        std::vector<std::pair<int, unsigned>> pairs;
        for (const IdBlock& block : blocks) {
            unsigned id = block.firstId;
            for (const CodeRange& r : block.codes)
                for (int code = r.first; code >= r.last; code -= r.step)
                    pairs.emplace_back(code, id++);
        }
        return pairs;
    }();
    return table;
}

}  // namespace

unsigned ImageErrorStringId(int code)
{
    for (const auto& [c, id] : ErrorTable())
        if (c == code)
            return id;
    return 0;
}

void ImageErrorCodeText(int code)
{
    g_imageErrorText.clear();
    const unsigned id = ImageErrorStringId(code);
    const auto& resources = platform::framework::ResourceManager::Instance();
    if (id && resources.HasString(id))
        g_imageErrorText = resources.String(id);
    else
        g_imageErrorText = QStringLiteral("Unknown Accusoft Error");
}

bool ReadImageErrorStack()
{
    using namespace platform::imaging;
    const int count = ErrorCount();
    bool fallback = false;
    for (int i = 0; i < count; ++i) {
        ErrorEntry entry;
        if (!GetError(i, entry))
            break;
        // With one entry this is both first and last, so it sets the text and decides the result.
        // An empty stack leaves the text as it was and gives false.
        if (i == 0)
            ImageErrorCodeText(entry.code);
        if (i == count - 1)
            fallback = entry.code == IMG_ERR_PICTURE_FALLBACK;
    }
    ClearErrors();
    return fallback;
}

void ImageErrorStackToText()
{
    ReadImageErrorStack();
}

void SetImageErrorFromLastError()
{
    // Copied before the string work below, which could change errno.
    const int error = errno;
    errno = 0;
    g_imageErrorText = error ? QString::fromLocal8Bit(std::strerror(error)).left(511) : QString();
}
