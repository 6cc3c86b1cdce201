// The card reader of the player program: finds the card data behind the player and checks
// every count, offset and length against the file before anything is shown. Widget-free, so
// that the tests and the fuzz target use the same code as the player.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>

// Card layout (numbers little-endian 32-bit, offsets from the first byte after the player):
//   header (102 bytes), n image entries of 12 bytes, the string block (counted strings), the
//   card text, the JPEG streams back to back, and after the card data the player's size.
inline constexpr qsizetype kCardHeaderSize = 102;
inline constexpr qsizetype kCardEntrySize = 12;
inline constexpr qsizetype kCardFontSize = 50;
inline constexpr qsizetype kCardFaceSize = 32;
inline constexpr char kCardMagic[] = "MAV_CARD";

enum CardFlag : std::uint32_t {
    CardFlag3DPads = 0x1,
    CardFlagFirstCaptions = 0x2,
    CardFlagSecondCaptions = 0x4,
    CardFlagDecompressAll = 0x8,
    CardFlagGreyScale = 0x10,
};

struct CardFont
{
    std::int16_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
    std::uint8_t italic = 0, underline = 0, strikeOut = 0, charSet = 0, outPrecision = 0,
                 clipPrecision = 0, quality = 0, pitchAndFamily = 0;
    QByteArray faceName; // at most 31 bytes, no terminator
};

struct CardImage
{
    QString firstCaption, secondCaption;
    qint64 offset = 0; // from the start of the file
    qint64 length = 0;
};

struct CardData
{
    qint64 playerSize = 0;
    std::uint32_t fullImageWidth = 0, fullImageHeight = 0, gridWidth = 0, gridHeight = 0;
    std::uint32_t textColour = 0, backColour = 0, flags = 0;
    CardFont font;
    QString title, text;
    QList<CardImage> images;
};

// Reads the card in `file` (the whole card file). On a damaged card returns false and says why
// in *error; *card is then unspecified.
bool ReadCard(QByteArrayView file, CardData* card, QString* error);

// The player size stored in the trailing four bytes, or -1 when the file is too short.
qint64 TrailingPlayerSize(QByteArrayView file);
