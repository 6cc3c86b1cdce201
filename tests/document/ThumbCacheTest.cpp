// The thumbnail cache of a document: sets and eviction, display bitmaps, captions and file
// state, and what the update hints do to it.

#include "DocumentTestSupport.h"
#include "ThumbTestSupport.h"

#include "app/KesApp.h"
#include "document/RangeHint.h"
#include "document/ThumbCache.h"

#include <QBuffer>
#include <QFile>

#include <climits>

using namespace kes::test;

namespace {

// SetUp pins the two settings that decide a bitmap's size, so the tests can state exact sizes: the
// longer side is cut to 96 and smaller pictures keep their own size.
class ThumbCacheTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        theApp.m_nThumbSize = 96;
        theApp.m_bDontScaleThumbUp = true;
    }
    // Null when the collection does not open or a record cannot be added, so callers assert the
    // result before using it. Records are numbered from 1 to count.
    CKesDoc* OpenWith(int count, const std::function<QSize(int)>& size, const std::function<QString(int)>& name = {})
    {
        CKesDoc* doc = Open(CreateCollection(Engine::SQLite));
        if (doc && !AddThumbRecords(doc, count, size, name))
            return nullptr;
        return doc;
    }
    // First and last are the same value, so a hint concerns one record, or the whole document with
    // HINT_ALL.
    static void Hint(CKesDoc* doc, int kind, int first)
    {
        CRangeHint hint(kind, first, first);
        doc->NotifyViews(nullptr, 0, &hint);
    }
};

// The result is the index of a set's first entry: 24 sets of four, chosen by the identifier modulo
// 24. Record 25 leaves 1 and starts at entry 4. The remainder has to be taken as non-negative: -1
// belongs to set 23, entry 92, where C++'s own % would give -1 and an index before the table.
TEST(ThumbCacheSets, EveryIdentifierFallsInsideTheTable)
{
    const std::pair<std::int32_t, int> cases[] = {
        {1, 4}, {25, 4}, {97, 4}, {0, 0}, {23, 92}, {24, 0}, {-1, 92}, {-25, 92}, {INT_MAX, 4 * (INT_MAX % 24)},
        {INT_MIN, 4 * (24 - 8)},  // -2^31 = -89478486 x 24 + 16
    };
    for (auto [id, first] : cases)
        EXPECT_EQ(ThumbCacheSet(id), first) << id;
}

// The longer side is fitted to the size and the other follows in proportion, rounded here to 95
// for 97x96 (96 * 96 / 97 = 95.01). With enlarging allowed, 64x40 grows by 1.5 to 96x60. An empty
// picture gives 0x0 instead of dividing by zero.
TEST(ThumbCacheSets, DisplaySizes)
{
    struct { int w, h, size; bool dontScaleUp; int ew, eh; } cases[] = {
        {200, 100, 96, true, 96, 48}, {100, 200, 96, true, 48, 96}, {64, 40, 96, true, 64, 40},
        {64, 40, 96, false, 96, 60}, {0, 0, 96, false, 0, 0},      {97, 96, 96, true, 96, 95},
    };
    for (const auto& c : cases) {
        // Starting at -1 shows that both results are written, for the empty picture too.
        int w = -1, h = -1;
        ThumbDisplaySize(c.w, c.h, c.size, c.dontScaleUp, &w, &h);
        EXPECT_EQ(QSize(w, h), QSize(c.ew, c.eh)) << c.w << "x" << c.h;
    }
}

