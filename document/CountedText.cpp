/*
 * Converts texts and 16-bit arrays to and from counted little-endian bytes. The writer tries the
 * one-byte code page first and falls back to marked UTF-16 units when a character has no byte. The
 * reader mirrors it and keeps its first fault: later reads yield zero or empty values without
 * advancing, so a caller may read several fields and test Ok afterwards.
 */
#include "CountedText.h"

namespace {

// Bytes 0x80..0x9F; the five the code page leaves undefined map to the C1 control of the same
// number, as the system's conversion does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

QString DecodeCp1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b));
    }
    return text;
}

std::optional<QByteArray> EncodeCp1252(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        // These codes equal their bytes. Others are searched in the table: U+20AC sits at index 0
        // and becomes 0x80, while U+0080 has no entry and makes the whole text unencodable.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            bytes.append(char(u));
            continue;
        }
        int found = -1;
        for (int i = 0; i < 32; ++i)
            if (kCp1252High[i] == u)
                found = i;
        if (found < 0)
            return std::nullopt;
        bytes.append(char(0x80 + found));
    }
    return bytes;
}

// ---- writing -------------------------------------------------------------------------------

void CountedTextWriter::U16(std::uint16_t v)
{
    m_bytes.append(char(v & 0xFF));
    m_bytes.append(char(v >> 8));
}

void CountedTextWriter::U32(std::uint32_t v)
{
    U16(std::uint16_t(v & 0xFFFF));
    U16(std::uint16_t(v >> 16));
}

void CountedTextWriter::Length(std::uint32_t n)
{
    // 254 is written as FE, 255 as FF FF 00, and 65534 as FF FF FF FE FF 00 00. The 16-bit form
    // stops below 0xFFFE because that value marks wide text and 0xFFFF announces a 32-bit length.
    if (n < 0xFF) {
        m_bytes.append(char(n));
    } else if (n < 0xFFFE) {
        m_bytes.append(char(0xFF));
        U16(std::uint16_t(n));
    } else {
        m_bytes.append(char(0xFF));
        U16(0xFFFF);
        U32(n);
    }
}

void CountedTextWriter::Text(const QString& text)
{
    if (const auto ansi = EncodeCp1252(text)) {
        Length(std::uint32_t(ansi->size()));
        m_bytes.append(*ansi);
        return;
    }
    m_bytes.append(char(0xFF));
    U16(0xFFFE);
    // Counts UTF-16 units, not bytes: a lone U+03A9 becomes FF FE FF 01 A9 03.
    Length(std::uint32_t(text.size()));
    for (QChar ch : text)
        U16(ch.unicode());
}

void CountedTextWriter::Array(const QVector<std::uint16_t>& values)
{
    const qsizetype n = std::min<qsizetype>(values.size(), 0xFFFF);
    U16(std::uint16_t(n));
    for (qsizetype i = 0; i < n; ++i)
        U16(values[i]);
}

// ---- reading -------------------------------------------------------------------------------

void CountedTextReader::Fail(Fault fault)
{
    // A later fault is mostly a consequence of the first, which is therefore kept.
    if (Ok())
        m_fault = fault;
}

bool CountedTextReader::Need(qsizetype n)
{
    if (Ok() && Left() >= n)
        return true;
    Fail(Fault::Truncated);
    return false;
}

std::uint8_t CountedTextReader::U8()
{
    if (!Need(1))
        return 0;
    return static_cast<std::uint8_t>(m_bytes[m_pos++]);
}

std::uint16_t CountedTextReader::U16()
{
    if (!Need(2))
        return 0;
    const auto lo = static_cast<std::uint8_t>(m_bytes[m_pos]);
    const auto hi = static_cast<std::uint8_t>(m_bytes[m_pos + 1]);
    m_pos += 2;
    return std::uint16_t(lo | (hi << 8));
}

std::uint32_t CountedTextReader::U32()
{
    // Separate statements fix the reading order, low half first; within one expression it would be
    // unspecified.
    const std::uint32_t lo = U16();
    const std::uint32_t hi = U16();
    return lo | (hi << 16);
}

std::uint32_t CountedTextReader::Length(bool* wide)
{
    *wide = false;
    // A failed read also gives 0, which looks like an empty text; callers must test Ok before
    // using the length.
    const std::uint8_t b = U8();
    if (b < 0xFF)
        return b;
    const std::uint16_t w = U16();
    if (w == 0xFFFE) {
        *wide = true;
        return 0;
    }
    if (w < 0xFFFF)
        return w;
    const std::uint32_t d = U32();
    if (d == 0xFFFFFFFFu)
        Fail(Fault::BadText);  // a 64-bit length: no text of these files is that long
    return d;
}

QString CountedTextReader::Text()
{
    bool wide = false;
    std::uint32_t n = Length(&wide);
    if (wide) {
        bool again = false;
        n = Length(&again);
        if (again)
            Fail(Fault::BadText);  // one marker only
    }
    if (!Ok())
        return {};
    // Computed in 64 bits, since doubling a wide count of 0x80000000 would wrap to 0 in 32 bits
    // and pass the check below.
    const quint64 bytes = quint64(n) * (wide ? 2 : 1);
    if (bytes > quint64(Left())) {
        Fail(Fault::Truncated);
        return {};
    }
    const QByteArrayView raw = m_bytes.sliced(m_pos, qsizetype(bytes));
    m_pos += qsizetype(bytes);
    if (!wide)
        return DecodeCp1252(raw);
    QString text(qsizetype(n), Qt::Uninitialized);
    for (std::uint32_t i = 0; i < n; ++i)
        text[qsizetype(i)] =
            QChar(char16_t(static_cast<std::uint8_t>(raw[2 * i]) | (static_cast<std::uint8_t>(raw[2 * i + 1]) << 8)));
    return text;
}

QVector<std::uint16_t> CountedTextReader::Array()
{
    const std::uint16_t n = U16();
    if (!Ok())
        return {};
    // Checked before the vector is allocated; afterwards the reads in the loop cannot run short.
    if (qsizetype(n) * 2 > Left()) {
        Fail(Fault::Truncated);
        return {};
    }
    QVector<std::uint16_t> values(n);
    for (std::uint16_t i = 0; i < n; ++i)
        values[i] = U16();
    return values;
}
