// The card engine: the font text and record, the counter, the stored settings, a card written
// with the real player and read back (by the player's reader and by the player itself), the
// fitting loop, the prepared state after failures, and the messages of records that cannot go
// on a card.

#include "CardRecordsTest.h"

#include "database/KesSet.h"
#include "output/MavEngine.h"
#include "output/player/CardReader.h"
#include "platform/framework/MessageBox.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QtEndian>

#include <gtest/gtest.h>

namespace fw = platform::framework;
using kes::test::CardRecordsTest;

// Thirteen numbers and a quoted face name make up the text form. The quotes matter because a face
// name may hold a space, as here; without them it would read as two items.
TEST(MavFont, TextRoundTripAndTheFourteenItemRule)
{
    CMavFont f;
    f.height = -13;
    f.weight = 700;
    f.italic = 1;
    f.charSet = 0;
    f.pitchAndFamily = 34;
    f.faceName = "DejaVu Sans";
    const QString text = CMavEngine::FontToString(f);
    EXPECT_EQ(text, "-13 0 0 0 700 1 0 0 0 0 0 0 34 \"DejaVu Sans\"");
    CMavFont back;
    ASSERT_TRUE(CMavEngine::StringToFont(text, &back));
    EXPECT_EQ(back, f);

    // Fewer than 14 items leave the font as it was; a long face name is read bounded.
    for (const char* bad : {"", "1 2 3", "-13 0 0 0 700 1 0 0 0 0 0 0 34 DejaVu", "-13 0 0 0 700 1 0 0 0 0 0 0 34 \"\""}) {
        // The copy starts filled, so a parser that stored items while reading would be seen: "1 2
        // 3" would leave 1 as the height in place of -13. The last two texts do have their
        // thirteen numbers and are refused for the face alone, unquoted in one and empty in the
        // other.
        CMavFont kept = f;
        EXPECT_FALSE(CMavEngine::StringToFont(QString::fromLatin1(bad), &kept)) << bad;
        EXPECT_EQ(kept, f) << bad;
    }
    CMavFont longFace;
    // The thirteenth number lands in pitchAndFamily. The 500 letters are cut to 31, which leaves
    // room for a closing zero in the 32-byte name of the packed record.
    ASSERT_TRUE(CMavEngine::StringToFont("1 2 3 4 5 6 7 8 9 10 11 12 13 \"" + QString(500, 'F') + "\"", &longFace));
    EXPECT_EQ(longFace.faceName, QByteArray(31, 'F'));
    EXPECT_EQ(longFace.pitchAndFamily, 13);
}

// The record is little-endian and 50 bytes long: 16-bit values first (height at 0, width at 2,
// weight at 8), single bytes up to pitchAndFamily at 17, then 32 bytes of name from 18.
TEST(MavFont, PackedRecordLayout)
{
    CMavFont f;
    f.height = -70000;  // cut to 16 bits
    f.width = 2;
    f.weight = 400;
    f.italic = 1;
    f.pitchAndFamily = 0x22;
    f.faceName = QByteArray(40, 'A');
    const QByteArray b = CMavEngine::PackFont(f);
    ASSERT_EQ(b.size(), 50);
    // The low 16 bits are kept, so the height wraps and is not clamped: -70000 + 65536 = -4464.
    EXPECT_EQ(qFromLittleEndian<std::int16_t>(b.constData()), std::int16_t(-70000));
    EXPECT_EQ(qFromLittleEndian<std::int16_t>(b.constData() + 2), 2);
    EXPECT_EQ(qFromLittleEndian<std::int16_t>(b.constData() + 8), 400);
    EXPECT_EQ(b[10], 1);
    EXPECT_EQ(b[17], 0x22);
    EXPECT_EQ(b.mid(18, 32), QByteArray(31, 'A') + '\0');
}

