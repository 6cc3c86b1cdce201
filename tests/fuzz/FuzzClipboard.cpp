// libFuzzer entry for the "KES_RECORD" block reader and the keyword list reader: any bytes
// are refused or read, never a crash, and a record read writes back to a block that reads the
// same.

#include "document/KeywordList.h"
#include "document/RecordClip.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    KeywordListKeywords(KeywordListText(bytes));
    ClipRecord record;
    if (!DecodeClipRecord(bytes, record))
        return 0;
    ClipRecord again;
    if (!DecodeClipRecord(EncodeClipRecord(record), again) || !(again == record))
        std::abort();
    return 0;
}
