// The collection file: its bytes, the versions read, damaged files, and the checks on what a
// file may carry into a statement or a connection.

#include "document/CollectionFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <random>

namespace {

// fromHex skips characters that are not hex digits, and adjacent literals join before the call, so
// the tests can lay bytes out field by field.
QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// The two flags differ and the two arrays have different lengths, so a reader or writer that swaps
// neighbours fails the comparison. The blank at the end of the sort text has to survive as well.
CollectionFileData Sample()
{
    CollectionFileData d;
    d.dataSource = QStringLiteral("Orn Access");
    d.databasePath = QStringLiteral("/home/me/coll.db");
    d.connectAttributes = QStringLiteral("StepAPI=0;");
    d.driver = QStringLiteral("SQLite3");
    d.filter = QStringLiteral("FileSize > 10");
    d.sort = QStringLiteral("FileName , FileSize DESC ");
    d.thumbTable = true;
    d.longTextTable = false;
    d.columnOrder = {4, 1, 7};
    d.columnWidths = {120, 80};
    return d;
}

}  // namespace

TEST(CollectionFile, WritesVersion335ByteForByte)
{
    CollectionFileData d;
    d.dataSource = QStringLiteral("DS");
    d.driver = QStringLiteral("Drv");
    d.sort = QStringLiteral("ID");
    d.thumbTable = true;
    d.longTextTable = false;
    d.columnOrder = {4, 1, 7};
    d.columnWidths = {120, 80};
    // Numbers are little-endian: 4f010000 is 0x14F, or 335. A short text has one length byte
    // before its characters, a flag takes four bytes, and an array is a 16-bit count followed by
    // 16-bit items, so 0200 7800 5000 reads as two widths, 120 and 80.
    const QByteArray expected = Hex("4f010000"      // 335
                                    "024453"        // "DS"
                                    "00"            // database path
                                    "00"            // connect attributes
                                    "03447276"      // "Drv"
                                    "00"            // filter
                                    "024944"        // "ID"
                                    "01000000"      // thumbnail table
                                    "00000000"      // no long-text table
                                    "0300" "0400" "0100" "0700"
                                    "0200" "7800" "5000");
    // Compared as hex so that a failure prints readable bytes.
    EXPECT_EQ(WriteCollectionFile(d).toHex(), expected.toHex());

    CollectionFileData back;
    std::uint32_t version = 0;
    // Reads the fixed bytes and not the writer's output, so an error made alike in writer and
    // reader cannot cancel out.
    ASSERT_EQ(ReadCollectionFile(expected, &back, &version), CollectionFileError::None);
    EXPECT_EQ(version, 335u);
    EXPECT_EQ(back, d);
}

TEST(CollectionFile, CountedTextPrefixes)
{
    // Lengths up to 254 take one byte. From 255 on, ff leads to a 16-bit length, and from 0xFFFE
    // on, ffffff leads to a 32-bit one. 0xFFFE cannot use the 16-bit form because its bytes,
    // fffeff, are the marker for wide text.
    struct Case {
        int length;
        const char* prefix;
    } cases[] = {
        {0, "00"}, {254, "fe"}, {255, "ffff00"}, {0xFFFD, "fffdff"}, {0xFFFE, "fffffffeff0000"}, {0x10000, "ffffff00000100"},
    };
    for (const Case& c : cases) {
        CollectionFileData d;
        d.dataSource = QString(c.length, QLatin1Char('a'));
        const QByteArray bytes = WriteCollectionFile(d);
        const QByteArray prefix = Hex(c.prefix);
        // The first text starts at offset 4, right after the version.
        EXPECT_EQ(bytes.mid(4, prefix.size()).toHex(), prefix.toHex()) << c.length;
        // With an empty text, the byte after the prefix already belongs to the next field.
        if (c.length) {
            EXPECT_EQ(bytes.at(4 + prefix.size()), 'a') << c.length;
        }
        CollectionFileData back;
        ASSERT_EQ(ReadCollectionFile(bytes, &back), CollectionFileError::None) << c.length;
        EXPECT_EQ(back.dataSource, d.dataSource) << c.length;
    }
}

