/*
 * Writes and reads the values of comma- or tab-separated text byte by byte, and decides how their
 * bytes become characters. The writing side quotes whatever the reading side would otherwise
 * change, so CsvValueNeedsQuotes and ReadCsvField have to be altered together. The readers share
 * one file position and one count of remaining bytes, which NextByte and GiveBack move in step.
 * ReadCsvField stops in front of a separator, so SkipCsvSeparator has to run before the next value
 * is read. Decode follows the verdict of the last Examine.
 */
#include "CsvFormat.h"

#include "BufferedFile.h"
#include "CountedText.h"

#include <QIODevice>

namespace {

// Gives -1 at the end. A failed read also zeroes the count, so the loops of the callers end there
// instead of trying the file again.
int NextByte(CBufferedFile& file, qint64& remaining)
{
    if (remaining <= 0)
        return -1;
    const int c = file.GetByte();
    if (c < 0) {
        remaining = 0;
        return -1;
    }
    --remaining;
    return c;
}

// Undoes one successful NextByte. After a -1 nothing was counted down, so the callers test for
// that first.
void GiveBack(CBufferedFile& file, qint64& remaining)
{
    file.GiveBack();
    ++remaining;
}

bool IsWhiteSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

bool CsvValueNeedsQuotes(const QByteArray& value)
{
    if (value.isEmpty())
        return false;
    for (char c : value)
        if (c == '"' || c == ',' || c == '\n' || c == '\r' || c == '\t')
            return true;
    // The reader skips blanks before a value, trims white space after one, and takes a zero
    // byte in first place for an empty value.
    return value.front() == ' ' || value.front() == '\0' || IsWhiteSpace(static_cast<unsigned char>(value.back()));
}

bool WriteCsvField(QIODevice& file, const QByteArray& value)
{
    if (!CsvValueNeedsQuotes(value))
        return value.isEmpty() || file.write(value) == value.size();
    QByteArray quoted;
    quoted.reserve(value.size() + 8);
    quoted.append('"');
    for (char c : value) {
        if (c == '"')
            quoted.append('"');
        quoted.append(c);
    }
    quoted.append('"');
    return file.write(quoted) == quoted.size();
}

bool WriteFileText(QIODevice& file, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return bytes.isEmpty() || file.write(bytes) == bytes.size();
}

void ReadCsvField(CBufferedFile& file, qint64& remaining, QByteArray& value, qsizetype limit, bool* cut)
{
    value.clear();
    bool over = false;
    // Bytes past the limit are still consumed and only not stored, so the file position ends up
    // behind the whole value whatever the limit is.
    auto append = [&](char c) {
        if (value.size() < limit)
            value.append(c);
        else
            over = true;
    };
    int c = NextByte(file, remaining);
    while (c == ' ')
        c = NextByte(file, remaining);
    // One test covers both -1 and the zero byte. The zero byte stays consumed; it is not given
    // back.
    if (c <= 0) {
        // The end of the file, or a zero byte: an empty value.
        if (cut)
            *cut = false;
        return;
    }
    if (c == '"') {
        for (;;) {
            c = NextByte(file, remaining);
            while (c >= 0 && c != '"') {
                append(char(c));
                c = NextByte(file, remaining);
            }
            if (c < 0)
                break;
            // A quote closes the value only if the next non-blank byte is not another quote. For
            // "a""b" the second quote is followed by the third, so one quote is appended and the
            // loop goes on, giving a"b.
            c = NextByte(file, remaining);
            while (c == ' ')
                c = NextByte(file, remaining);
            if (c < 0)
                break;
            if (c != '"') {
                GiveBack(file, remaining);
                break;
            }
            append('"');
        }
    } else {
        while (c >= 0) {
            if (c == '\r' || c == '\n' || c == ',' || c == '\t') {
                GiveBack(file, remaining);
                break;
            }
            append(char(c));
            c = NextByte(file, remaining);
        }
        // Only unquoted values are trimmed; white space inside quotes belongs to the value.
        while (!value.isEmpty() && IsWhiteSpace(static_cast<unsigned char>(value.back())))
            value.chop(1);
    }
    if (cut)
        *cut = over;
}

void SkipCsvSeparator(CBufferedFile& file, qint64& remaining)
{
    for (int c = NextByte(file, remaining); c >= 0; c = NextByte(file, remaining)) {
        if (c == ',' || c == '\t')
            return;
        if (c == '\r' || c == '\n') {
            GiveBack(file, remaining);
            return;
        }
    }
}

void SkipCsvLine(CBufferedFile& file, qint64& remaining)
{
    QByteArray ignored;
    for (;;) {
        const int c = NextByte(file, remaining);
        if (c < 0 || c == '\n')
            return;
        if (c == '\r') {
            // A CR may stand alone, so the byte after it is looked at and given back unless it is
            // the LF of the same line end.
            const int next = NextByte(file, remaining);
            if (next >= 0 && next != '\n')
                GiveBack(file, remaining);
            return;
        }
        // The rest of the line is read value by value, so that a quoted one goes whole.
        GiveBack(file, remaining);
        // Each round moves on: for a lone comma ReadCsvField gives it back and SkipCsvSeparator
        // then consumes it.
        ReadCsvField(file, remaining, ignored, 0);
        SkipCsvSeparator(file, remaining);
    }
}

void CCsvTextDecoder::Examine(CBufferedFile& file)
{
    m_bUtf8 = true;
    m_nBom = 0;
    file.Seek(0);
    // A strict UTF-8 check, byte by byte: no overlong forms, no surrogates, nothing above
    // U+10FFFF, and no sequence cut by the end of the file.
    int need = 0;             // continuation bytes still wanted
    unsigned low = 0x80, high = 0xBF;  // the range of the next continuation byte
    qint64 index = 0;
    unsigned char start[3] = {};
    for (int c = file.GetByte(); c >= 0 && m_bUtf8; c = file.GetByte(), ++index) {
        if (index < 3)
            start[index] = static_cast<unsigned char>(c);
        const auto b = static_cast<unsigned>(c);
        if (need > 0) {
            if (b < low || b > high)
                m_bUtf8 = false;
            // Only the first continuation byte has a narrowed range. After E0 it must be A0 to BF,
            // which shuts out overlong forms; after ED it must be 80 to 9F, which shuts out
            // surrogates. Later bytes take 80 to BF again.
            low = 0x80;
            high = 0xBF;
            --need;
            continue;
        }
        if (b < 0x80)
            continue;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            if (b == 0xE0)
                low = 0xA0;
            else if (b == 0xED)
                high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            if (b == 0xF0)
                low = 0x90;
            else if (b == 0xF4)
                high = 0x8F;
        } else {
            m_bUtf8 = false;
        }
    }
    // A sequence still open here was cut by the end of the file, and a failed read means the rest
    // was not checked.
    if (need > 0 || file.Failed())
        m_bUtf8 = false;
    if (start[0] == 0xEF && start[1] == 0xBB && start[2] == 0xBF)
        m_nBom = 3;
    file.Seek(0);
}

QString CCsvTextDecoder::Decode(const QByteArray& bytes) const
{
    return m_bUtf8 ? QString::fromUtf8(bytes) : DecodeCp1252(bytes);
}
