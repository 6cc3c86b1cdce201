#include "document/KeywordList.h"
#include "document/RecordClip.h"

#include <QRandomGenerator>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

QByteArray U32(std::uint32_t v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

}  // namespace

// The block round-trips, a text whose entry would be as long as the marker included.
TEST(RecordClipTest, RoundTrip)
{
    const QString markerLong(int(CLIP_RECORD_MARKER) - 1, QLatin1Char('m'));  // 65,243 bytes
    const ClipRecord record{{QStringLiteral("Ein schöner Tag"), QString(), markerLong},
                            {QStringLiteral("Sunset"), QString(), QStringLiteral("1998")}};
    const QByteArray block = EncodeClipRecord(record);
    ClipRecord back;
    ASSERT_TRUE(DecodeClipRecord(block, back));
    EXPECT_EQ(back, record);
    EXPECT_TRUE(block.endsWith(QByteArray(kClipRecordSlack, '\0')));

    // What older writers put down: no marker (one long text), a text without its zero.
    ASSERT_TRUE(DecodeClipRecord(U32(4) + "desc" + U32(3) + QByteArray("ab\0", 3) + U32(1) + QByteArray(1, '\0'), back));
    EXPECT_EQ(back, (ClipRecord{{QStringLiteral("desc")}, {QStringLiteral("ab"), QString()}}));
}

// Damaged blocks are refused; the long-text count is bounded by the entries there are.
TEST(RecordClipTest, DamagedBlocks)
{
    const QByteArray marker = U32(CLIP_RECORD_MARKER);
    struct Case {
        const char* what;
        QByteArray block;
        bool ok;
    };
    const Case cases[] = {
        {"an entry past the end", U32(100) + "short", false},
        {"a huge length", U32(0xFFFFFFFFu) + "x", false},
        {"a marker without its count", U32(2) + "a" + QByteArray(1, '\0') + marker, false},
        {"bytes left that are no entry", U32(2) + "a" + QByteArray(1, '\0') + "xy", false},
        {"a count beyond the entries", U32(2) + "a" + QByteArray(1, '\0') + marker + U32(0x7FFFFFFF), true},
        {"nothing", QByteArray(), true},
    };
    for (const Case& c : cases) {
        ClipRecord out;
        EXPECT_EQ(DecodeClipRecord(c.block, out), c.ok) << c.what;
        if (!c.ok)
            EXPECT_EQ(out, ClipRecord()) << c.what;
    }
    ClipRecord out;
    ASSERT_TRUE(DecodeClipRecord(U32(2) + "a" + QByteArray(1, '\0') + marker + U32(0x7FFFFFFF), out));
    EXPECT_EQ(out.longTexts, QStringList{QStringLiteral("a")});
}

// Keyword list lines: blanks before, cutting at 64 characters, bars, tabs and line ends.
TEST(KeywordListTest, CuttingAndReading)
{
    const QString seventy(70, QChar(0x00E9));  // two UTF-8 bytes each: characters count, not bytes
    EXPECT_EQ(KeywordListKeywords(QStringLiteral("  Sunset|Sea  \r\n") + seventy + QStringLiteral("\nsky\tsea\t\t\r\n  \n")),
              (QStringList{QStringLiteral("Sunset!Sea"), seventy.left(64), QStringLiteral("sky"), QStringLiteral("sea")}));
    EXPECT_EQ(CleanKeyword(QStringLiteral("   ")), QString());

    // UTF-8 when valid, else Windows-1252; written as UTF-8 with CR LF.
    EXPECT_EQ(KeywordListText("Caf\xC3\xA9"), QStringLiteral("Café"));
    EXPECT_EQ(KeywordListText("Caf\xE9 \x80"), QStringLiteral("Café €"));
    EXPECT_EQ(KeywordListData({QStringLiteral("Café"), QStringLiteral("b")}), QByteArray("Caf\xC3\xA9\r\nb\r\n"));
}

// A bounded run of the fuzz target's checks on random and mutated blocks: the readers never
// read outside their data, and what decodes encodes to a block that decodes the same.
TEST(RecordClipTest, BoundedFuzzLoop)
{
    QRandomGenerator random(26);
    const QByteArray seed = EncodeClipRecord({{QStringLiteral("d")}, {QStringLiteral("a"), QStringLiteral("bc")}});
    for (int i = 0; i < 4000; ++i) {
        QByteArray block = seed.first(int(random.bounded(seed.size() + 1)));
        for (int flips = int(random.bounded(6)); flips > 0 && !block.isEmpty(); --flips)
            block[int(random.bounded(block.size()))] = char(random.bounded(256));
        if (i % 4 == 0) {
            block.resize(int(random.bounded(64)));
            for (char& c : block)
                c = char(random.bounded(256));
        }
        ClipRecord out;
        if (DecodeClipRecord(block, out)) {
            ClipRecord again;
            ASSERT_TRUE(DecodeClipRecord(EncodeClipRecord(out), again));
            ASSERT_EQ(again, out);
        }
        KeywordListKeywords(KeywordListText(block));
    }
}
