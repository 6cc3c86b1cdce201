// One input is tried as a camera-tag file, as an image file described from its headers, and as
// an image in memory. Nothing may crash, hang or read outside the input.

#include "media/CameraTags.h"
#include "platform/imaging/ErrorStack.h"
#include "platform/imaging/Imaging.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace img = platform::imaging;
    static const QString path = QStringLiteral("/tmp/kes_fuzz_media_%1.jpg").arg(getpid());
    if (FILE* f = std::fopen(path.toLocal8Bit().constData(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    ReadCameraTags(path);
    img::FileInformation info;
    img::FileInfo(path, info);
    img::Handle image = img::kNoImage;
    if (size <= (1u << 20) && img::ReadMemory(data, size, image) == 0) {
        int w, h, bits;
        img::Dimensions(image, w, h, bits);
        img::Header(image);
        img::Delete(image);
    }
    img::ClearErrors();
    return 0;
}
