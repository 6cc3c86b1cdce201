// Photo CD resolutions as the settings choose them, and DICOM pixels found by content.

#include "media/DIB.h"
#include "media/ImageError.h"
#include "media/MediaFile.h"
#include "media/MediaSettings.h"
#include "platform/framework/ResourceManager.h"
#include "platform/imaging/Imaging.h"
#include "tests/media/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QtEndian>

using namespace kes::test;
namespace img = platform::imaging;

namespace {

// Media settings are shared by the whole process, so the fixture puts the defaults back before and
// after each test. Without that, a resolution chosen in one test would steer the loads of the
// next.
class PhotoCdDicomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_EQ(platform::framework::ResourceManager::Instance().LoadLanguageBundle(0, QStringLiteral(KES_BUILD_RESOURCE_DIR)), 0);
        SetMediaSettings(MediaSettings{});
    }
    void TearDown() override { SetMediaSettings(MediaSettings{}); }
    // Starts from default settings, so a test differs from them only in the two Photo CD fields.
    // Call it before Load.
    static void UsePhotoCd(int page, int color)
    {
        MediaSettings s;
        s.pcdPage = page;
        s.pcdColor = color;
        SetMediaSettings(s);
    }
    QTemporaryDir m_dir;
};

// One explicit-VR little-endian element.
QByteArray Element(quint16 group, quint16 element, const char* vr, const QByteArray& value)
{
    QByteArray out(4, '\0');
    qToLittleEndian(group, out.data());
    qToLittleEndian(element, out.data() + 2);
    out.append(vr, 2);
    // OB and OW carry two reserved zero bytes and a 32-bit length after the VR; the other VRs used
    // here have a 16-bit length directly. An element from U16 thus takes 4 + 2 + 2 + 2 = 10 bytes,
    // and 32 bytes of OB pixels take 4 + 2 + 6 + 32 = 44. Nothing is padded here, so callers must
    // pass values of even length, as DICOM requires.
    const bool longForm = qstrcmp(vr, "OB") == 0 || qstrcmp(vr, "OW") == 0;
    QByteArray length(longForm ? 6 : 2, '\0');
    if (longForm)
        qToLittleEndian(quint32(value.size()), length.data() + 2);
    else
        qToLittleEndian(quint16(value.size()), length.data());
    return out + length + value;
}

QByteArray U16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// A small monochrome DICOM file: preamble, "DICM", the meta group, the image's tags and pixels.
QByteArray DicomFile(int width, int height)
{
    // The UID has 19 characters; taking 20 bytes includes the terminating zero, which pads the
    // value to an even length.
    QByteArray meta = Element(0x0002, 0x0010, "UI", QByteArray("1.2.840.10008.1.2.1", 20));
    QByteArray metaLength(4, '\0');
    // The group length counts only what follows its own element, so it is taken before that
    // element is prepended: 4 + 2 + 2 + 20 = 28 here.
    qToLittleEndian(quint32(meta.size()), metaLength.data());
    meta.prepend(Element(0x0002, 0x0000, "UL", metaLength));
    QByteArray pixels;
    // Grey levels rise by 16 and start over after 16 pixels. At 8 x 4 the rows alternate between 0
    // to 112 and 128 to 240. The product of the sides must be even to keep the pixel element's
    // length even.
    for (int i = 0; i < width * height; ++i)
        pixels.append(char(i * 16 % 256));
    // Tags stand in ascending order, as DICOM demands, with rows (the height) before columns. The
    // high bit is 7 because 8 bits are stored counting from bit 0, and "MONOCHROME2 " ends in a
    // space to reach 12 characters.
    const QByteArray data = Element(0x0008, 0x0060, "CS", "OT") + Element(0x0028, 0x0002, "US", U16(1)) +
                            Element(0x0028, 0x0004, "CS", "MONOCHROME2 ") +
                            Element(0x0028, 0x0010, "US", U16(quint16(height))) +
                            Element(0x0028, 0x0011, "US", U16(quint16(width))) +
                            Element(0x0028, 0x0100, "US", U16(8)) + Element(0x0028, 0x0101, "US", U16(8)) +
                            Element(0x0028, 0x0102, "US", U16(7)) + Element(0x0028, 0x0103, "US", U16(0)) +
                            Element(0x7FE0, 0x0010, "OB", pixels);
    return QByteArray(128, '\0') + "DICM" + meta + data;
}

}  // namespace

