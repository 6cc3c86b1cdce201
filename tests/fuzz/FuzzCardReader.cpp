// libFuzzer entry for the card player's reader: any bytes are refused or read, never a crash,
// and every image read lies inside the file.

#include "output/player/CardReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    CardData card;
    if (!ReadCard(bytes, &card, nullptr))
        return 0;
    for (const CardImage& img : card.images)
        if (img.offset < 0 || img.length <= 0 || img.offset + img.length > bytes.size())
            std::abort();
    return 0;
}
