/*
 * Reads the blocks and chunks of an exchange file and turns their raw contents into texts, dates,
 * keywords and pictures. The block readers run in file order, because each takes the bytes at the
 * current position: header, table, field definitions, then chunks. The header's bMacText has to be
 * carried by the caller to ExchangeText, which chooses the conversion by it. The conversion
 * functions work on memory alone and keep no state between calls.
 */
#include "ExchangeFile.h"

#include "BufferedFile.h"
#include "CountedText.h"

#include "app/DateTimeValue.h"

#include <cstring>
#include <limits>

namespace {

// Mac Roman bytes 0x80 to 0xFF as Windows-1252 bytes.
constexpr unsigned char kMacToWindows[128] = {
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,
    0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,
    0x86, 0xB0, 0xA2, 0xA3, 0xA7, 0xB7, 0xB6, 0xDF, 0xAE, 0xA9, 0x99, 0xB4, 0xA8, 0x3F, 0xC6, 0xD8,
    0x38, 0xB1, 0xAB, 0xBB, 0xA5, 0xB5, 0x3F, 0x3F, 0x3F, 0x70, 0x3F, 0xAA, 0xBA, 0x3F, 0xE6, 0xF8,
    0xBF, 0xA1, 0xAF, 0x76, 0x83, 0x7E, 0x3F, 0xAB, 0xBB, 0x85, 0x20, 0xC0, 0xC3, 0xD5, 0x8C, 0x9C,
    0x97, 0x2D, 0x22, 0x22, 0x92, 0x92, 0xF7, 0x3F, 0xFF, 0x9F, 0x2F, 0xA4, 0x3C, 0x3E, 0x3F, 0x3F,
    0x87, 0xB7, 0xB8, 0xBB, 0x89, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4,
    0x3F, 0xD2, 0xDA, 0xDB, 0xD9, 0x69, 0x5E, 0x7E, 0xAF, 0x3F, 0xB7, 0xB0, 0xB8, 0x22, 0x3F, 0x3F,
};

bool ReadBlock(CBufferedFile& file, char (&block)[KST_BLOCK_SIZE])
{
    return file.Read(block, KST_BLOCK_SIZE) == KST_BLOCK_SIZE;
}

// Four bytes are compared, so for a three-letter magic the zero that ends the literal has to match
// too.
bool HasMagic(const char* block, const char* magic)
{
    return std::memcmp(block, magic, 4) == 0;
}

// A zero-ended text of a slot, at most `limit` bytes.
QByteArray SlotText(const char* slot, int size, int limit)
{
    int n = 0;
    while (n < size && n < limit && slot[n] != '\0')
        ++n;
    return QByteArray(slot, n);
}

}  // namespace

// The sum is checked after each digit, so it is at most 2147483647 before the next multiplication
// and cannot overflow 64 bits. "2147483648" gives false and leaves *value as it was; "12 " gives
// 12. With no sign accepted, a result is never negative.
bool ParseExchangeNumber(const char* slot, int size, std::int32_t* value)
{
    std::int64_t n = 0;
    for (int i = 0; i < size && slot[i] >= '0' && slot[i] <= '9'; ++i) {
        n = n * 10 + (slot[i] - '0');
        if (n > std::numeric_limits<std::int32_t>::max())
            return false;
    }
    *value = std::int32_t(n);
    return true;
}

bool ExchangeTagType(const char tag[4], int* sqlType)
{
    struct Tag {
        const char* text;
        int type;
    };
    static constexpr Tag kTags[] = {{"shor", 4}, {"long", 4}, {"magn", 4}, {"BINA", -4}, {"DTTM", 11},
                                    {"sing", 12}, {"doub", 12}, {"text", 12}, {"MTOM", 12}};
    // The four bytes are compared as they are, so case matters and the tag needs no ending zero.
    for (const Tag& t : kTags) {
        if (std::memcmp(tag, t.text, 4) == 0) {
            *sqlType = t.type;
            return true;
        }
    }
    return false;
}