TEST(CollectionFile, TextsOutsideTheCodePageKeepEveryCharacter)
{
    CollectionFileData d;
    d.dataSource = QString::fromUtf8("Café €");  // Windows-1252: one byte each
    d.databasePath = QString::fromUtf8("/fotos/Łódź/写真.db");
    const QByteArray bytes = WriteCollectionFile(d);
    // Length 6, then one byte for each character: e9 for the accented letter and 80 for the euro
    // sign.
    EXPECT_EQ(bytes.mid(4, 7).toHex(), Hex("06436166e92080").toHex());
    // The path goes as 16-bit characters after the marker.
    const QByteArray wide = Hex("fffeff") + QByteArray(1, char(d.databasePath.size()));
    // Offset 11 is 4 bytes of version, 1 of length and 6 of text. The count after the marker is in
    // 16-bit characters, not bytes: 17 for this path, which fits in one byte.
    EXPECT_EQ(bytes.mid(11, 4).toHex(), wide.toHex());

    CollectionFileData back;
    ASSERT_EQ(ReadCollectionFile(bytes, &back), CollectionFileError::None);
    EXPECT_EQ(back.dataSource, d.dataSource);
    EXPECT_EQ(back.databasePath, d.databasePath);
}

TEST(CollectionFile, ReadsVersions334To337AndNoOther)
{
    // Version 334: four texts, two ignored ones, filter, sort, the flags; no grid layout.
    const QByteArray v334 = Hex("4e010000" "024453" "00" "00" "03447276" "0178" "0179" "00" "024944" "01000000" "01000000");
    CollectionFileData d;
    d.columnOrder = {9};  // replaced whole
    std::uint32_t version = 0;
    ASSERT_EQ(ReadCollectionFile(v334, &d, &version), CollectionFileError::None);
    EXPECT_EQ(version, 334u);
    EXPECT_EQ(d.dataSource, QStringLiteral("DS"));
    EXPECT_EQ(d.driver, QStringLiteral("Drv"));
    // The ignored texts are "x" and "y". Had they not been skipped, one of them would turn up as
    // the filter and shift the sort text.
    EXPECT_TRUE(d.filter.isEmpty());
    EXPECT_EQ(d.sort, QStringLiteral("ID"));
    // A version 334 file has no grid arrays, so the 9 put in above has to be gone and not left
    // over from the caller.
    EXPECT_TRUE(d.columnOrder.isEmpty());
    EXPECT_TRUE(d.columnWidths.isEmpty());
    // Written back, it is a version-335 file with empty grid arrays.
    EXPECT_EQ(WriteCollectionFile(d).right(12).toHex(), Hex("010000000100000000000000").toHex());

    // Versions 336 and 337 share the layout of 335, so a written sample only needs another version
    // number.
    QByteArray bytes = WriteCollectionFile(Sample());
    for (std::uint32_t v : {336u, 337u}) {
        // 335 to 337 are 0x14F to 0x151, so the lowest byte is the only one that differs.
        bytes[0] = char(v & 0xFF);
        ASSERT_EQ(ReadCollectionFile(bytes, &d, &version), CollectionFileError::None);
        EXPECT_EQ(version, v);
        EXPECT_EQ(d, Sample());
        // Whichever of these versions was read, the writer puts 335 in the file.
        EXPECT_EQ(WriteCollectionFile(d).left(4).toHex(), Hex("4f010000").toHex());
    }
    // 333 and 338 are the nearest neighbours of the accepted range. The last value has 335 in its
    // low 16 bits, so it is refused only if all four bytes are compared.
    for (std::uint32_t v : {0u, 333u, 338u, 0x0100014Fu}) {
        QByteArray other = bytes;
        other[0] = char(v & 0xFF);
        other[1] = char((v >> 8) & 0xFF);
        other[2] = char((v >> 16) & 0xFF);
        other[3] = char(v >> 24);
        EXPECT_EQ(ReadCollectionFile(other, &d), CollectionFileError::BadVersion) << v;
    }
}

