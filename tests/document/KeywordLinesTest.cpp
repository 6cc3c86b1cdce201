// The keyword clipboard text: lines read to the first empty one, bounded by the data, and
// written back the same way.

#include "document/KeywordLines.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(KeywordLines, ReadsLinesToTheFirstEmptyOne)
{
    struct {
        const char* name;
        QByteArray data;
        QStringList expected;
    } cases[] = {
        {"each line ended by LF", "Sea\nSky\n", {"Sea", "Sky"}},
        {"a last line without LF", "Sea\nSky", {"Sea", "Sky"}},
        {"CR before LF dropped", "Sea\r\nSky\r\n", {"Sea", "Sky"}},
        {"a lone CR stays", "Se\ra\n", {"Se\ra"}},
        {"an empty line ends the list", "Sea\n\nSky\n", {"Sea"}},
        {"a CR LF line is empty too", "Sea\r\n\r\nSky\n", {"Sea"}},
        {"an empty first line: nothing", "\nSea\n", {}},
        {"a NUL ends the text", QByteArray("Sea\nSk\0y\nSun\n", 14), {"Sea", "Sk"}},
        {"UTF-8", "Fjäll\n日本\n", {QStringLiteral("Fjäll"), QStringLiteral("日本")}},
        {"bytes that are not UTF-8 read as replacements", "a\xff\n", {QStringLiteral("a\uFFFD")}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadKeywordLines(c.data), c.expected) << c.name;
}

TEST(KeywordLines, ReadsOnlyTheBytesItIsGiven)
{
    // No terminating NUL after the view: the reader stops at the view's end.
    const QByteArray buffer("Sea\nSkyline");
    EXPECT_EQ(ReadKeywordLines(QByteArrayView(buffer).first(7)), (QStringList{"Sea", "Sky"}));
}

TEST(KeywordLines, WritesEachTextAndLfAndReadsItBack)
{
    const QStringList keywords{QStringLiteral("Sea"), QStringLiteral("Île"), QStringLiteral("Bob's")};
    const QByteArray data = KeywordLinesData(keywords);
    EXPECT_EQ(data, QByteArray("Sea\n\xc3\x8e" "le\nBob's\n"));
    EXPECT_EQ(ReadKeywordLines(data), keywords);
}

// Random bytes (rich in LF, CR and NUL) read without fault into lines that are keywords.
TEST(KeywordLines, RandomDataReadsSafely)
{
    std::mt19937 random(20261219);
    const char alphabet[] = {'\n', '\r', '\0', 'a', 'Z', ' ', '\xc3', '\xa9', '\xff', '\x80'};
    for (int round = 0; round < 3000; ++round) {
        QByteArray data(int(random() % 64), '\0');
        for (char& c : data)
            c = alphabet[random() % sizeof alphabet];
        const QStringList lines = ReadKeywordLines(data);
        ASSERT_LE(lines.size(), data.count('\n') + 1);
        for (const QString& line : lines) {
            ASSERT_FALSE(line.isEmpty());
            ASSERT_FALSE(line.contains(QLatin1Char('\n')) || line.contains(QChar(0)));
        }
    }
}

}  // namespace
