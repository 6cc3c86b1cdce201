/*
 * Turns the bytes behind the player program into a CardData, refusing a card whose numbers do not
 * fit the file. ReadCard takes the player's size from the last four bytes, cuts out the card data
 * and checks the header before it follows an offset from it. It then walks the image entries in
 * order, reading captions and deriving each image's length from where the next one starts. Offsets
 * inside the card count from its first byte; the image offsets handed out count from the start of
 * the file.
 */
#include "output/player/CardReader.h"

#include <QtEndian>

#include <cstring>

namespace {

constexpr std::uint32_t kMaxImageBox = 32767;
constexpr std::uint32_t kMaxGrid = 64;

// Reads without a bounds check, so the caller must know that four bytes exist at this place.
std::uint32_t U32(QByteArrayView b, qint64 at)
{
    return qFromLittleEndian<std::uint32_t>(b.data() + at);
}

std::int16_t I16(QByteArrayView b, qint64 at)
{
    return qFromLittleEndian<std::int16_t>(b.data() + at);
}

bool Fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// A counted string at `at` inside [lo, hi) of the card data `d`.
bool CountedString(QByteArrayView d, qint64 at, qint64 lo, qint64 hi, QString* out)
{
    // The limit hi is exclusive and the length byte itself must lie below it. With hi = 150, a
    // string at 140 may have at most 9 bytes: 140 + 1 + 9 = 150.
    if (at < lo || at >= hi)
        return false;
    const qint64 len = std::uint8_t(d[at]);
    if (at + 1 + len > hi)
        return false;
    *out = QString::fromUtf8(d.sliced(at + 1, len));
    return true;
}

// Reads 18 bytes of numbers and a 32-byte face name, 50 bytes from `at`. A name without a zero
// byte in its field is refused, which keeps it to 31 bytes.
bool ReadFont(QByteArrayView d, qint64 at, CardFont* f)
{
    f->height = I16(d, at);
    f->width = I16(d, at + 2);
    f->escapement = I16(d, at + 4);
    f->orientation = I16(d, at + 6);
    f->weight = I16(d, at + 8);
    std::uint8_t* bytes[] = {&f->italic, &f->underline, &f->strikeOut, &f->charSet,
                             &f->outPrecision, &f->clipPrecision, &f->quality, &f->pitchAndFamily};
    for (int i = 0; i < 8; ++i)
        *bytes[i] = std::uint8_t(d[at + 10 + i]);
    const QByteArrayView face = d.sliced(at + 18, kCardFaceSize);
    const qsizetype end = face.indexOf('\0');
    if (end < 0)
        return false;
    f->faceName = face.first(end).toByteArray();
    return true;
}

} // namespace

qint64 TrailingPlayerSize(QByteArrayView file)
{
    if (file.size() < 4)
        return -1;
    return U32(file, file.size() - 4);
}