int ReadExchangeHeader(CBufferedFile& file, ExchangeHeader& header)
{
    char block[KST_BLOCK_SIZE];
    if (!ReadBlock(file, block))
        return KST_SHORT_READ;
    if (!HasMagic(block, "KST"))
        return KST_DAMAGED;
    header.bMacText = std::memcmp(block + 12, "INTL", 4) != 0;
    return KST_READ_OK;
}

int ReadExchangeTable(CBufferedFile& file, ExchangeTable& table)
{
    char block[KST_BLOCK_SIZE];
    if (!ReadBlock(file, block))
        return KST_SHORT_READ;
    if (!HasMagic(block, "TBL") || !ParseExchangeNumber(block + 4, 16, &table.nFields)
        || !ParseExchangeNumber(block + 20, 16, &table.nRecords))
        return KST_DAMAGED;
    table.name = SlotText(block + 36, 92, 31);
    return KST_READ_OK;
}

int ReadExchangeFieldDef(CBufferedFile& file, ExchangeFieldDef& def)
{
    char block[KST_BLOCK_SIZE];
    def = ExchangeFieldDef{};
    if (!ReadBlock(file, block))
        return KST_SHORT_READ;
    // Name and tag are filled before the magic is checked, so a caller has them even when the
    // result is KST_DAMAGED. The fresh def supplies the zero in tag[4].
    def.name = SlotText(block + 4, 32, 31);
    std::memcpy(def.tag, block + 36, 4);
    if (!HasMagic(block, "DEF"))
        return KST_DAMAGED;
    std::int32_t size = 0;
    if (!ParseExchangeNumber(block + 40, 88, &size) || size > KST_MAX_FIELD_SIZE)
        return KST_DAMAGED;
    def.nMaxSize = size;
    if (!ExchangeTagType(def.tag, &def.nSqlType)) {
        // Offered as text of no size.
        def.nSqlType = 12;
        def.nMaxSize = 0;
        return KST_DAMAGED;
    }
    return KST_READ_OK;
}

int ReadExchangeChunk(char* buffer, std::int32_t& length, CBufferedFile& file, bool skip)
{
    char header[KST_CHUNK_HEADER_SIZE];
    if (file.Read(header, KST_CHUNK_HEADER_SIZE) != KST_CHUNK_HEADER_SIZE)
        return KST_SHORT_READ;
    std::int32_t size = 0;
    if (!HasMagic(header, "FLD") || !ParseExchangeNumber(header + 4, 16, &size))
        return KST_DAMAGED;
    // The order of the checks decides the result: a length past the end of the file is a short
    // read even if it also exceeds the buffer. After KST_TOO_LONG the file stands behind the
    // chunk's header with the data unread, and length is unchanged.
    if (size > file.Remaining())
        return KST_SHORT_READ;
    if (size > length)
        return KST_TOO_LONG;
    // Skipping comes after the capacity check, so length has to be large enough for the data even
    // when buffer is not used.
    if (skip) {
        if (!file.Seek(file.Pos() + size))
            return KST_SHORT_READ;
    } else if (file.Read(buffer, size) != size) {
        return KST_SHORT_READ;
    }
    length = size;
    return KST_READ_OK;
}

// A text of CRs alone doubles in size, which is why the destination needs 2 * length + 1 bytes.
// The three bytes a, CR, b become a, CR, LF, b and a zero, and 5 is returned.
int MacTextToWindows(char* destination, const char* source, int length)
{
    int out = 0;
    for (int i = 0; i < length && source[i] != '\0'; ++i) {
        const auto b = static_cast<unsigned char>(source[i]);
        if (b == '\r') {
            destination[out++] = '\r';
            destination[out++] = '\n';
        } else {
            destination[out++] = char(b >= 0x80 ? kMacToWindows[b - 0x80] : b);
        }
    }
    destination[out] = '\0';
    return out + 1;
}

