#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

class CBufferedFile;
class CDateTimeValue;

// The exchange file (".kst"): fixed 128-byte ASCII blocks, then length-prefixed chunks.
//
//   header  "KST\0", two words not interpreted, at 12 "INTL" for Windows text (anything else
//           marks Mac text), numbers at 16 and 32 not interpreted;
//   table   "TBL\0", the field count at 4, the record count at 20, the name at 36;
//   fields  one "DEF\0" block each: name at 4, type tag at 36, largest data size at 40;
//   records per record one chunk per field: "FLD\0", the data length at 4, the data at 20;
//   then, optionally, a second table "Collection Info" of one field and one record.
//
// Numbers are decimal digits ending at the first other byte. The file comes from outside: every
// number is checked for overflow, a length is checked against the bytes left and against the
// reader's buffer before anything is read or allocated, and a text ends at its chunk's end when
// its zero byte is missing.

// The results of the block and chunk readers.
inline constexpr int KST_READ_OK = 0;
inline constexpr int KST_SHORT_READ = 2;   // fewer bytes than the block or chunk needs
inline constexpr int KST_TOO_LONG = 3;     // the data is longer than the buffer
inline constexpr int KST_DAMAGED = 4;      // a wrong magic, type tag or number

inline constexpr int KST_BLOCK_SIZE = 128;
inline constexpr int KST_CHUNK_HEADER_SIZE = 20;
// The largest field size a definition may name: more is taken for a damaged file.
inline constexpr std::int32_t KST_MAX_FIELD_SIZE = 16 * 1024 * 1024;
// Field positions of the records table.
inline constexpr int KST_FIELD_VOLUME = 0;
inline constexpr int KST_FIELD_THUMBNAIL = 12;
inline constexpr int KST_FIELD_LAST_OFFERED = 20;
inline constexpr int KST_FIELD_DESCRIPTION = 21;
inline constexpr int KST_FIELD_PATH = 22;
inline constexpr int KST_FIELD_KEYWORDS = 23;
inline constexpr int KST_OFFERED_FIELDS = 20;
// Keyword texts are cut to this many characters.
inline constexpr int KST_KEYWORD_LENGTH = 63;
// Thumbnail data up to this size means no thumbnail.
inline constexpr int KST_NO_THUMBNAIL_SIZE = 128;
inline constexpr const char* kCollectionInfoTable = "Collection Info";

struct ExchangeHeader {
    bool bMacText = false;  // the word at offset 12 is not "INTL"
};
struct ExchangeTable {
    std::int32_t nFields = 0;
    std::int32_t nRecords = 0;
    QByteArray name;        // up to its zero byte, at most 31 bytes
};
struct ExchangeFieldDef {
    QByteArray name;
    char tag[5] = {};
    std::int32_t nMaxSize = 0;
    int nSqlType = 12;      // the ODBC type offered for the mapping (text for an unknown tag)
};

// Each reads one 128-byte block at the file's position: 0 when it is right, 2 on a short read,
// 4 for a wrong magic, type tag or number.
int ReadExchangeHeader(CBufferedFile& file, ExchangeHeader& header);
int ReadExchangeTable(CBufferedFile& file, ExchangeTable& table);
int ReadExchangeFieldDef(CBufferedFile& file, ExchangeFieldDef& def);
// Reads one chunk. `length` gives the buffer's capacity and returns the data's length. 2 on a
// short read (also a length past the end of the file), 4 for a wrong magic or length, 3 for
// data longer than the buffer; with skip the data is passed over, else read into buffer.
int ReadExchangeChunk(char* buffer, std::int32_t& length, CBufferedFile& file, bool skip);

// The ODBC type of a type tag; false for an unknown tag.
bool ExchangeTagType(const char tag[4], int* sqlType);
// A decimal number at the start of a slot: digits up to the first other byte, no sign. False
// when it does not fit 32 bits; no digits read as 0.
bool ParseExchangeNumber(const char* slot, int size, std::int32_t* value);

// Mac Roman to Windows-1252: each CR becomes CR LF, bytes from 0x80 up go through the table,
// others pass. Converts up to the source's zero byte, or `length` bytes without one; the
// destination must hold 2 * length + 1 bytes. The bytes written plus one (a zero is written).
int MacTextToWindows(char* destination, const char* source, int length);
// A text of a chunk: up to its zero byte or the chunk's end, converted from Mac text when
// `mac`, read as Windows-1252.
QString ExchangeText(const char* data, int length, bool mac);
// Whether "JFIF" begins at one of the first length / 4 byte positions.
bool ContainsJfif(const unsigned char* data, qsizetype length);
// For the tag "PICT": a JPEG stream inside the picture ("JFIF" within its first quarter, the
// FF D8 before it) becomes the data, and the tag "jpeg". Otherwise nothing changes.
void ExtractJpegFromPict(char* tag, const unsigned char*& data, qsizetype& length);
// A Mac path in this system's form, in one pass: ':' becomes '/'; with `sanitize` every
// comma, double quote, '*', '%', '<', '>', '?', '|', '/' and '\' of the Mac names becomes '_'.
QString ConvertMacPathSeparators(const QString& text, bool sanitize);
// A date text "y\tm\td\th\tmin\ts": six whole numbers, years 0 to 99 meaning 1900 to 1999. False
// for anything else, and for a date or time that does not exist or that CDateTimeValue does not
// hold.
bool ParseExchangeDate(const QString& text, CDateTimeValue& value);
// The keywords of a keywords text: split at tabs, each cut to 63 characters, empty ones left out.
QStringList SplitExchangeKeywords(const QString& text);
