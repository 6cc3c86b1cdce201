// The CSV text: the quoting of written values, the reading of lines, and what a round trip keeps.

#include "document/BufferedFile.h"
#include "document/CsvFormat.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

// Puts a comma after every value, the last one included, then CR LF: {"a", "b"} becomes a,b,CR LF.
// A reader therefore meets a separator before each line end.
QByteArray Written(const QList<QByteArray>& values)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    for (const QByteArray& v : values) {
        EXPECT_TRUE(WriteCsvField(buffer, v));
        buffer.putChar(',');
    }
    buffer.write("\r\n");
    return buffer.data();
}

class CsvReadTest : public ::testing::Test {
protected:
    // Reads lines of `columns` values each, as the import does, until the bytes are used up.
    QList<QList<QByteArray>> Read(const QByteArray& bytes, int columns, qsizetype limit = 1 << 20)
    {
        QFile file(m_dir.filePath(QStringLiteral("in.csv")));
        // WriteOnly alone truncates, so a short case is not followed by the rest of a longer one
        // written before it.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        CBufferedFile in(64);  // a small buffer, so that give-backs meet block ends
        EXPECT_TRUE(in.Open(file.fileName()));
        // The reading functions lower this count as they consume bytes, and the loop ends by it
        // alone.
        qint64 remaining = in.Size();
        QList<QList<QByteArray>> lines;
        while (remaining > 0) {
            QList<QByteArray> line;
            for (int c = 0; c < columns; ++c) {
                QByteArray value;
                ReadCsvField(in, remaining, value, limit);
                line << value;
                // Runs after the last column too, which consumes a trailing comma. From a,b,c,d,
                // with two columns, a and b are kept and SkipCsvLine drops the rest.
                SkipCsvSeparator(in, remaining);
            }
            SkipCsvLine(in, remaining);
            lines << line;
            // The caller's count and the file's own must agree after each line; a byte taken or
            // given back in only one of them shows here.
            EXPECT_EQ(remaining, in.Remaining());
        }
        return lines;
    }
    QTemporaryDir m_dir;
};

using Lines = QList<QList<QByteArray>>;

}  // namespace

// A value is quoted when plain text would lose it: commas and tabs separate, line breaks end the
// line, and outer blanks are trimmed on reading. Inner blanks and bytes above ASCII stay bare.
TEST(CsvWriteTest, ValuesAreQuotedOnlyWhenTheyWouldNotReadBack)
{
    EXPECT_EQ(Written({"a", "b\"c", "1,5"}), QByteArray("a,\"b\"\"c\",\"1,5\",\r\n"));
    const struct {
        QByteArray value;
        QByteArray written;
    } cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"two\nlines", "\"two\nlines\""},
        {"tab\there", "\"tab\there\""},
        {"lone\rcr", "\"lone\rcr\""},
        {" leading", "\" leading\""},
        {"trailing ", "\"trailing \""},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Written({c.value}), c.written + ",\r\n") << c.value.toStdString();
}