// Records 1, 25, 49, 73 and 97 all leave 1 modulo 24, so they compete for entries 4 to 7. The
// first four fill the set and the fifth has to push one out.
TEST_F(ThumbCacheTest, SameSetEvictsInTurnAndReadsTheVictimAgain)
{
    CKesDoc* doc = OpenWith(97, [](int) { return QSize(40, 30); });
    ASSERT_TRUE(doc);
    for (int id : {1, 25, 49, 73})
        ASSERT_TRUE(doc->GetThumbnail(id, true)) << id;
    EXPECT_EQ(doc->m_thumbCache[4].nRecordId, 1);
    EXPECT_EQ(doc->m_thumbCache[7].nRecordId, 73);

    // The counter is stepped before it is used: from 0 the next victim is way 1, entry 4 + 1 = 5,
    // which holds record 25. Setting it here makes the outcome independent of how the loads above
    // moved it.
    doc->m_nCacheVictim = 0;
    DIB* image = doc->GetThumbnail(97, true);
    ASSERT_TRUE(image);
    EXPECT_EQ(doc->m_thumbCache[5].nRecordId, 97);  // way 1 went
    // With false, GetThumbnail looks only in the cache, so a null answer proves the eviction; true
    // would read the record again and hide it.
    EXPECT_FALSE(doc->GetThumbnail(25, false));
    EXPECT_EQ(doc->GetThumbnail(97, false), image);

    ASSERT_TRUE(doc->GetThumbnail(25, true));        // read again, into way 2
    EXPECT_EQ(doc->m_thumbCache[6].nRecordId, 25);
    EXPECT_FALSE(doc->GetThumbnail(49, false));
    EXPECT_EQ(doc->m_nCacheVictim, 2);
}

// Record 2 is stored without a thumbnail, record 3 gets bytes that are no image, and record 4 lies
// beyond the three added.
TEST_F(ThumbCacheTest, MissesAndRecordsWithoutAUsableThumbnail)
{
    CKesDoc* doc = OpenWith(3, [](int id) { return id == 2 ? QSize() : QSize(10, 10); });
    ASSERT_TRUE(doc);
    const char junk[] = "not an image";
    ASSERT_TRUE(doc->m_mainSet.WriteThumbnail(3, junk, sizeof junk));

    // An allocated entry not yet filled is no hit.
    ThumbCacheEntry* e = doc->FindCacheSlot(1, true);
    ASSERT_TRUE(e);
    EXPECT_NE(e->nRecordId, 1);
    // The number alone now matches, yet the lookup must still refuse the entry, because no
    // thumbnail has been put in it.
    e->nRecordId = 1;
    EXPECT_FALSE(doc->FindCacheSlot(1, false));

    for (int id : {2, 3, 4}) {  // no thumbnail, undecodable bytes, no record
        // The bitmap starts out non-null so that the check below shows a failed call clears it,
        // not merely leaves it alone.
        QImage bitmap(1, 1, QImage::Format_RGB32);
        EXPECT_FALSE(doc->GetThumbnail(id, true, &bitmap)) << id;
        EXPECT_TRUE(bitmap.isNull());
        EXPECT_FALSE(doc->FindCacheSlot(id, false));
    }
    // Undecodable bytes leave a cached entry as it was.
    DIB* before = doc->GetThumbnail(1, true);
    ASSERT_TRUE(before);
    // Record 1 is cached already, so the call still succeeds with bytes it cannot decode, and the
    // same image pointer must come back afterwards.
    EXPECT_TRUE(doc->CacheThumbnailData(1, junk, sizeof junk, nullptr));
    EXPECT_EQ(doc->GetThumbnail(1, false), before);
}