// The digits in the path decide just whether to step; the new value comes from the counter passed
// in. So "/aaa12.exe" with counter 05 gives 06, not 13. The result keeps two places, which takes
// 99 to 00.
TEST(MavEngine, CounterTableAndUtf8Cuts)
{
    struct Case { const char* path; const char* counter; const char* next; };
    const Case cases[] = {
        {"/home/u/cards/Mavlet07.exe", "07", "08"},
        {"/home/u/cards/Mavlet99.exe", "99", "00"},
        {"/home/u/cards/Mavlet.exe", "07", nullptr},
        {"/home/u/cards/Mavlet7.exe", "07", nullptr},
        {"/home/u/v12.d/card", "07", nullptr},        // the '.' of a folder is no extension
        {"/home/u/v12.d/card34.x", "34", "35"},
        {"12.exe", "05", nullptr},                    // digits before position 3 do not count
        {"/ab12/.exe", "05", nullptr},                // nor digits of a folder name
        {"/aaa12.exe", "05", "06"},
    };
    for (const Case& c : cases) {
        QString next = QStringLiteral("unchanged");
        const bool stepped = CMavEngine::NextCounter(QString::fromLatin1(c.path), QString::fromLatin1(c.counter), &next);
        EXPECT_EQ(stepped, c.next != nullptr) << c.path;
        if (c.next) {
            EXPECT_EQ(next, QString::fromLatin1(c.next)) << c.path;
        }
    }
    EXPECT_EQ(CMavEngine::CutUtf8("abc", 255), "abc");
    EXPECT_EQ(CMavEngine::CutUtf8(QByteArray(300, 'x'), 255).size(), 255);
    // The text is 254 + 2 = 256 bytes. A plain cut at 255 would keep half of the two-byte letter,
    // so the cut moves back to 254 and the result stays valid UTF-8.
    EXPECT_EQ(CMavEngine::CutUtf8(QByteArray(254, 'x') + "\xc3\xa9", 255), QByteArray(254, 'x'));
}

TEST(MavEngine, SamplePictureIsBuiltIn)
{
    // The ":/" path reads from the resources linked into the program. If the picture were missing
    // or could not be decoded, the image would be null and its size 0 x 0.
    const QImage sample(QStringLiteral(":/kes/program/data/MAV_IMAGE.jpg"));
    EXPECT_EQ(sample.size(), QSize(160, 120));
}

namespace {

// Writes quality x 100 bytes per record, so the card size follows the quality; fails record
// `failAt` while the quality is `failQuality`.
class FakeEngine : public CMavEngine {
public:
    FakeEngine() { m_nWorkers = 0; }
    int calls = 0;
    int failQuality = -1;
    int failAt = -1;

protected:
    bool RecompressRecord(CKesSet&, std::int32_t id, QIODevice& out, unsigned* messageId, QString*) override
    {
        ++calls;
        *messageId = 0;
        if (m_nQuality == failQuality && id == failAt)
            return false;
        // A short write counts as a failure. A record takes 10,000 bytes at quality 100 and 100
        // bytes at quality 1, so the tests can work out card sizes exactly.
        return out.write(QByteArray(m_nQuality * 100, char(id))) == m_nQuality * 100;
    }
};

class MavCardTest : public CardRecordsTest {
protected:
    void SetUp() override
    {
        CardRecordsTest::SetUp();
        m_nAnswer = fw::IDYES;
        // A fatal assertion returns just from the function it stands in. The macro carries it on
        // to SetUp, and GoogleTest then skips the test body, which needs the open records.
        ASSERT_NO_FATAL_FAILURE(OpenCardRecords());
    }
    QString CardPath(const QString& name) const { return m_home.filePath(name); }
};

} // namespace

namespace {
// The engine's own preparation of one record, into memory.
class OneRecordEngine : public CMavEngine {
public:
    // A failed or undecodable record comes back as a null image of size 0 x 0, which equals none
    // of the expected sizes, so callers need no separate check.
    QImage Prepare(CKesSet& set, std::int32_t id)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        unsigned messageId = 0;
        QString path;
        if (!RecompressRecord(set, id, buffer, &messageId, &path))
            return {};
        return QImage::fromData(buffer.data(), "JPEG");
    }
};
}  // namespace

