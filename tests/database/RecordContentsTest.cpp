/*
 * Checks what belongs to a record beyond its plain fields: thumbnail, path, long texts, the TAGS
 * word with rotation and bit 9, and the image size and image derived from them. Each test starts
 * with four records that differ in TAGS and size, and works on them through m_set. Where the
 * stored form matters, a separate set looks at the row itself. The compression setting belongs to
 * the application object, so the thumbnail test sets it before writing and TearDown puts it back.
 */
#include "DatabaseTestSupport.h"

#include "app/KesAppBase.h"
#include "database/KesSet.h"
#include "database/LongTextSet.h"
#include "database/PathSet.h"
#include "database/ThumbSet.h"
#include "media/DIB.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstring>

using namespace kes::test;
using platform::odbc::OpenType;

namespace {

class RecordContents : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        m_db = NewCollection();
        ASSERT_TRUE(m_db && m_db->IsOpen());
        // 1: facts known; 2: facts deferred and no depth; 3: deferred with a depth; 4: no size.
        Exec("INSERT INTO KesData (ID, TAGS, ImageWidth, ImageHeight, BitsPerPixel) VALUES (1, -1, 640, 480, 24)");
        // -513 is -1 without bit 9 (512). With that bit clear the image facts count as known only
        // if a depth is stored, which is what sets record 2 apart from record 3.
        Exec("INSERT INTO KesData (ID, TAGS, ImageWidth, ImageHeight) VALUES (2, -513, 640, 480)");
        Exec("INSERT INTO KesData (ID, TAGS, ImageWidth, ImageHeight, BitsPerPixel) VALUES (3, -513, 10, 20, 24)");
        Exec("INSERT INTO KesData (ID, TAGS, ImageWidth, ImageHeight, BitsPerPixel) VALUES (4, -1, 0, 0, 0)");
        m_set = std::make_unique<CKesSet>(m_db.get());
        ASSERT_TRUE(m_set->Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData"))) << m_set->LastError().toStdString();
    }
    void TearDown() override
    {
        KesApp().m_bCompressThumbs = true;
        EngineTest::TearDown();
    }
    void Exec(const char* sql) { ASSERT_TRUE(m_db->Execute(QLatin1String(sql))) << sql << CCollectionDatabase::LastError().toStdString(); }
    // Moves m_set to the record and gives column 0, TAGS, as this set holds it; it takes another
    // set to show that the value was stored.
    std::int32_t Tags(std::int32_t id)
    {
        EXPECT_TRUE(m_set->MoveToID(id));
        return m_set->Column(0)->m_lValue;
    }
    QByteArray StoredThumb(std::int32_t id)
    {
        // A missing row and a failed open both give an empty array, which no expected thumbnail
        // equals.
        CThumbSet set(m_db.get(), id, true);
        return set.IsOpen() && !set.IsEOF() ? set.m_THUMBDATA : QByteArray();
    }

    std::unique_ptr<CCollectionDatabase> m_db;
    std::unique_ptr<CKesSet> m_set;
};

// A BMP file image of a 60 x 40 picture, as the image object writes thumbnails.
QByteArray BmpThumbnail()
{
    QImage picture(60, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            picture.setPixel(x, y, qRgb(x * 4, y * 6, 128));
    DIB image;
    if (!image.CreateFromBitmap(picture))
        return QByteArray();
    // The array is cut to the number of bytes SaveToMemory reports. A failure gives an empty
    // array, which the test notices as it looks for "BM" first.
    QByteArray bytes(image.GetSaveBufferSize(), '\0');
    const int written = image.SaveToMemory(bytes.data(), std::size_t(bytes.size()));
    return written > 0 ? bytes.left(written) : QByteArray();
}

}  // namespace