bool ReadCard(QByteArrayView file, CardData* card, QString* error)
{
    *card = CardData();
    const qint64 player = TrailingPlayerSize(file);
    if (player < 0)
        return Fail(error, QStringLiteral("The file is too short to be a card."));
    const qint64 dataEnd = file.size() - 4;
    // A file shorter than header and trailer makes the right side negative, so even a player size
    // of 0 is refused. Past this test the whole 102-byte header can be read.
    if (player > dataEnd - kCardHeaderSize)
        return Fail(error, QStringLiteral("The card data is missing or cut short."));
    const QByteArrayView d = file.sliced(player, dataEnd - player);
    if (std::memcmp(d.data(), kCardMagic, 8) != 0)
        return Fail(error, QStringLiteral("The card data does not start with its marker."));
    card->playerSize = player;

    const qint64 n = U32(d, 8);
    card->fullImageWidth = U32(d, 12);
    card->fullImageHeight = U32(d, 16);
    card->gridWidth = U32(d, 20);
    card->gridHeight = U32(d, 24);
    const qint64 textOffset = U32(d, 28);
    const qint64 textLength = U32(d, 32);
    card->textColour = U32(d, 36);
    card->backColour = U32(d, 40);
    const qint64 stringOffset = U32(d, 94);
    card->flags = U32(d, 98);

    // Zero is refused here and for the grid because the player divides by the grid sizes and by
    // their product.
    if (card->fullImageWidth < 1 || card->fullImageWidth > kMaxImageBox || card->fullImageHeight < 1
        || card->fullImageHeight > kMaxImageBox)
        return Fail(error, QStringLiteral("The card's image size is out of range."));
    if (card->gridWidth < 1 || card->gridWidth > kMaxGrid || card->gridHeight < 1
        || card->gridHeight > kMaxGrid)
        return Fail(error, QStringLiteral("The card's thumbnail grid is out of range."));
    if (!ReadFont(d, 44, &card->font))
        return Fail(error, QStringLiteral("The card's font name is not terminated."));
    // Must come before n is used: it keeps the entry table inside the data and bounds the reserve
    // below by the file's size.
    if (n > (d.size() - kCardHeaderSize) / kCardEntrySize)
        return Fail(error, QStringLiteral("The card's image count does not fit the file."));
    // The string block has one possible place, right after the entries: for 3 images it is 102 +
    // 12 * 3 = 138.
    if (stringOffset != kCardHeaderSize + kCardEntrySize * n)
        return Fail(error, QStringLiteral("The card's string block is misplaced."));
    // The length is compared with what remains after textOffset, which the test before it has
    // shown not to be negative.
    if (textOffset < stringOffset || textOffset > d.size() || textLength > d.size() - textOffset)
        return Fail(error, QStringLiteral("The card's text lies outside the file."));
    const qint64 imagesStart = textOffset + textLength;

    if (!CountedString(d, stringOffset, stringOffset, textOffset, &card->title))
        return Fail(error, QStringLiteral("The card's title lies outside its string block."));
    card->text = QString::fromUtf8(d.sliced(textOffset, textLength));

    const bool first = card->flags & CardFlagFirstCaptions;
    const bool second = card->flags & CardFlagSecondCaptions;
    card->images.reserve(n);
    qint64 previous = imagesStart;
    for (qint64 i = 0; i < n; ++i) {
        const qint64 at = kCardHeaderSize + kCardEntrySize * i;
        const qint64 cap1 = U32(d, at), cap2 = U32(d, at + 4), image = U32(d, at + 8);
        CardImage img;
        // A caption offset of 0 means no caption; any other needs the matching flag.
        if ((cap1 != 0 && !first) || (cap2 != 0 && !second))
            return Fail(error, QStringLiteral("Image %1 has a caption the card does not announce.").arg(i + 1));
        if (cap1 != 0 && !CountedString(d, cap1, stringOffset, textOffset, &img.firstCaption))
            return Fail(error, QStringLiteral("A caption of image %1 lies outside the string block.").arg(i + 1));
        if (cap2 != 0 && !CountedString(d, cap2, stringOffset, textOffset, &img.secondCaption))
            return Fail(error, QStringLiteral("A caption of image %1 lies outside the string block.").arg(i + 1));
        // Images must come in file order, since each length is taken from the following start.
        // Equal starts pass here and are caught as empty below.
        if (image < previous || image >= d.size())
            return Fail(error, QStringLiteral("Image %1 lies outside the card's image data.").arg(i + 1));
        // The previous offset is turned back into a card offset first. With a player of 1000 bytes
        // and images at 500 and 800, the first has offset 1500 and length 800 - (1500 - 1000) =
        // 300.
        if (i > 0)
            card->images.last().length = image - (card->images.last().offset - player);
        img.offset = player + image;
        previous = image;
        card->images.append(img);
    }
    // The last image has no successor and runs to the end of the card data.
    if (!card->images.isEmpty()) {
        CardImage& last = card->images.last();
        last.length = d.size() - (last.offset - player);
    }
    for (qsizetype i = 0; i < card->images.size(); ++i)
        if (card->images[i].length <= 0)
            return Fail(error, QStringLiteral("Image %1 is empty.").arg(i + 1));
    return true;
}
