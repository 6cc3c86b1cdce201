// The card player and its reader: a hand-built card read back field by field, the real player
// program reading whole cards in its check mode (patched into itself, as a written card is), and
// damaged cards refused with a message and a non-zero exit.

#include "CardTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

using namespace kes::test;

namespace {

// The player program as built, used as the stub in front of the card data. If it cannot be read,
// the result is empty and the EXPECT has marked the test as failed.
QByteArray PlayerBytes()
{
    QFile f(QStringLiteral(KES_CARD_PLAYER));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

struct Verdict
{
    // -1 stays apart from the player's own codes: 0 for a good card and 1 for a refused one.
    int exitCode = -1;
    QByteArray output;
};

// Runs `card` as a program in its check mode.
Verdict RunCard(const QByteArray& card)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Mavlet00.exe"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(card);
    // Closed before the start: Linux does not run a program while it is open for writing, and the
    // last bytes might still be in the buffer.
    f.close();
    // A newly written file has no execute permission.
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(path, {QStringLiteral("--check")});
    EXPECT_TRUE(p.waitForFinished(60000));
    // A crash is reported as -1 and so cannot pass for a refusal with exit code 1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll()};
}

} // namespace

TEST(CardReader, ReadsEveryFieldOfAHandBuiltCard)
{
    const HandCard c = ThreeImageCard();
    // 16 bytes, the 8 of the marker, 8 zeros to be patched and 4 more make 36. The length is given
    // because the text would otherwise end at its first zero.
    const QByteArray stub("0123456789abcdefMAV_DATA\0\0\0\0\0\0\0\0tail", 36);
    const QByteArray file = BuildHandCard(stub, c);
    CardData d;
    QString error;
    ASSERT_TRUE(ReadCard(file, &d, &error)) << error.toStdString();
    EXPECT_EQ(d.playerSize, stub.size());
    EXPECT_EQ(d.title, "Holiday");
    EXPECT_EQ(d.text, "Some text");
    EXPECT_EQ(d.fullImageWidth, 320u);
    EXPECT_EQ(d.gridHeight, 3u);
    // The colour, the height -13 and the weight 400 are not in HandCard; BuildHandCard writes them
    // as constants, so the two places change together.
    EXPECT_EQ(d.textColour, 0xC0C0C0u);
    EXPECT_EQ(d.font.height, -13);
    EXPECT_EQ(d.font.weight, 400);
    EXPECT_EQ(d.font.faceName, "DejaVu Sans");
    EXPECT_EQ(d.flags, std::uint32_t(CardFlagFirstCaptions | CardFlagSecondCaptions));
    ASSERT_EQ(d.images.size(), 3);
    EXPECT_EQ(d.images[1].secondCaption, "zwei");
    // 255 is the longest caption that a single length byte can describe.
    EXPECT_EQ(d.images[2].secondCaption, QString(255, 'x'));
    for (qsizetype i = 0; i < 3; ++i) {
        // The card stores image offsets from the start of the card data. The reader turns them
        // into positions in the whole file, so they can be used here without adding the stub's
        // size.
        EXPECT_EQ(file.mid(d.images[i].offset, d.images[i].length), c.jpegs[i]) << i;
        EXPECT_EQ(d.images[i].firstCaption, QString::fromUtf8(c.firstCaptions[i]));
    }
}

TEST(CardReader, CardWithoutImagesOrTextReads)
{
    // Without images there is no entry table, and the title is the only string left between the
    // header and the end of the data.
    HandCard c;
    c.text.clear();
    CardData d;
    QString error;
    ASSERT_TRUE(ReadCard(BuildHandCard("stub", c), &d, &error)) << error.toStdString();
    EXPECT_TRUE(d.images.isEmpty());
    EXPECT_TRUE(d.text.isEmpty());
}

