// libFuzzer entry for the collection-file reader: any bytes are refused or read, never a crash,
// and what is read writes back to a file that reads the same.

#include "document/CollectionFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CollectionFileData d;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (ReadCollectionFile(bytes, &d) != CollectionFileError::None)
        return 0;
    IsSafeFilterText(d.filter);
    IsSafeSortText(d.sort);
    SafeConnectAttributes(d.connectAttributes, {QStringLiteral("SQLite3")});
    CollectionFileData again;
    if (ReadCollectionFile(WriteCollectionFile(d), &again) != CollectionFileError::None)
        std::abort();
    if (d.columnOrder.size() <= 0xFFFF && d.columnWidths.size() <= 0xFFFF && !(again == d))
        std::abort();
    return 0;
}
