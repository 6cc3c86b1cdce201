// libFuzzer entry for the exchange-file readers: any bytes are read block by block and chunk by
// chunk as the import reads them, with every text conversion the import makes, never a crash,
// never a read beyond the file or a buffer.

#include "document/BufferedFile.h"
#include "document/ExchangeFile.h"

#include "app/DateTimeValue.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <vector>

// Header, table, field definitions and chunks are read in sequence from one file position, so a
// failure in the first two ends the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.kst"));
    {
        // The inner scope closes the file, so its bytes are written out before it is opened again
        // by path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    // A small buffer makes even short inputs cross its end.
    CBufferedFile file(256);
    if (!file.Open(path))
        return 0;
    ExchangeHeader header;
    ExchangeTable table;
    if (ReadExchangeHeader(file, header) != KST_READ_OK || ReadExchangeTable(file, table) != KST_READ_OK)
        return 0;
    std::int32_t largest = 0;
    // The count comes from the input: 64 bounds the work, and a negative one skips the loop.
    const int fields = std::min<std::int32_t>(table.nFields, 64);
    for (int f = 0; f < fields; ++f) {
        ExchangeFieldDef def;
        ReadExchangeFieldDef(file, def);
        // The read's result is not looked at, because the size must be in range even for a
        // definition cut short.
        if (def.nMaxSize < 0 || def.nMaxSize > KST_MAX_FIELD_SIZE)
            std::abort();
        largest = std::max(largest, def.nMaxSize);
    }
    largest = std::min<std::int32_t>(largest, 1 << 16);
    // The extra byte keeps the buffer non-empty when the largest size is 0.
    std::vector<char> buffer(size_t(largest) + 1);
    for (int chunk = 0; chunk < 4096; ++chunk) {
        // Goes in as the room available and comes back as the bytes read, so it is set anew for
        // each chunk.
        std::int32_t length = largest;
        const int result = ReadExchangeChunk(buffer.data(), length, file, chunk % 5 == 4);
        if (result != KST_READ_OK)
            break;
        if (length < 0 || length > largest)
            std::abort();
        // Chunks 4, 9, 14 and so on are read with the last argument true, and their buffer is not
        // examined.
        if (chunk % 5 == 4)
            continue;
        const QString text = ExchangeText(buffer.data(), length, header.bMacText);
        SplitExchangeKeywords(text);
        ConvertMacPathSeparators(text, true);
        CDateTimeValue date;
        ParseExchangeDate(text, date);
        const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
        qsizetype n = length;
        ContainsJfif(bytes, n);
        if (n >= 4) {
            char tag[4] = {'P', 'I', 'C', 'T'};
            ExtractJpegFromPict(tag, bytes, n);
            // The extraction may move the start and change the length; the start must not precede
            // the buffer, nor the length exceed the chunk.
            if (bytes < reinterpret_cast<const unsigned char*>(buffer.data()) || n < 0 || n > length)
                std::abort();
        }
    }
    return 0;
}
