// A hand-built card for the player's tests: the player program (or any stub bytes) followed by
// card data laid out by hand, so that the reader is checked against the layout, not against
// our own writer.
#pragma once

#include "output/player/CardReader.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QtEndian>

namespace kes::test {

// The parts of a card as plain values. BuildHandCard works out every offset and length, so a test
// changes a part without touching the layout.
struct HandCard
{
    QByteArray title = "Holiday";
    QByteArray text = "Some text";
    // A list that is not empty needs one caption for each jpeg, since both are read with the same
    // index.
    QList<QByteArray> firstCaptions, secondCaptions; // empty: the caption field is not set
    QList<QByteArray> jpegs;
    QByteArray face = "DejaVu Sans";
    std::uint32_t width = 320, height = 240, gridWidth = 4, gridHeight = 3, flags = 0;
};

// Writes in place and never grows the array: the four bytes from `at` must already exist.
inline void PutU32(QByteArray* b, qsizetype at, std::uint32_t v)
{
    qToLittleEndian(v, b->data() + at);
}

// One length byte and then the text, so at most 255 bytes; 256 would wrap to a length of 0.
inline QByteArray Counted(const QByteArray& s)
{
    return char(quint8(s.size())) + s;
}

inline QByteArray SmallJpeg(QColor colour, QSize size = QSize(16, 12))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

// The card file: `stub` with its marker record patched, then the card data and the trailer.
inline QByteArray BuildHandCard(QByteArray stub, const HandCard& c)
{
    // Taken before anything is appended: this size is both the start of the card data and the
    // trailer's value. Patching the marker does not change it.
    const qsizetype player = stub.size();
    const qsizetype marker = stub.indexOf("MAV_DATA");
    if (marker >= 0) {
        PutU32(&stub, marker + 8, std::uint32_t(player));
        PutU32(&stub, marker + 12, 0);
    }
    const qsizetype n = c.jpegs.size();
    const bool first = !c.firstCaptions.isEmpty(), second = !c.secondCaptions.isEmpty();
    // Zero-filled at its full size first, because string offsets count from the start of the card
    // data and begin behind the last entry.
    QByteArray head(kCardHeaderSize + kCardEntrySize * n, '\0');
    QByteArray strings = Counted(c.title);
    qint64 imageAt = 0;
    QByteArray images;
    for (const QByteArray& j : c.jpegs)
        images += j;
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype e = kCardHeaderSize + kCardEntrySize * i;
        if (first) {
            // The offset is noted before the string is appended, so it points at the length byte.
            PutU32(&head, e, std::uint32_t(head.size() + strings.size()));
            strings += Counted(c.firstCaptions[i]);
        }
        if (second) {
            PutU32(&head, e + 4, std::uint32_t(head.size() + strings.size()));
            strings += Counted(c.secondCaptions[i]);
        }
    }
    const qsizetype textOffset = head.size() + strings.size();
    // A second pass, because the images lie behind the strings and the text, whose end is known
    // only now. Each offset adds the sizes of the images before it.
    for (qsizetype i = 0; i < n; ++i) {
        PutU32(&head, kCardHeaderSize + kCardEntrySize * i + 8, std::uint32_t(textOffset + c.text.size() + imageAt));
        imageAt += c.jpegs[i].size();
    }
    memcpy(head.data(), "MAV_CARD", 8);
    PutU32(&head, 8, std::uint32_t(n));
    PutU32(&head, 12, c.width);
    PutU32(&head, 16, c.height);
    PutU32(&head, 20, c.gridWidth);
    PutU32(&head, 24, c.gridHeight);
    PutU32(&head, 28, std::uint32_t(textOffset));
    PutU32(&head, 32, std::uint32_t(c.text.size()));
    PutU32(&head, 36, 0xC0C0C0);
    PutU32(&head, 40, 0x404040);
    qToLittleEndian<std::int16_t>(-13, head.data() + 44);
    qToLittleEndian<std::int16_t>(400, head.data() + 52);
    // The name ends in a zero only if it is shorter than the field, thanks to the zero fill; a
    // full-length name gives a card the reader must refuse.
    memcpy(head.data() + 44 + 18, c.face.constData(), size_t(qMin<qsizetype>(c.face.size(), kCardFaceSize)));
    PutU32(&head, 94, std::uint32_t(kCardHeaderSize + kCardEntrySize * n));
    // The caption flags follow from the lists, so they match the entries unless a test patches
    // them afterwards.
    PutU32(&head, 98, c.flags | (first ? std::uint32_t(CardFlagFirstCaptions) : 0u) | (second ? std::uint32_t(CardFlagSecondCaptions) : 0u));
    QByteArray trailer(4, '\0');
    PutU32(&trailer, 0, std::uint32_t(player));
    return stub + head + strings + c.text + images + trailer;
}

inline HandCard ThreeImageCard()
{
    HandCard c;
    c.jpegs = {SmallJpeg(Qt::red), SmallJpeg(Qt::green), SmallJpeg(Qt::blue)};
    c.firstCaptions = {"one", "two", "three"};
    // An empty caption is still present, as a single zero byte, and 255 is the longest possible.
    c.secondCaptions = {"", "zwei", QByteArray(255, 'x')};
    return c;
}

} // namespace kes::test
