#pragma once

#include <QByteArray>
#include <QString>

class CBufferedFile;
class QIODevice;

// The comma-separated text of the CSV export and import: one record a line, no header line.
//
// Written: every value followed by a comma, then one more (empty) value and CR LF, so every
// line ends ",\r\n". A value holding a double quote, a comma, a line feed, a carriage return or a tab,
// one beginning with a blank or a zero byte and one ending in white space is written between
// double quotes with each double quote doubled; any other value as it is. Read: values separated
// by commas or tabs; a line ends at CR LF, a lone CR or a lone LF; blanks before a value are
// skipped; a quoted value runs to its closing quote (two quotes inside stand for one, blanks
// between a closing quote and the next character are skipped); an unquoted value runs to the
// next comma, tab, CR or LF and loses its trailing white space. So every value the export
// writes reads back as it was.
//
// The readers take the bytes not yet read in `remaining` and count it down; a read that fails
// sets it to 0. A character that ends a value but belongs to what follows is given back.

// Writes one value by the quoting rule; false when the device refuses the bytes.
bool WriteCsvField(QIODevice& file, const QByteArray& value);
// Writes a text's bytes (UTF-8) without a terminating zero.
bool WriteFileText(QIODevice& file, const QString& text);
// Whether a value needs quotes to read back as it is.
bool CsvValueNeedsQuotes(const QByteArray& value);

// Reads one value. At most `limit` bytes are kept (the rest of a longer value is read past and
// dropped; *cut tells it), so no value outgrows what its column can take, even one whose
// closing quote never comes. A limit of 0 keeps nothing.
void ReadCsvField(CBufferedFile& file, qint64& remaining, QByteArray& value, qsizetype limit = 1 << 20,
                  bool* cut = nullptr);
// Reads up to and including the next comma or tab; a CR or LF is given back.
void SkipCsvSeparator(CBufferedFile& file, qint64& remaining);
// Reads past the rest of the line and its end (CR LF, CR or LF); quoted values are read past
// whole, so a line break inside one does not end the line.
void SkipCsvLine(CBufferedFile& file, qint64& remaining);

// Texts of a CSV file: a file that is valid UTF-8 is read as UTF-8, any other as Windows-1252.
// A leading byte order mark is not part of the first value.
class CCsvTextDecoder {
public:
    // Reads the whole file once to decide; the file's position is put back at its start.
    void Examine(CBufferedFile& file);
    bool IsUtf8() const { return m_bUtf8; }
    qint64 BomLength() const { return m_nBom; }
    QString Decode(const QByteArray& bytes) const;

private:
    bool m_bUtf8 = true;
    qint64 m_nBom = 0;
};