TEST(CollectionFile, DamagedFilesAreRefusedWithoutChange)
{
    const QByteArray good = WriteCollectionFile(Sample());
    CollectionFileData untouched;
    untouched.dataSource = QStringLiteral("unchanged");

    // Cut anywhere: always "ends too early", and the caller's data stays as it was.
    for (qsizetype n = 0; n < good.size(); ++n) {
        // A fresh copy for each cut, so data changed in one round cannot hide in the next.
        CollectionFileData d = untouched;
        EXPECT_EQ(ReadCollectionFile(good.left(n), &d), CollectionFileError::Truncated) << n;
        EXPECT_EQ(d, untouched);
    }

    // The sample's grid arrays take its last 14 bytes: 2 + 3 * 2 for the order and 2 + 2 * 2 for
    // the widths. Cutting 14 or 6 bytes therefore puts the new count of 65535 exactly where the
    // order or the widths begin. The too large case is all zeros, which would be a bad version, so
    // the size has to be checked first.
    struct Case {
        const char* name;
        QByteArray bytes;
        CollectionFileError error;
    } cases[] = {
        {"32-bit text length past the end", Hex("4f010000" "ffffff" "ffffff7f") + "abc", CollectionFileError::Truncated},
        {"64-bit text length", Hex("4f010000" "ffffff" "ffffffff") + QByteArray(16, 'a'), CollectionFileError::BadText},
        {"wide text past the end", Hex("4f010000" "fffeff" "10") + "ab", CollectionFileError::Truncated},
        {"two wide markers", Hex("4f010000" "fffeff" "fffeff" "00"), CollectionFileError::BadText},
        {"huge column count", good.left(good.size() - 14) + Hex("ffff0100"), CollectionFileError::Truncated},
        {"huge width count", good.left(good.size() - 6) + Hex("ffff"), CollectionFileError::Truncated},
        {"too large", QByteArray(kMaxCollectionFileSize + 1, '\0'), CollectionFileError::TooLarge},
    };
    for (const Case& c : cases) {
        CollectionFileData d = untouched;
        EXPECT_EQ(ReadCollectionFile(c.bytes, &d), c.error) << c.name;
        EXPECT_EQ(d, untouched) << c.name;
    }
}

TEST(CollectionFile, SavedAtomicallyAndLoadedBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.kes"));
    ASSERT_EQ(SaveCollectionFile(path, Sample()), CollectionFileError::None);
    // Saving over an existing file goes another way than creating one, so both are done.
    ASSERT_EQ(SaveCollectionFile(path, Sample()), CollectionFileError::None);  // replaces
    // Hidden files are listed too, so a temporary file left behind by either save would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("c.kes")});
    CollectionFileData d;
    ASSERT_EQ(LoadCollectionFile(path, &d), CollectionFileError::None);
    EXPECT_EQ(d, Sample());

    EXPECT_EQ(LoadCollectionFile(dir.filePath(QStringLiteral("none.kes")), &d), CollectionFileError::Unreadable);
    // Saving does not create missing folders; it reports that nothing was written.
    EXPECT_EQ(SaveCollectionFile(dir.filePath(QStringLiteral("no/such/folder.kes")), Sample()), CollectionFileError::NotWritten);
}

// Random damage to a real file never crashes the reader or makes it allocate without bound;
// tests/fuzz holds the open-ended target.
TEST(CollectionFile, RandomDamageIsHandled)
{
    // This seed reaches the longer encodings: 300 characters need the ff prefix with a 16-bit
    // length, ff2c01, and the path goes as wide text.
    CollectionFileData big = Sample();
    big.connectAttributes = QString(300, QLatin1Char('x'));
    big.databasePath = QString::fromUtf8("/写真/a.db");
    const QByteArray seeds[] = {WriteCollectionFile(Sample()), WriteCollectionFile(big), WriteCollectionFile({})};
    // The fixed seed gives the same damage in every run, so a failure can be repeated.
    std::mt19937 random(20240612);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = seeds[round % std::size(seeds)];
        // One to six bytes are overwritten. A new byte may equal the old one, so a round can leave
        // the data unchanged.
        const int flips = 1 + int(random() % 6);
        for (int i = 0; i < flips; ++i)
            bytes[int(random() % unsigned(bytes.size()))] = char(random());
        // Every fifth round also cuts the file. As 5 and 3 share no factor, the cuts fall evenly
        // on the three seeds, 200 each.
        if (round % 5 == 0)
            bytes.truncate(int(random() % unsigned(bytes.size())));
        CollectionFileData d;
        // Most outcomes are left open here. Whatever the reader accepts has to pass through the
        // writer and the reader again without trouble.
        if (ReadCollectionFile(bytes, &d) == CollectionFileError::None)
            ReadCollectionFile(WriteCollectionFile(d), &d);
    }
}