TEST_P(RecordContents, ThumbnailsAreStoredAsJpegOrAsGivenAndReadBackTurned)
{
    const QByteArray bmp = BmpThumbnail();
    ASSERT_TRUE(bmp.startsWith("BM"));

    KesApp().m_bCompressThumbs = true;
    ASSERT_TRUE(m_set->WriteThumbnail(1, bmp.constData(), bmp.size())) << m_set->LastError().toStdString();
    const QByteArray jpeg = StoredThumb(1);
    EXPECT_TRUE(jpeg.startsWith("\xFF\xD8")) << "a JPEG stream";
    EXPECT_LT(jpeg.size(), bmp.size());

    KesApp().m_bCompressThumbs = false;
    ASSERT_TRUE(m_set->WriteThumbnail(2, bmp.constData(), bmp.size()));
    EXPECT_EQ(StoredThumb(2), bmp);
    // Bytes that are no BMP are stored as they are, whatever the setting.
    KesApp().m_bCompressThumbs = true;
    const QByteArray other = QByteArray("not an image, just bytes ").repeated(8);
    ASSERT_TRUE(m_set->WriteThumbnail(3, other.constData(), other.size()));
    EXPECT_EQ(StoredThumb(3), other);
    // A second write replaces the row.
    ASSERT_TRUE(m_set->WriteThumbnail(2, jpeg.constData(), jpeg.size()));
    // These bytes were a JPEG already, so they are stored unchanged although compression is on.
    EXPECT_EQ(StoredThumb(2), jpeg);
    EXPECT_FALSE(m_set->WriteThumbnail(2, nullptr, 10));

    // Either form reads back; the record's rotation turns it.
    for (std::int32_t id : {1, 2}) {
        DIB image;
        ASSERT_TRUE(m_set->ReadThumbnail(id, image)) << id;
        EXPECT_EQ(image.GetWidth(), 60);
        EXPECT_EQ(image.GetHeight(), 40);
    }
    // The turn is recorded in the record and applied on reading: the 60 x 40 thumbnail now comes
    // out 40 wide.
    ASSERT_TRUE(m_set->SetRotation(1, 90));
    DIB turned;
    ASSERT_TRUE(m_set->ReadThumbnail(1, turned));
    EXPECT_EQ(turned.GetWidth(), 40);

    DIB none;
    EXPECT_TRUE(m_set->ReadThumbnail(4, none));  // no thumbnail row
    EXPECT_EQ(none.GetWidth(), 0);
    DIB broken;
    // Record 3 has a row whose bytes are no image, and that fails, whereas record 4 without a row
    // succeeded with an empty image.
    EXPECT_FALSE(m_set->ReadThumbnail(3, broken));
}

TEST_P(RecordContents, PathsKeepTheirBytesAndVolume)
{
    const QString path = QStringLiteral("/media/pics/Ünïcode 'quoted' ;folder/a.jpg");
    ASSERT_TRUE(m_set->WritePath(1, path, QStringLiteral("HOLIDAY")));
    QString location = QStringLiteral("x"), volume = QStringLiteral("y");
    ASSERT_TRUE(m_set->ReadPath(1, location, volume));
    EXPECT_EQ(location, path);
    EXPECT_EQ(volume, QStringLiteral("HOLIDAY"));

    // A location stored with a terminating NUL by older writers reads up to it.
    ASSERT_TRUE(m_set->WritePath(2, QStringLiteral("/old")));
    {
        CPathSet set(m_db.get(), 2, true);
        ASSERT_TRUE(set.IsOpen() && !set.IsEOF());
        set.Edit();
        // The length is given because the array would otherwise end at the NUL: 10 bytes of path,
        // the NUL and 4 bytes that must not show up when the path is read.
        const QByteArray withNul("/old/b.jpg\0junk", 15);
        set.SetLongBinary(&set.m_LOCATION, withNul.constData(), withNul.size());
        set.Update();
    }
    ASSERT_TRUE(m_set->ReadPath(2, location, volume));
    EXPECT_EQ(location, QStringLiteral("/old/b.jpg"));
    EXPECT_EQ(volume, QString());

    // The same path again finds the row as it is; a new path replaces it.
    ASSERT_TRUE(m_set->WritePath(1, QStringLiteral("/other/c.jpg")));
    ASSERT_TRUE(m_set->ReadPath(1, location, volume));
    EXPECT_EQ(location, QStringLiteral("/other/c.jpg"));
    EXPECT_TRUE(m_set->WritePath(1, QStringLiteral("/other/c.jpg")));

    location = QStringLiteral("kept");
    // Identifier 0 fails and leaves the caller's strings alone; record 3, which merely has no
    // path, succeeds and empties them.
    EXPECT_FALSE(m_set->ReadPath(0, location, volume));
    EXPECT_EQ(location, QStringLiteral("kept"));
    EXPECT_TRUE(m_set->ReadPath(3, location, volume));  // no row
    EXPECT_TRUE(location.isEmpty() && volume.isEmpty());
}

