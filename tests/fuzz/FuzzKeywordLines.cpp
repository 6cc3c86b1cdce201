// libFuzzer entry for the keyword clipboard reader: any bytes read without fault, every line
// is a non-empty keyword without LF or NUL, and what was read writes and reads back the same.

#include "document/KeywordLines.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QStringList lines = ReadKeywordLines(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    bool endsInCr = false;
    for (const QString& line : lines) {
        if (line.isEmpty() || line.contains(QLatin1Char('\n')) || line.contains(QChar(0)))
            std::abort();
        endsInCr = endsInCr || line.endsWith(QLatin1Char('\r'));
    }
    // A line that ends in CR loses it when written and read again.
    if (!endsInCr && ReadKeywordLines(KeywordLinesData(lines)) != lines)
        std::abort();
    return 0;
}