TEST(CollectionFile, StoredFilterMustBeAPlainCondition)
{
    const char* accepted[] = {
        "",
        " KIND = 7 ",
        "FileSize > 1000 AND (FileType = 'JPEG' OR FileType = 'TIFF')",
        "Text1 LIKE '%o''Brien%' AND NOT Number1 IS NULL",
        "RecModTime >= {ts '2024-01-02 03:04:05'} AND ID IN (1, 2, 3)",
        "ImageWidth BETWEEN 10 AND 20 AND [My Field] <> 'x;y' AND KesData.ID != 4",
        "\"Text 2\" = 'a--b /* c */'",
    };
    for (const char* f : accepted)
        EXPECT_TRUE(IsSafeFilterText(QString::fromUtf8(f))) << f;
    // The same marks outside quotes are refused, as are subqueries, casts, unbalanced brackets and
    // open quotes. A name before a parenthesis counts as a function call even with a blank
    // between, as in pg_read_file (.
    const char* refused[] = {
        "1 = 1; DROP TABLE KesData",
        "ID = 1 -- comment",
        "ID = 1 /* comment */",
        "load_extension('/tmp/x.so') IS NULL",
        "ID IN (SELECT ID FROM KesK2ID)",
        "ID = 1 UNION SELECT 1",
        "Text1 = E'\\' OR 1=1'",
        "Text1 = 'unclosed",
        "(ID = 1",
        "ID = 1)",
        "ID = pg_read_file ('/etc/passwd')",
        "{fn USER()} = 'x'",
        "ID = 1::text",
        "ID = $$x$$",
    };
    for (const char* f : refused)
        EXPECT_FALSE(IsSafeFilterText(QString::fromUtf8(f))) << f;
}

TEST(CollectionFile, StoredSortMustBeAColumnList)
{
    // An empty text means no sorting and passes. Outer blanks, brackets and a table prefix are
    // allowed.
    for (const char* s : {"", " ID", "FileName , FileSize DESC ", "Text1 ASC, [My Field] DESC, KesData.ID"})
        EXPECT_TRUE(IsSafeSortText(QString::fromUtf8(s))) << s;
    // Each item needs a column name and at most one direction, so empty items, a lone DESC, a
    // column number and COLLATE all fail.
    for (const char* s : {"FileName,", ", ID", "DESC", "FileName DESC DESC", "ID; DROP TABLE KesData", "random()", "1",
                          "(SELECT 1)", "FileName COLLATE x"})
        EXPECT_FALSE(IsSafeSortText(QString::fromUtf8(s))) << s;
}

TEST(CollectionFile, ConnectItemsKeepOnlyWhatIsAllowed)
{
    // A driver passes only under one of these names; a path to a library is not among them.
    const QStringList installed = {QStringLiteral("SQLite3"), QStringLiteral("PostgreSQL Unicode")};
    QStringList dropped;
    const QString kept = SafeConnectAttributes(
        QStringLiteral("DRIVER={SQLite3};StepAPI=0;DRIVER=/tmp/evil.so;LoadExt=/tmp/x.so;LoadExt=;FILEDSN=/tmp/a.dsn;PWD=secret;"
                       "Servername=db.example;Port=5432;ConnSettings=DROP TABLE KesData;pqopt={sslkey=/x};Username=me;"
                       "Database={a;b};SAVEFILE=/tmp/s;"),
        installed, &dropped);
    // The same name can be kept or dropped by its value: LoadExt stays when empty and goes with a
    // path, and DRIVER stays for an installed driver.
    EXPECT_EQ(kept, QStringLiteral("DRIVER={SQLite3};StepAPI=0;LoadExt=;Servername=db.example;Port=5432;Username=me;"));
    // The list holds names without values, so the password does not show up in it. The text is
    // split at every semicolon, even inside braces, so Database={a;b} becomes two pieces and both
    // are dropped.
    EXPECT_EQ(dropped, (QStringList{"DRIVER", "LoadExt", "FILEDSN", "PWD", "ConnSettings", "pqopt", "Database", "b}", "SAVEFILE"}));
    // Braces around the driver are optional, and the result ends in a semicolon even where the
    // input did not.
    EXPECT_EQ(SafeConnectAttributes(QStringLiteral("DRIVER=SQLite3"), installed), QStringLiteral("DRIVER=SQLite3;"));
    EXPECT_EQ(SafeConnectAttributes(QStringLiteral("DRIVER={Unknown}"), installed), QString());
    EXPECT_EQ(SafeConnectAttributes(QStringLiteral("DRIVER="), installed), QString());

    EXPECT_TRUE(IsSafeDatabasePath(QStringLiteral("/home/me/my (old) fotos/coll.db")));
    // A semicolon in the path would end its item and start another one in the connection text, so
    // it is refused, as are braces.
    EXPECT_FALSE(IsSafeDatabasePath(QStringLiteral("/x.db;LoadExt=/tmp/x.so")));
    EXPECT_FALSE(IsSafeDatabasePath(QStringLiteral("{/x.db}")));
}
