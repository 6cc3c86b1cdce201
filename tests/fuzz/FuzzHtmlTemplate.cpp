// libFuzzer entry for the web templates and export profiles: any bytes are classified, parsed
// and emitted in every pass, and read as a profile that writes back to itself.

#include "tests/output/TemplateFuzzBody.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kes::test::FuzzTemplateRound(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