QString ExchangeText(const char* data, int length, bool mac)
{
    if (length <= 0)
        return QString();
    if (!mac) {
        const void* nul = std::memchr(data, '\0', size_t(length));
        return DecodeCp1252(QByteArrayView(data, nul ? static_cast<const char*>(nul) - data : length));
    }
    QByteArray converted(2 * qsizetype(length) + 1, Qt::Uninitialized);
    const int n = MacTextToWindows(converted.data(), data, length);
    // The count includes the ending zero, which is not part of the text.
    return DecodeCp1252(QByteArrayView(converted.constData(), n - 1));
}

bool ContainsJfif(const unsigned char* data, qsizetype length)
{
    // Of 400 bytes the starts 0 to 99 are tried.
    for (qsizetype i = 0; i < length / 4 && i + 4 <= length; ++i)
        if (std::memcmp(data + i, "JFIF", 4) == 0)
            return true;
    return false;
}

void ExtractJpegFromPict(char* tag, const unsigned char*& data, qsizetype& length)
{
    if (std::memcmp(tag, "PICT", 4) != 0)
        return;
    qsizetype jfif = -1;
    for (qsizetype i = 0; i < length / 4 && i + 4 <= length; ++i) {
        if (std::memcmp(data + i, "JFIF", 4) == 0) {
            jfif = i;
            break;
        }
    }
    if (jfif < 0)
        return;
    // Searches backwards, so the nearest FF D8 before the mark wins. With the mark at 530 and FF
    // D8 at 524, data moves on by 524 and length shrinks by 524. Nothing is copied: data still
    // points into the caller's buffer, which has to outlive it.
    for (qsizetype p = jfif - 1; p >= 0; --p) {
        if (data[p] == 0xFF && p + 1 < length && data[p + 1] == 0xD8) {
            data += p;
            length -= p;
            std::memcpy(tag, "jpeg", 4);
            return;
        }
    }
}

QString ConvertMacPathSeparators(const QString& text, bool sanitize)
{
    QString out = text;
    for (QChar& ch : out) {
        // The two replacements exclude each other for a character, so a '/' just made from ':' is
        // not turned into '_'. With sanitize "HD:a/b" becomes "HD/a_b".
        if (ch == QLatin1Char(':'))
            ch = QLatin1Char('/');
        else if (sanitize && QStringView(u",\"*%<>?|/\\").contains(ch))
            ch = QLatin1Char('_');
    }
    return out;
}

bool ParseExchangeDate(const QString& text, CDateTimeValue& value)
{
    const QStringList parts = text.split(QLatin1Char('\t'));
    if (parts.size() != 6)
        return false;
    int n[6] = {};
    for (int i = 0; i < 6; ++i) {
        const QString part = parts[i].trimmed();
        // Nine digits at most keep toInt within 32 bits.
        if (part.isEmpty() || part.size() > 9)
            return false;
        // isDigit also accepts the digits of other scripts; the comparison with '9' leaves only
        // ASCII ones. A sign is refused here as well, so no number is negative.
        for (QChar ch : part)
            if (!ch.isDigit() || ch.unicode() > '9')
                return false;
        n[i] = part.toInt();
    }
    if (n[0] <= 99)
        n[0] += 1900;
    // The month is checked before DaysInMonth is asked about it.
    if (n[1] < 1 || n[1] > 12 || n[2] < 1 || n[2] > CDateTimeValue::DaysInMonth(n[0], n[1]) || n[3] > 23 || n[4] > 59
        || n[5] > 59 || n[0] > 32767)
        return false;
    // The value is overwritten before the last check, so it may have changed even when false is
    // returned.
    value = CDateTimeValue(n[0], n[1], n[2], n[3], n[4], n[5]);
    return value.IsValid() && !value.IsEmptyDate();
}

QStringList SplitExchangeKeywords(const QString& text)
{
    QStringList keywords;
    for (const QString& piece : text.split(QLatin1Char('\t'))) {
        // Keywords are neither trimmed nor compared, so blanks and duplicates stay: "a", tab, tab,
        // "a" gives two entries.
        const QString keyword = piece.left(KST_KEYWORD_LENGTH);
        if (!keyword.isEmpty())
            keywords << keyword;
    }
    return keywords;
}