// The smaller box ratio scales both sides and fractions are dropped. 650 x 600 turned is 600 x
// 650, and 240/650 makes that 221.5 x 240, so 221 x 240. For 800 x 700 the ratio 240/700 gives
// 274.3, so 274. The turn has to come before the fit: fitted first, 650 x 600 would become 260 x
// 240 and then stand 240 x 260, higher than the box.
TEST_P(MavCardTest, CardImagesFitTheBoxTurnedAsTheRecordSays)
{
    struct Case { std::int32_t id; QSize box; QSize size; const char* what; };
    const Case cases[] = {
        {4, {320, 240}, {221, 240}, "650 x 600 turned by the record"},
        {1, {320, 240}, {60, 40}, "smaller than the box: never enlarged"},
        {9, {320, 240}, {274, 240}, "800 x 700 PNG"},
        {10, {30, 30}, {20, 30}, "60 x 40 turned by its own orientation"},
    };
    for (const Case& c : cases) {
        OneRecordEngine e;
        e.m_nFullWidth = c.box.width();
        e.m_nFullHeight = c.box.height();
        e.m_nSharpness = 128;
        EXPECT_EQ(e.Prepare(*m_set, c.id).size(), c.size) << c.what;
    }
}

// The list mixes large and small pictures and is not in id order, so workers may finish in another
// order than the list's. Pictures stored as they finish would change the bytes; the cards must
// match in full.
TEST_P(MavCardTest, PicturesMadeAheadGiveTheSameCardAsOneAtATime)
{
    CRecordIDList ids;
    for (int id : {4, 1, 9, 10, 2, 3, 12, 13})
        ids.Add(id);
    QByteArray cards[2];
    for (int workers : {0, 3}) {
        CMavEngine e;
        e.m_nWorkers = workers;
        e.m_nFullWidth = 320;
        e.m_nFullHeight = 240;
        const QString path = CardPath(QStringLiteral("w%1.exe").arg(workers));
        ASSERT_TRUE(e.MakeCard(*m_set, ids, 0, false, path)) << m_messages.join('\n').toStdString();
        EXPECT_EQ(e.m_offsets.size(), 8);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        cards[workers ? 1 : 0] = f.readAll();
    }
    EXPECT_EQ(cards[0], cards[1]);
}

