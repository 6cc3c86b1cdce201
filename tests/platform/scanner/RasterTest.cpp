#include "SaneTestConfig.h"

#include "platform/scanner/Raster.h"

#include <gtest/gtest.h>

#include <cstring>

using platform::scanner::MakePackedDib;
using platform::scanner::Raster;

namespace {

// A 3 x 2 page of the given kind and depth from its rows (each row's bytes as given).
Raster Page(Raster::Kind kind, int depth, int width, int bytesPerLine, const QByteArray& data)
{
    Raster r;
    r.kind = kind;
    r.depth = depth;
    r.width = width;
    r.height = static_cast<int>(data.size() / bytesPerLine);
    r.bytesPerLine = bytesPerLine;
    r.dpi = 254;
    r.data = data;
    return r;
}

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(static_cast<char>(v));
    return b;
}

QByteArray Words(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values) {
        const uint16_t w = static_cast<uint16_t>(v);
        b.append(reinterpret_cast<const char*>(&w), 2);  // the machine's order, as SANE gives it
    }
    return b;
}

}  // namespace

// Each page format becomes the bitmap layout a packed DIB reader expects: the bit count, the
// palette, the rows bottom-up and padded to 4 bytes, colour samples in blue-green-red order.
TEST(RasterTest, PagesBecomeBottomUpPaddedBitmaps)
{
    struct Case {
        const char* name;
        Raster page;
        uint16_t bitCount;
        uint32_t colours;
        QByteArray bits;  // the expected rows, bottom row first
    };
    const Case cases[] = {
        {"gray 8", Page(Raster::Kind::Gray, 8, 3, 3, Bytes({1, 2, 3, 4, 5, 6})), 8, 256,
         Bytes({4, 5, 6, 0, 1, 2, 3, 0})},
        {"gray 16 keeps the high byte", Page(Raster::Kind::Gray, 16, 3, 6, Words({0x0100, 0x02ff, 0x0300, 0x0400, 0x0500, 0x06aa})),
         8, 256, Bytes({4, 5, 6, 0, 1, 2, 3, 0})},
        {"gray 1, extra line bytes dropped", Page(Raster::Kind::Gray, 1, 3, 2, Bytes({0xa0, 0x77, 0x40, 0x77})), 1, 2,
         Bytes({0x40, 0, 0, 0, 0xa0, 0, 0, 0})},
        {"rgb 8", Page(Raster::Kind::Rgb, 8, 2, 6, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})), 24, 0,
         Bytes({9, 8, 7, 12, 11, 10, 0, 0, 3, 2, 1, 6, 5, 4, 0, 0})},
        {"rgb 16", Page(Raster::Kind::Rgb, 16, 1, 6, Words({0x0100, 0x0200, 0x0300, 0x0400, 0x0500, 0x0600})), 24, 0,
         Bytes({6, 5, 4, 0, 3, 2, 1, 0})},
        {"rgb 1", Page(Raster::Kind::Rgb, 1, 2, 1, Bytes({0xa4, 0x1c})), 24, 0,
         Bytes({0, 0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 255, 0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const QByteArray dib = MakePackedDib(c.page, &error);
        ASSERT_FALSE(dib.isEmpty()) << error.toStdString();
        const kes::test::DibHeader h = kes::test::ReadDibHeader(dib);
        EXPECT_EQ(h.width, c.page.width);
        EXPECT_EQ(h.height, c.page.height);
        EXPECT_EQ(h.bitCount, c.bitCount);
        EXPECT_EQ(h.colours, c.colours);
        EXPECT_EQ(h.imageSize, static_cast<uint32_t>(c.bits.size()));
        ASSERT_EQ(dib.size(), 40 + 4 * qsizetype(c.colours) + c.bits.size());
        EXPECT_EQ(dib.mid(40 + 4 * c.colours).toHex().toStdString(), c.bits.toHex().toStdString());
        if (c.bitCount == 1) {
            // A set bit is black: entry 0 white, entry 1 black.
            EXPECT_EQ(dib.mid(40, 8).toHex().toStdString(), "ffffff0000000000");
        }
    }
}

TEST(RasterTest, MalformedPagesAreRefusedWithAReason)
{
    struct Case {
        const char* name;
        Raster page;
    };
    Raster tooFewRows = Page(Raster::Kind::Gray, 8, 3, 3, Bytes({1, 2, 3, 4, 5, 6}));
    tooFewRows.height = 3;
    const Case cases[] = {
        {"empty", Raster{}},
        {"depth 4", Page(Raster::Kind::Gray, 4, 3, 2, Bytes({1, 2, 3, 4}))},
        {"rows shorter than their pixels", Page(Raster::Kind::Rgb, 8, 3, 8, Bytes({1, 2, 3, 4, 5, 6, 7, 8}))},
        {"fewer rows than announced", tooFewRows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_TRUE(MakePackedDib(c.page, &error).isEmpty());
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(RasterTest, PageTooLargeForOneBlockIsRefusedBeforeItsRowsAreLookedAt)
{
    // 30000 x 30000 colour pixels: 2.7 GB as a bitmap, more than one block can hold.
    Raster huge = Page(Raster::Kind::Rgb, 8, 30000, 90000, QByteArray(90000, '\0'));
    huge.height = 30000;
    QString error;
    EXPECT_TRUE(MakePackedDib(huge, &error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("too large"))) << error.toStdString();
}