TEST_F(CsvReadTest, LinesAndValues)
{
    // CR LF counts as one line end, so two of them make two empty lines, not four. In the case
    // with a quote after blanks, the blank between the quotes goes and one quote stays. The zero
    // byte needs the explicit length 4, as a plain literal would end at it.
    const struct {
        const char* name;
        QByteArray bytes;
        int columns;
        Lines lines;
    } cases[] = {
        {"tab separates", "x\ty\r\n", 2, {{"x", "y"}}},
        {"quoted line feed", "\"multi\nline\",b\r\n", 2, {{"multi\nline", "b"}}},
        {"blanks around", "  padded  ,z", 2, {{"padded", "z"}}},
        {"quote after blanks", "\"a\" \"b\",c", 2, {{"a\"b", "c"}}},
        {"missing values are empty", "x\r\n", 3, {{"x", "", ""}}},
        {"extra values ignored", "a,b,c,d,\r\ne,f\r\n", 2, {{"a", "b"}, {"e", "f"}}},
        {"empty line", "\r\n", 2, {{"", ""}}},
        {"no final line end", "a,b\r\nc,d", 2, {{"a", "b"}, {"c", "d"}}},
        {"lone CR and LF", "a\rb\nc", 1, {{"a"}, {"b"}, {"c"}}},
        {"two empty lines", "\r\n\r\n", 1, {{""}, {""}}},
        {"quoted break after the last column", "a,\"x\ny\",z\r\nb\r\n", 1, {{"a"}, {"b"}}},
        {"zero byte", QByteArray("\0x,y", 4), 2, {{"", "y"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.bytes, c.columns), c.lines) << c.name;
}

TEST_F(CsvReadTest, AValueNeverOutgrowsItsLimit)
{
    // A quote that never closes runs to the end of the file; only the limit is kept.
    const QByteArray bytes = "\"" + QByteArray(100000, 'x') + "\r\nnext";
    bool cut = false;
    // The line end and "next" lie inside the open quote, so they belong to the one value and no
    // second line appears.
    const Lines lines = Read(bytes, 1, 50);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0][0], QByteArray(50, 'x'));

    QFile file(m_dir.filePath(QStringLiteral("long.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("abcdef,g");
    file.close();
    CBufferedFile in;
    ASSERT_TRUE(in.Open(file.fileName()));
    qint64 remaining = in.Size();
    QByteArray value;
    // Only abc is kept, but def is consumed as well; otherwise the next read would start at d
    // instead of g.
    ReadCsvField(in, remaining, value, 3, &cut);
    EXPECT_EQ(value, QByteArray("abc"));
    EXPECT_TRUE(cut);
    SkipCsvSeparator(in, remaining);
    // The flag is still true from the value before, so this also checks that a value that fits
    // sets it back to false.
    ReadCsvField(in, remaining, value, 3, &cut);
    EXPECT_EQ(value, QByteArray("g"));
    EXPECT_FALSE(cut);
}

TEST_F(CsvReadTest, RandomValuesReadBackAsWritten)
{
    // Bytes that matter to the format, and some that do not.
    static const char kAlphabet[] = {'a', 'b', ' ', ',', '\t', '\r', '\n', '"', '\v', '\0', 'z', '\xC3', '\xA9'};
    // A fixed seed gives the same values in each run, so a failing round can be repeated.
    QRandomGenerator random(28);
    for (int round = 0; round < 300; ++round) {
        const int columns = 1 + int(random.bounded(6));
        Lines lines;
        QByteArray bytes;
        // The bound is drawn anew on each pass. The first always runs, the second in three of four
        // cases, and a fifth never, which gives one to four lines.
        for (int l = 0; l < 1 + int(random.bounded(4)); ++l) {
            QList<QByteArray> line;
            for (int c = 0; c < columns; ++c) {
                QByteArray value;
                for (int n = int(random.bounded(8)); n > 0; --n)
                    value.append(kAlphabet[random.bounded(int(sizeof kAlphabet))]);
                line << value;
            }
            bytes += Written(line);
            lines << line;
        }
        // Percent encoding keeps control and zero bytes readable in the failure message.
        ASSERT_EQ(Read(bytes, columns), lines) << "round " << round << ": " << bytes.toPercentEncoding().toStdString();
    }
}

TEST_F(CsvReadTest, TextsAreUtf8OrWindows1252)
{
    // A lead byte without its continuation, or an encoded surrogate, makes the whole text
    // Windows-1252. The literal with the byte order mark is split because c, a and f would
    // otherwise continue the hex escape.
    const struct {
        QByteArray bytes;
        bool utf8;
        qint64 bom;
        QString first;
    } cases[] = {
        {"caf\xC3\xA9", true, 0, QStringLiteral(u"café")},
        {"\xEF\xBB\xBF" "caf\xC3\xA9", true, 3, QStringLiteral(u"café")},
        {"caf\xE9 \x80", false, 0, QStringLiteral(u"café €")},
        {"cut \xC3", false, 0, QStringLiteral(u"cut Ã")},
        {"\xED\xA0\x80", false, 0, QStringLiteral(u"í\u00A0\u20AC")},  // a surrogate in UTF-8 form
    };
    for (const auto& c : cases) {
        QFile file(m_dir.filePath(QStringLiteral("text.csv")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        CBufferedFile in;
        ASSERT_TRUE(in.Open(file.fileName()));
        CCsvTextDecoder decoder;
        decoder.Examine(in);
        EXPECT_EQ(decoder.IsUtf8(), c.utf8) << c.bytes.toStdString();
        EXPECT_EQ(decoder.BomLength(), c.bom);
        // The decoder is given the bytes after the mark; skipping its three bytes is up to the
        // caller.
        EXPECT_EQ(decoder.Decode(c.bytes.mid(c.bom)), c.first);
        // Examine has to leave the file at its start, so that reading can begin there without a
        // seek.
        EXPECT_EQ(in.Pos(), 0);
    }
}