// A Photo CD file written here holds only the three smaller resolutions: those load at their
// size; a larger one fails with a text naming it rather than giving a smaller picture.
TEST_F(PhotoCdDicomTest, PhotoCdResolutionsTheFileHoldsOrNames)
{
    const QString path = m_dir.filePath("disc.pcd");
    if (!WriteImage(path, Picture(768, 512), img::kFormatPhotoCd))
        GTEST_SKIP() << "the imaging library writes no Photo CD here";
    // Each page doubles both sides of the one before: page n is 192 x 128 times 2 to the n, so
    // page 2 is the 768 x 512 that was written and page 3 is the first that is absent.
    const struct {
        int page, width, height;
        bool loads;
    } cases[] = {
        {0, 192, 128, true},    {1, 384, 256, true},    {2, 768, 512, true},
        {3, 1536, 1024, false}, {4, 3072, 2048, false}, {5, 6144, 4096, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        UsePhotoCd(c.page, 1);
        DIB dib;
        ASSERT_EQ(dib.Load(path, 0), c.loads) << g_imageErrorText.toStdString();
        if (c.loads) {
            EXPECT_EQ(dib.GetWidth(), c.width);
            EXPECT_EQ(dib.GetHeight(), c.height);
            EXPECT_TRUE(g_imageErrorText.isEmpty());
        } else {
            // A failed load must leave no picture behind, and for page 3 the text has to contain
            // "1536 x 1024".
            EXPECT_TRUE(dib.IsEmpty());
            EXPECT_TRUE(g_imageErrorText.contains(QStringLiteral("%1 x %2").arg(c.width).arg(c.height)))
                << g_imageErrorText.toStdString();
        }
    }
}

// The colour setting acts on what was read; a damaged file is no missing resolution.
TEST_F(PhotoCdDicomTest, PhotoCdColourAndDamage)
{
    const QString path = m_dir.filePath("disc.pcd");
    if (!WriteImage(path, Picture(768, 512), img::kFormatPhotoCd))
        GTEST_SKIP() << "the imaging library writes no Photo CD here";
    UsePhotoCd(2, 2);
    DIB reduced;
    ASSERT_TRUE(reduced.Load(path, 0)) << g_imageErrorText.toStdString();
    EXPECT_LE(reduced.GetBitsPerPixel(), 8);

    // Keeps only the first 4096 bytes of the valid file, closing it before the same path is
    // written again.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(4096);
    file.close();
    ASSERT_TRUE(WriteBytes(path, head));
    // Page 4 is absent even from the undamaged file, so failure alone would prove little. The text
    // tells the cases apart: 3072 is that page's width, which a missing-resolution message would
    // name.
    UsePhotoCd(4, 1);
    DIB damaged;
    EXPECT_FALSE(damaged.Load(path, 0));
    EXPECT_FALSE(g_imageErrorText.contains(QStringLiteral("3072"))) << g_imageErrorText.toStdString();
}

// DICOM is recognised by its content whatever the name; ".dcm" is still no image extension.
TEST_F(PhotoCdDicomTest, DicomPixelsReadByContent)
{
    EXPECT_FALSE(IsImageExtension(QStringLiteral("/a/scan.dcm")));
    // A name that is no image extension, another extension and none at all: the same bytes must
    // load under each.
    for (const char* name : {"scan.dcm", "scan.img", "scan"}) {
        SCOPED_TRACE(name);
        const QString path = m_dir.filePath(QLatin1String(name));
        ASSERT_TRUE(WriteBytes(path, DicomFile(8, 4)));
        DIB dib;
        ASSERT_TRUE(dib.Load(path, 0)) << g_imageErrorText.toStdString();
        EXPECT_EQ(dib.m_format, 48);
        EXPECT_EQ(dib.GetWidth(), 8);
        EXPECT_EQ(dib.GetHeight(), 4);
        // The file information is read from the path separately from the DIB, so it has to
        // recognise the content as well.
        int w = 0, h = 0, bits = 0;
        QString format;
        ASSERT_TRUE(GetMediaFileInfo(path, w, h, bits, format));
        EXPECT_EQ(w, 8);
        EXPECT_EQ(format, QStringLiteral("DICOM"));
    }
}