TEST_F(ThumbCacheTest, BitmapsAtThumbSizeAndWhatHintsDrop)
{
    const QSize sizes[] = {{200, 100}, {100, 200}, {64, 40}};
    CKesDoc* doc = OpenWith(3, [&](int id) { return sizes[id - 1]; });
    ASSERT_TRUE(doc);
    const QSize expected[] = {{96, 48}, {48, 96}, {64, 40}};
    DIB* images[3] = {};
    for (int id = 1; id <= 3; ++id) {
        QImage bitmap;
        images[id - 1] = doc->GetThumbnail(id, true, &bitmap);
        ASSERT_TRUE(images[id - 1]);
        EXPECT_EQ(bitmap.size(), expected[id - 1]) << id;
        // JPEG shifts colours slightly, so hues are compared in steps of ten degrees. Records 1 to
        // 3 have hues 47, 94 and 141, steps 4, 9 and 14, so a mixed-up picture would still show.
        EXPECT_EQ(QColor(bitmap.pixel(5, 5)).hue() / 10, ThumbColour(id).hue() / 10) << id;
    }

    // Dropping bitmaps keeps the images: new bitmaps come without the database.
    Hint(doc, HINT_DROP_BITMAPS, HINT_ALL);
    EXPECT_TRUE(doc->m_thumbCache[ThumbCacheSet(1)].hBitmap.isNull());
    // With the set closed nothing can be read from the database, so the bitmap below can only be
    // made from the cached image.
    doc->m_mainSet.Close();
    QImage bitmap;
    EXPECT_EQ(doc->GetThumbnail(1, true, &bitmap), images[0]);
    EXPECT_EQ(bitmap.size(), QSize(96, 48));
    ASSERT_TRUE(doc->m_mainSet.Open());

    // A hint for one record drops that record's entry and leaves its neighbours cached.
    Hint(doc, HINT_RECORD_THUMB_CHANGED, 2);
    EXPECT_FALSE(doc->GetThumbnail(2, false));
    EXPECT_TRUE(doc->GetThumbnail(3, false));
    Hint(doc, HINT_DATABASE_CHANGED, HINT_ALL);
    // The whole table is walked, not just the three used entries; -1 marks an entry that holds no
    // record.
    for (const ThumbCacheEntry& e : doc->m_thumbCache)
        EXPECT_EQ(e.nRecordId, -1);
}

TEST_F(ThumbCacheTest, CaptionsMediaKindsAndFilePresence)
{
    const QString present = m_dir.filePath(QStringLiteral("here.wav"));
    {
        QFile f(present);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("RIFF");
    }
    // The odd capitals in the first name check that the file type is recognised whatever its case.
    const QStringList names = {QStringLiteral("clip.WaV"), QStringLiteral("film.mov"), QStringLiteral("pic.jpg")};
    CKesDoc* doc = OpenWith(3, [](int) { return QSize(8, 8); }, [&](int id) { return names[id - 1]; });
    ASSERT_TRUE(doc);
    const int nameColumn = doc->m_mainSet.FindColumn(QStringLiteral("FileName"));
    ASSERT_GT(nameColumn, 0);

    // Both flags start true so that the false answers below show they are written even when there
    // is no caption.
    bool sound = true, video = true;
    doc->m_mainSet.m_nThumbLabelColumn = -1;
    EXPECT_TRUE(doc->GetCaption(1, &sound, &video).isEmpty());  // no caption field chosen
    EXPECT_FALSE(sound || video);

    doc->m_mainSet.m_nThumbLabelColumn = nameColumn;
    EXPECT_EQ(doc->GetCaption(1, &sound, &video), names[0]);  // not cached
    EXPECT_TRUE(sound);
    EXPECT_FALSE(video);
    EXPECT_EQ(doc->GetCaption(2, &sound, &video), names[1]);
    EXPECT_TRUE(!sound && video);

    // Cached: the entry's state, taken from the stored location.
    ASSERT_TRUE(doc->m_mainSet.WritePath(1, present));
    ASSERT_TRUE(doc->m_mainSet.WritePath(2, m_dir.filePath(QStringLiteral("gone.mov"))));
    // Loading comes after the paths are stored, because an entry takes its caption, media kind and
    // file presence when it is filled. The path given to record 2 names a file that was not
    // created.
    for (int id : {1, 2, 3})
        ASSERT_TRUE(doc->GetThumbnail(id, true));
    EXPECT_EQ(doc->m_thumbCache[ThumbCacheSet(1)].strCaption, names[0]);
    EXPECT_TRUE(doc->m_thumbCache[ThumbCacheSet(1)].bSound);
    EXPECT_TRUE(doc->IsRecordFilePresent(1));
    EXPECT_FALSE(doc->IsRecordFilePresent(2));
    EXPECT_FALSE(doc->IsRecordFilePresent(3));  // no stored location

    // The hints refresh the cached state.
    ASSERT_TRUE(QFile::remove(present));
    // Presence is remembered in the entry, so the removed file is noticed through this hint. The
    // caption works the same way below: changing the column needs its own hint to reach cached
    // entries.
    Hint(doc, HINT_FILES_CHANGED, HINT_ALL);
    EXPECT_FALSE(doc->IsRecordFilePresent(1));
    doc->m_mainSet.m_nThumbLabelColumn = -1;
    Hint(doc, HINT_CAPTION_FIELD_CHANGED, HINT_ALL);
    EXPECT_TRUE(doc->m_thumbCache[ThumbCacheSet(1)].strCaption.isEmpty());
}

}  // namespace