// Each damage is a patch at an offset from the card data start (D0), the value little-endian.
TEST(CardReader, DamagedCardsAreRefused)
{
    const QByteArray stub = "player";
    const QByteArray good = BuildHandCard(stub, ThreeImageCard());
    const qsizetype d0 = stub.size();
    struct Damage { const char* what; qsizetype at; std::uint32_t value; };
    // Entries are 12 bytes each: + 12 is the second image's and + 24 the third's, with the first
    // caption's offset at 0 and the image's offset at 8. Most values sit just past a limit or
    // break the order of the parts.
    const Damage damages[] = {
        {"magic", 0, 0x41414141},
        {"image count far too large", 8, 0x10000000},
        {"image count one too many", 8, 4},
        {"image box zero", 12, 0},
        {"image box huge", 16, 100000},
        {"grid zero", 20, 0},
        {"text offset beyond the file", 28, 0x7FFFFFF0},
        {"text length beyond the file", 32, 0xFFFFFFFF},
        {"text offset before the strings", 28, 50},
        {"string block misplaced", 94, 100},
        {"caption offset outside the strings", kCardHeaderSize + 0, 0xFFFF},
        {"caption offset into the text", kCardHeaderSize + 12, 0},
        {"images out of order", kCardHeaderSize + 12 + 8, 1},
        {"image beyond the file", kCardHeaderSize + 24 + 8, 0x00FFFFFF},
        {"two images at one offset", kCardHeaderSize + 24 + 8, 0},
        {"caption without its flag", 98, 0},
    };
    for (const Damage& dm : damages) {
        QByteArray bad = good;
        std::uint32_t value = dm.value;
        // This value depends on the lengths of the strings, so it is taken from the good card: the
        // second image's caption is pointed at the text offset from the header, the first byte
        // behind the strings.
        if (QByteArrayView(dm.what) == "caption offset into the text")
            value = qFromLittleEndian<std::uint32_t>(good.constData() + d0 + 28);
        // Gives the third image the offset of the second, which leaves the second without any
        // length.
        if (QByteArrayView(dm.what) == "two images at one offset")
            value = qFromLittleEndian<std::uint32_t>(good.constData() + d0 + kCardHeaderSize + 12 + 8);
        PutU32(&bad, d0 + dm.at, value);
        CardData d;
        QString error;
        EXPECT_FALSE(ReadCard(bad, &d, &error)) << dm.what;
        EXPECT_FALSE(error.isEmpty()) << dm.what;
    }
    HandCard longFace = ThreeImageCard();
    // A name that fills the whole field leaves no zero byte to end it.
    longFace.face = QByteArray(kCardFaceSize, 'F');
    CardData faceless;
    EXPECT_FALSE(ReadCard(BuildHandCard(stub, longFace), &faceless, nullptr)) << "face name not terminated";

    // Cut files and a trailing size that points anywhere.
    for (qsizetype cut : {0, 3, 4, 50, int(good.size()) - 5, int(good.size()) - 1}) {
        CardData d;
        EXPECT_FALSE(ReadCard(QByteArrayView(good).first(cut), &d, nullptr)) << cut;
    }
    // The last four bytes hold the player's size, here 6, which is where the card data starts. 0
    // and 1 point into the stub, the other two to the end of the file or beyond.
    for (std::uint32_t player : {0u, 1u, 0xFFFFFFFFu, std::uint32_t(good.size())}) {
        QByteArray bad = good;
        PutU32(&bad, bad.size() - 4, player);
        CardData d;
        EXPECT_FALSE(ReadCard(bad, &d, nullptr)) << player;
    }
}

TEST(CardReader, RandomDamageNeverCrashes)
{
    const QByteArray good = BuildHandCard("stub", ThreeImageCard());
    // A fixed seed makes a failing round come back in the next run.
    std::mt19937 random(20261219);
    for (int round = 0; round < 20000; ++round) {
        QByteArray bad = good;
        const int flips = 1 + int(random() % 6);
        for (int i = 0; i < flips; ++i)
            bad[random() % bad.size()] = char(random());
        // About one round in four also loses its tail, possibly down to nothing.
        if (random() % 4 == 0)
            bad.truncate(qsizetype(random() % bad.size()));
        CardData d;
        // The result is ignored on purpose: a changed byte may fall into picture data or a caption
        // and leave a card that still reads. Only surviving the call counts.
        ReadCard(bad, &d, nullptr);
    }
    SUCCEED();
}

TEST(CardPlayer, StubCarriesTheMarkerOnce)
{
    const QByteArray player = PlayerBytes();
    const qsizetype at = player.indexOf("MAV_DATA");
    ASSERT_GE(at, 0);
    // A card is written by patching the first marker found, so a second copy in the program could
    // get the size in the wrong place.
    EXPECT_EQ(player.indexOf("MAV_DATA", at + 1), -1);
    // Room for the two 32-bit values that are patched in behind the marker; it has to be zero in
    // the bare player.
    EXPECT_EQ(player.mid(at + 8, 8), QByteArray(8, '\0'));
}

TEST(CardPlayer, ReadsAWholeCardInItselfAndExitsWithItsVerdict)
{
    const QByteArray player = PlayerBytes();
    const Verdict ok = RunCard(BuildHandCard(player, ThreeImageCard()));
    EXPECT_EQ(ok.exitCode, 0) << ok.output.toStdString();
    EXPECT_TRUE(ok.output.contains("3 images")) << ok.output.toStdString();

    // A damaged image stream, a damaged header and the bare player: a message and exit 1.
    HandCard badJpeg = ThreeImageCard();
    // The offsets are worked out from the new length, so the layout is still right and only
    // decoding the picture can reveal the damage.
    badJpeg.jpegs[1] = QByteArray(300, 'j');
    QByteArray badHeader = BuildHandCard(player, ThreeImageCard());
    // Offset 8 of the card data is the image count. The bare player in the list below has no card
    // data at all.
    PutU32(&badHeader, player.size() + 8, 0x7FFFFFFF);
    for (const QByteArray& bad : {BuildHandCard(player, badJpeg), badHeader, player}) {
        const Verdict v = RunCard(bad);
        EXPECT_EQ(v.exitCode, 1) << v.output.toStdString();
        EXPECT_TRUE(v.output.contains("damaged card")) << v.output.toStdString();
    }
}