TEST_P(RecordContents, LongTextsReadUpToTheirNulWhicheverWriterStoredThem)
{
    const char cat[] = "cat";
    ASSERT_TRUE(m_set->WriteDescription(1, cat, int(sizeof cat)));
    ASSERT_TRUE(m_set->WriteLongText(2, 0, QStringLiteral("cat")));
    {
        CLongTextSet one(m_db.get(), 1, true);
        CLongTextSet two(m_db.get(), 2, true);
        // The two writers store different bytes: WriteDescription is given 4 bytes and stores 3,
        // while WriteLongText stores the NUL as well, 4 in all. A reader must therefore stop at a
        // NUL or at the end of the data, whichever comes first.
        EXPECT_EQ(one.m_DESCTEXT, QByteArray("cat"));
        EXPECT_EQ(two.m_DESCTEXT, QByteArray("cat\0", 4));
    }
    for (std::int32_t id : {1, 2}) {
        QString text;
        ASSERT_TRUE(m_set->ReadLongText(id, 0, text));
        EXPECT_EQ(text, QStringLiteral("cat"));
    }

    // Into a small buffer: as much as fits with its terminating zero. The writer never writes
    // into the caller's buffer and stores at most size - 1 bytes of it.
    const char abcdef[] = "abcdef";
    ASSERT_TRUE(m_set->WriteDescription(3, abcdef, int(sizeof abcdef)));
    // ReadDescription takes no identifier and reads for the current record, so the move must come
    // first.
    ASSERT_TRUE(m_set->MoveToID(3));
    char small[4] = {'x', 'x', 'x', 'x'};
    ASSERT_TRUE(m_set->ReadDescription(small, int(sizeof small)));
    EXPECT_STREQ(small, "abc");
    // Has no terminating zero. The size is taken to include one, so only x and y are stored, and z
    // must still be in the buffer afterwards.
    char exact[3] = {'x', 'y', 'z'};
    ASSERT_TRUE(m_set->WriteDescription(4, exact, int(sizeof exact)));
    EXPECT_EQ(exact[2], 'z');
    QString text;
    ASSERT_TRUE(m_set->ReadLongText(4, 0, text));
    EXPECT_EQ(text, QStringLiteral("xy"));
    EXPECT_FALSE(m_set->ReadDescription(small, 0));
    EXPECT_FALSE(m_set->WriteDescription(4, exact, 0));

    // A text of any length and script; no row, or no such table, reads as nothing.
    const QString long_ = QStringLiteral("Łódź – ") + QString(40000, QLatin1Char('z'));
    ASSERT_TRUE(m_set->WriteLongText(1, 0, long_));
    ASSERT_TRUE(m_set->ReadLongText(1, 0, text));
    EXPECT_EQ(text, long_);
    text = QStringLiteral("kept?");
    // A missing table gives false and also empties the text, so that an old value is not taken for
    // that of the record.
    EXPECT_FALSE(m_set->ReadLongText(4, 1, text));  // no KesLT01
    EXPECT_TRUE(text.isEmpty());
    ASSERT_TRUE(m_db->Execute(QStringLiteral("DELETE FROM KesText WHERE ID = 4")));
    // Unlike a missing path, a missing long text row gives false. ReadDescription does the same
    // and still leaves an empty string in the buffer.
    EXPECT_FALSE(m_set->ReadLongText(4, 0, text));
    ASSERT_TRUE(m_set->MoveToID(4));
    EXPECT_FALSE(m_set->ReadDescription(small, int(sizeof small)));
    EXPECT_STREQ(small, "");
}