// PrefetchThumbnails queues records in m_thumbPrefetch, and GetThumbnail takes a record's result
// out of it into the cache. The steps build on each other: what one leaves in the map or the cache
// is what the next starts from.
TEST_F(ThumbCacheTest, ThumbnailsDecodedElsewhereAreTakenOnceAndNeverOlderThanTheStoredOnes)
{
    const QSize sizes[] = {{200, 100}, {100, 200}, {64, 40}};
    CKesDoc* doc = OpenWith(3, [&](int id) { return sizes[id - 1]; });
    ASSERT_TRUE(doc);
    doc->PrefetchThumbnails({1, 2, 3, 4});  // record 4 does not exist: remembered as nothing to show
    EXPECT_EQ(doc->m_thumbPrefetch.size(), 4u);
    EXPECT_FALSE(doc->GetThumbnail(4, true));
    EXPECT_FALSE(doc->m_thumbPrefetch.count(4));

    // Taken with their bitmaps at the display size, as if read here.
    QImage bitmap;
    DIB* first = doc->GetThumbnail(1, true, &bitmap);
    ASSERT_TRUE(first);
    EXPECT_EQ(QSize(first->GetWidth(), first->GetHeight()), QSize(200, 100));
    EXPECT_EQ(bitmap.size(), QSize(96, 48));
    EXPECT_EQ(QColor(bitmap.pixel(5, 5)).hue() / 10, ThumbColour(1).hue() / 10);
    EXPECT_FALSE(doc->m_thumbPrefetch.count(1));
    // Records 2 and 3 are still waiting at this point. A new request replaces the old list, so
    // both are dropped, and record 1 adds nothing.
    doc->PrefetchThumbnails({1});  // cached: nothing to decode; record 2's decoding is no longer wanted
    EXPECT_TRUE(doc->m_thumbPrefetch.empty());

    // A thumbnail replaced while its old bytes decode elsewhere shows the new one.
    doc->PrefetchThumbnails({3});
    ASSERT_EQ(doc->m_thumbPrefetch.size(), 1u);
    // 30x60 differs from the stored 64x40, so the size alone tells which thumbnail is shown.
    QImage picture(30, 60, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray replaced;
    QBuffer buffer(&replaced);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "JPG"));
    ASSERT_TRUE(doc->m_mainSet.WriteThumbnail(3, replaced.constData(), replaced.size()));
    // The hint follows the write: it makes the decoding of the old bytes void, so the next call
    // has to use the new ones.
    Hint(doc, HINT_RECORD_THUMB_CHANGED, 3);
    DIB* third = doc->GetThumbnail(3, true);
    ASSERT_TRUE(third);
    EXPECT_EQ(QSize(third->GetWidth(), third->GetHeight()), QSize(30, 60));

    // A record found without a thumbnail shows the one stored for it afterwards.
    Exec(doc, QStringLiteral("INSERT INTO KesData (ID, TAGS) VALUES (4, -1)"));
    // Record 4 was added by SQL and not through the set, so the set is opened again before it is
    // asked for it.
    ASSERT_TRUE(doc->m_mainSet.Open());
    doc->PrefetchThumbnails({4});
    ASSERT_TRUE(doc->m_thumbPrefetch.count(4));
    ASSERT_TRUE(doc->m_mainSet.WriteThumbnail(4, replaced.constData(), replaced.size()));
    // The map holds "nothing to show" for record 4, which would answer null as it did earlier; the
    // hint has to displace it.
    Hint(doc, HINT_RECORD_THUMB_CHANGED, 4);
    DIB* fourth = doc->GetThumbnail(4, true);
    ASSERT_TRUE(fourth);
    EXPECT_EQ(QSize(fourth->GetWidth(), fourth->GetHeight()), QSize(30, 60));
}
