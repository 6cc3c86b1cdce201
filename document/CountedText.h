#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVector>

#include <cstdint>
#include <optional>

// The counted texts and little-endian numbers of the program's own binary files (the
// collection file, saved searches, keyword queries).
//
// A counted text is a length prefix and that many characters: one byte below 255, else 0xFF and
// 16 bits below 0xFFFE, else 0xFF, 0xFFFF and 32 bits. A text that fits Windows-1252 is stored in
// it, one byte a character; any other text is stored in 16-bit characters (UTF-16LE) after the
// marker 0xFF 0xFFFE and a second length prefix, so nothing of it is lost.

// Windows-1252 bytes as text; every byte decodes (the five undefined ones to the C1 control of
// the same number) and encodes back to itself.
QString DecodeCp1252(QByteArrayView bytes);
// The Windows-1252 bytes of a text; nothing when a character has no byte there.
std::optional<QByteArray> EncodeCp1252(const QString& text);

class CountedTextWriter {
public:
    void U8(std::uint8_t v) { m_bytes.append(char(v)); }
    void U16(std::uint16_t v);
    void U32(std::uint32_t v);
    void Length(std::uint32_t n);
    void Text(const QString& text);
    // A 16-bit count and that many 16-bit values; more than 65535 are cut there.
    void Array(const QVector<std::uint16_t>& values);
    const QByteArray& Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Reads from a byte range that comes from outside: every length is checked against what is
// left before anything is allocated. The first failure sticks and every later read gives zero.
class CountedTextReader {
public:
    enum class Fault { None, Truncated, BadText };

    explicit CountedTextReader(QByteArrayView bytes) : m_bytes(bytes) {}

    Fault GetFault() const { return m_fault; }
    bool Ok() const { return m_fault == Fault::None; }
    qsizetype Left() const { return m_bytes.size() - m_pos; }
    void Fail(Fault fault);

    std::uint8_t U8();
    std::uint16_t U16();
    std::uint32_t U32();
    QString Text();
    QVector<std::uint16_t> Array();

private:
    bool Need(qsizetype n);
    std::uint32_t Length(bool* wide);  // *wide for the 16-bit-character marker (0 returned)

    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
    Fault m_fault = Fault::None;
};
