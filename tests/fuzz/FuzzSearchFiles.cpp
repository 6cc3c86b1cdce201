// libFuzzer entry for the saved-search and keyword-query readers and the query reading.

#include "SearchFilesFuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kes::fuzz::FuzzSearchFiles(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