TEST_P(RecordContents, TheRecordWordChangesOnlyItsRotationOrBit9)
{
    EXPECT_EQ(m_set->GetRotation(1), 0);  // 511: none recorded
    // 450 is 360 + 90, and the -90 below becomes 270: an angle is brought into the range from 0 to
    // 359 before it goes into the low bits. A negative number put there as it is would change the
    // bits above, bit 9 among them.
    ASSERT_TRUE(m_set->SetRotation(1, 450));
    EXPECT_EQ(m_set->GetRotation(1), 90);
    EXPECT_EQ(Tags(1), (-1 & ~TAGS_ROTATION_MASK) | 90);
    // A negative angle turns the other way and leaves bit 9 alone.
    ASSERT_TRUE(m_set->SetRotation(1, -90));
    EXPECT_EQ(Tags(1), (-1 & ~TAGS_ROTATION_MASK) | 270);
    ASSERT_TRUE(m_set->SetRotation(2, -90));
    EXPECT_EQ(Tags(2), (-513 & ~TAGS_ROTATION_MASK) | 270);
    EXPECT_EQ(Tags(2) & TAGS_BIT9, 0);
    EXPECT_TRUE(m_set->SetRotation(2, 270));  // nothing to change
    EXPECT_FALSE(m_set->SetRotation(99, 90));
    EXPECT_EQ(m_set->GetRotation(99), 0);

    // Stored, not only cached.
    CKesSet other(m_db.get());
    ASSERT_TRUE(other.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData")));
    EXPECT_EQ(other.GetRotation(1), 270);

    EXPECT_FALSE(m_set->IsImageInfoKnown(2));  // bit 9 clear, no depth
    EXPECT_TRUE(m_set->IsImageInfoKnown(3));   // bit 9 clear, 24 bits
    EXPECT_TRUE(m_set->IsImageInfoKnown(1));
    // Only bit 9 is cleared: the bits above the rotation go from those of -1 to those of -513, and
    // the 270 stays.
    m_set->SetFlagBit9(1, false);
    EXPECT_EQ(Tags(1), (-513 & ~TAGS_ROTATION_MASK) | 270);
    m_set->SetFlagBit9(2, true);
    // Once bit 9 is set, the facts count as known even without a depth.
    EXPECT_TRUE(m_set->IsImageInfoKnown(2));
}

TEST_P(RecordContents, ImageSizeComesFromTheRecordTurnedByTheRotation)
{
    int w = 0, h = 0, bpp = 0;
    ASSERT_TRUE(m_set->GetImageSize(1, w, h, bpp, nullptr, 0));
    EXPECT_EQ(std::make_tuple(w, h, bpp), std::make_tuple(640, 480, 24));
    ASSERT_TRUE(m_set->SetRotation(1, 90));
    ASSERT_TRUE(m_set->GetImageSize(1, w, h, bpp, nullptr, 0));  // no file is needed
    EXPECT_EQ(std::make_tuple(w, h), std::make_tuple(480, 640));
    // The angle passed is added to the recorded one: 90 + 90 = 180, so the sides are back at 640 x
    // 480.
    ASSERT_TRUE(m_set->GetImageSize(1, w, h, bpp, nullptr, 90));
    EXPECT_EQ(std::make_tuple(w, h), std::make_tuple(640, 480));

    // Without facts the file is asked; without a file there is no size.
    EXPECT_FALSE(m_set->GetImageSize(4, w, h, bpp, nullptr, 0));
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString file = m_dir.filePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(picture.save(file));
    // Only now does record 4 have a file that can be asked; its 30 x 20 picture turned by 270
    // gives 20 x 30.
    ASSERT_TRUE(m_set->WritePath(4, file));
    ASSERT_TRUE(m_set->GetImageSize(4, w, h, bpp, nullptr, 270));
    EXPECT_EQ(std::make_tuple(w, h), std::make_tuple(20, 30));

    std::unique_ptr<DIB> image = m_set->LoadRecordImage(4, nullptr, 90);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 20);
    EXPECT_EQ(image->m_path, file);
    // The test makes neither this file nor missing.png. The sound still gives an image object,
    // though an empty one, while the picture that cannot be loaded gives null, so a caller has to
    // check for both.
    ASSERT_TRUE(m_set->WritePath(3, m_dir.filePath(QStringLiteral("sound.wav"))));
    image = m_set->LoadRecordImage(3, nullptr, 0);
    ASSERT_TRUE(image);  // a sound is not loaded
    EXPECT_TRUE(image->IsEmpty());
    ASSERT_TRUE(m_set->WritePath(2, m_dir.filePath(QStringLiteral("missing.png"))));
    EXPECT_FALSE(m_set->LoadRecordImage(2, nullptr, 0));
    EXPECT_FALSE(m_set->LoadRecordImage(99, nullptr, 0));
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordContents, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