TEST_P(MavCardTest, CardWithTheRealPlayerReadsBack)
{
    CMavEngine e;
    e.m_strPath = CardPath("cards/Mavlet07.exe");
    QDir().mkpath(m_home.filePath("cards"));
    e.m_strCounter = "07";
    e.m_strTitle = QString(300, 'T');
    e.m_strText.clear();
    e.m_nVerticalCaption = m_nCaptionColumn;
    e.m_nHorizontalCaption = 0;
    e.m_nFullWidth = 40;
    e.m_nFullHeight = 30;
    e.m_b3DPads = 1;
    e.m_font.faceName = "Mono";
    // Taken before writing, at the default quality. A limit of 0 does not make MakeCard lower that
    // quality, so the estimate must equal the finished file's size rounded up to whole KB.
    const int estimate = e.EstimateKB(*m_set, m_ids);
    ASSERT_GT(estimate, 0);
    ASSERT_TRUE(e.MakeCard(*m_set, m_ids, 0, true)) << m_messages.join('\n').toStdString();
    // The counter moves on once the card is written, while m_strPath keeps naming the card just
    // made, which is read back below.
    EXPECT_EQ(e.m_strCounter, "08");
    ASSERT_EQ(m_messages.size(), 1);  // written; no overwrite question for a new card
    EXPECT_TRUE(m_messages[0].contains("Mavlet07.exe"));

    const QByteArray card = Read(e.m_strPath);
    const QByteArray stub = CMavEngine::Stub();
    ASSERT_EQ(stub.size(), CMavEngine::StubSize());
    const qsizetype marker = stub.indexOf("MAV_DATA");
    // MakeCard fills in the player's size behind the mark, which tells the player where the card
    // data begins. Outside the 16 bytes of mark and slot the player must be unchanged.
    EXPECT_EQ(qFromLittleEndian<std::uint32_t>(card.constData() + marker + 8), std::uint32_t(stub.size()));
    EXPECT_EQ(card.left(marker), stub.left(marker));
    EXPECT_EQ(card.mid(marker + 16, stub.size() - marker - 16), stub.mid(marker + 16));
    EXPECT_EQ((card.size() + 1023) / 1024, estimate);

    CardData d;
    QString error;
    ASSERT_TRUE(ReadCard(card, &d, &error)) << error.toStdString();
    EXPECT_EQ(d.playerSize, stub.size());
    EXPECT_EQ(d.title, QString(255, 'T'));
    EXPECT_TRUE(d.text.isEmpty());
    EXPECT_EQ(d.flags, std::uint32_t(CardFlag3DPads | CardFlagFirstCaptions));
    EXPECT_EQ(d.fullImageWidth, 40u);
    EXPECT_EQ(d.gridWidth, 4u);
    EXPECT_EQ(d.font.faceName, "Mono");
    ASSERT_EQ(d.images.size(), 3);
    const qint64 d0 = stub.size();
    // Offsets stored in the card count from the start of its data, while the reader returns
    // positions in the whole file, hence the added d0.
    const std::uint32_t textOffset = qFromLittleEndian<std::uint32_t>(card.constData() + d0 + 28);
    EXPECT_EQ(d.images[0].offset, d0 + textOffset);  // empty text: images start at the text
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(m_set->MoveToID(i + 1));
        EXPECT_EQ(d.images[i].firstCaption, m_set->GetFieldText(m_nCaptionColumn));
        // The picture table follows the 102-byte header, 12 bytes to a picture. The second 32-bit
        // value stays 0 here, as m_nHorizontalCaption is 0.
        EXPECT_EQ(qFromLittleEndian<std::uint32_t>(card.constData() + d0 + 102 + 12 * i + 4), 0u);
        QImage image;
        ASSERT_TRUE(image.loadFromData(card.mid(d.images[i].offset, d.images[i].length), "JPEG")) << i;
        EXPECT_LE(image.width(), 40);
        EXPECT_LE(image.height(), 30);
    }

    // The card runs and reads itself; writing it again asks first and keeps No.
    QProcess p;
    p.start(e.m_strPath, {QStringLiteral("--check")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    fw::SetMessageBoxHandler([](const fw::MessageBoxRequest&) { return fw::IDNO; });
    // With another title a card written in spite of the No would differ from the bytes read
    // before.
    e.m_strTitle = "other";
    EXPECT_FALSE(e.MakeCard(*m_set, m_ids, 0, true));
    EXPECT_EQ(Read(e.m_strPath), card);
}

TEST_P(MavCardTest, FittingLoopLowersTheQualityUntilTheCardFits)
{
    // The bytes that do not depend on quality: player, 102-byte header, three 12-byte table
    // entries and the 4 bytes at the end. One more byte is added in the size check below, even
    // with title and text empty.
    const qint64 fixed = CMavEngine::StubSize() + 102 + 36 + 4;
    // The second limit leaves at least 1 KB over the size at quality 70, but quality 80 needs
    // 3,000 bytes more and misses it. A limit of 1 KB cannot be met: MakeCard still succeeds, at
    // quality 1, so the check against the limit is skipped there.
    struct Case { int limitKB; int quality; };
    // Three records of quality x 100 bytes each; the loop steps 100, 90, ... and stops at 1.
    const Case cases[] = {
        {int((fixed + 3 * 100 * 100 + 2047) / 1024), 100},
        {int((fixed + 3 * 70 * 100 + 1023) / 1024) + 1, 70},
        {1, 1},
    };
    for (const Case& c : cases) {
        // The loop leaves its final quality in m_nQuality, so a reused engine would start the next
        // case from the lowered value.
        FakeEngine e;
        e.m_strPath = CardPath("fit.card");
        e.m_strTitle.clear();
        e.m_strText.clear();
        ASSERT_TRUE(e.MakeCard(*m_set, m_ids, c.limitKB, false)) << c.limitKB;
        EXPECT_EQ(e.m_nQuality, c.quality) << c.limitKB;
        const qint64 size = QFileInfo(e.m_strPath).size();
        EXPECT_EQ(size, fixed + 1 + 3 * 100 * c.quality) << c.limitKB;
        if (c.quality > 1) {
            EXPECT_LE((size + 1023) / 1024, c.limitKB);
        }
    }
}

TEST_P(MavCardTest, FailedPreparationLeavesNothingPrepared)
{
    FakeEngine e;
    e.failQuality = 90;
    e.failAt = 2;
    ASSERT_TRUE(e.Recompress(*m_set, m_ids));
    EXPECT_TRUE(e.IsPrepared());
    EXPECT_EQ(e.calls, 3);
    e.m_nQuality = 90;
    // The prepared pictures belong to the quality they were made at; changing m_nQuality is enough
    // to make them stale.
    EXPECT_FALSE(e.IsPrepared());
    EXPECT_FALSE(e.Recompress(*m_set, m_ids));
    e.m_nQuality = 100;
    EXPECT_FALSE(e.IsPrepared());  // the file of quality 100 went with the failed attempt
    ASSERT_TRUE(e.Recompress(*m_set, m_ids));
    // Three calls for the first run, two for the failed one, which stops at record 2 without
    // trying record 3, and three for the run that has to start afresh.
    EXPECT_EQ(e.calls, 3 + 2 + 3);
    EXPECT_EQ(e.m_offsets.size(), 3);
    EXPECT_EQ(e.EstimateKB(*m_set, m_ids), int((CMavEngine::StubSize() + 102 + 36 + 1 + 0 + 3 * 10000 + 4 + e.m_strTitle.toUtf8().size() +
                                                e.m_strText.toUtf8().size() + 1023) / 1024));
}

// Record 1 is good, so the failure comes after a picture has already been prepared. Neither that
// preparation nor a partial card may remain, and the one message must end with the path of the
// file at fault.
TEST_P(MavCardTest, RecordsThatCannotGoOnACardAreNamed)
{
    struct Case { std::int32_t id; const char* file; };
    const Case cases[] = {{6, "a/clip.avi"}, {8, "gone.jpg"}};
    for (const Case& c : cases) {
        m_messages.clear();
        CMavEngine e;
        e.m_strPath = CardPath("bad.card");
        CRecordIDList ids;
        ids.Add(1);
        ids.Add(c.id);
        EXPECT_FALSE(e.MakeCard(*m_set, ids, 0, false));
        EXPECT_FALSE(e.IsPrepared());
        ASSERT_EQ(m_messages.size(), 1) << c.file;
        EXPECT_TRUE(m_messages[0].endsWith("\n" + Source(c.file))) << m_messages[0].toStdString();
        EXPECT_FALSE(QFile::exists(e.m_strPath));
    }
}

TEST_P(MavCardTest, SettingsAreStoredAndCopied)
{
    {
        // Nothing here asks for a save, so the settings must have been stored by the time this
        // engine is destroyed at the end of the block. The next engine then reads them back.
        CMavEngine e;
        EXPECT_EQ(e.m_strCounter, "01");
        EXPECT_TRUE(e.m_strPath.endsWith("/Mavlet00.exe"));
        EXPECT_EQ(e.m_strText, "This is an Mavlet produced by Kestrela Pro.");
        EXPECT_EQ(e.m_strTextPath, m_home.filePath("data") + "/kestrela/mavinfo.txt");
        e.m_strCounter = "42";
        e.m_strText = "Über alles";
        e.m_nGridWidth = 5;
        e.m_nQuality = 55;  // never stored
        e.m_font.faceName = "Serif";
    }
    CMavEngine e;
    EXPECT_EQ(e.m_strCounter, "42");
    EXPECT_EQ(e.m_strText, "Über alles");
    EXPECT_EQ(e.m_nGridWidth, 5);
    EXPECT_EQ(e.m_nQuality, 100);
    EXPECT_EQ(e.m_font.faceName, "Serif");

    // CopyFrom takes over settings such as title, text, font and sharpness, but leaves the counter
    // at 77. It also drops the prepared pictures, which were made with the old settings.
    FakeEngine prepared;
    ASSERT_TRUE(prepared.Recompress(*m_set, m_ids));
    prepared.m_strCounter = "77";
    prepared.m_nSharpness = 140;
    prepared.m_strTitle = "copied";
    prepared.CopyFrom(e);
    EXPECT_EQ(prepared.m_strCounter, "77");
    EXPECT_EQ(prepared.m_nSharpness, e.m_nSharpness);
    EXPECT_EQ(prepared.m_strTitle, e.m_strTitle);
    EXPECT_EQ(prepared.m_strText, e.m_strText);
    EXPECT_EQ(prepared.m_font, e.m_font);
    EXPECT_FALSE(prepared.IsPrepared());
    EXPECT_EQ(prepared.m_nPreparedQuality, -1);
}

INSTANTIATE_TEST_SUITE_P(Engines, MavCardTest, ::testing::Values(kes::test::Engine::SQLite), kes::test::EngineName);
