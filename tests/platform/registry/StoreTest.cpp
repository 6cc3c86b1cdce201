/*
 * Tests a tree of keys with number, text and binary values that is kept in a single text file. A
 * change is written at once, or at the end of the outermost batch, and goes on top of the file's
 * current content, so stores open on the same file see and keep each other's changes. Most tests
 * write through one store and then read through a fresh one, which proves the file and not just
 * the memory. Others prepare damaged bytes, a size limit or a folder in the file's place, and
 * check what survives.
 */
#include "platform/registry/Store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <csignal>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>

namespace platform::registry {
namespace {

class StoreTest : public ::testing::Test {
protected:
    QString Path(const QString& name = QStringLiteral("settings")) const { return m_dir.filePath(name); }

    static QByteArray ReadAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // ASSERT macros return from the function they stand in, so this helper must return void, and a
    // failure here ends the helper but not the test that called it.
    static void WriteAll(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    // Hidden entries are listed too, so a leftover lock or temporary file shows up even if its
    // name starts with a dot.
    QStringList Entries() const { return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }

    QTemporaryDir m_dir;
};

TEST_F(StoreTest, EveryValueTypeRoundTripsThroughTheFile)
{
    // All 256 byte values, among them NUL, line feed and the quote, which a text format could
    // easily spoil.
    QByteArray allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.append(char(i));
    {
        Store s(Path(), false);
        ASSERT_TRUE(s.SetNumber({"N"}, "zero", 0));
        ASSERT_TRUE(s.SetNumber({"N"}, "max", 0xFFFFFFFFu));
        ASSERT_TRUE(s.SetText({"T"}, "empty", QString()));
        // An empty value name is allowed and names the key's default value, whereas an empty key
        // name is refused.
        ASSERT_TRUE(s.SetText({"T"}, "", QStringLiteral("default value of the key")));
        ASSERT_TRUE(s.SetBinary({"B"}, "all", allBytes));
        ASSERT_TRUE(s.SetBinary({"B"}, "none", QByteArray()));
        ASSERT_TRUE(s.SetText({}, "at root", QStringLiteral("x")));
        // Creates "Empty" on the way to "Nested". Neither holds a value, so they survive only if
        // keys are written in their own right.
        ASSERT_TRUE(s.CreateKey({"Empty", "Nested"}));
    }
    const Store s(Path(), true);
    EXPECT_EQ(s.GetNumber({"N"}, "zero"), 0u);
    EXPECT_EQ(s.GetNumber({"N"}, "max"), 0xFFFFFFFFu);
    EXPECT_EQ(s.GetText({"T"}, "empty"), QString());
    EXPECT_EQ(s.GetText({"T"}, ""), QStringLiteral("default value of the key"));
    EXPECT_EQ(s.GetBinary({"B"}, "all"), allBytes);
    EXPECT_EQ(s.GetBinary({"B"}, "none"), QByteArray());
    // The type tells an empty binary value from a missing one, which gives None.
    EXPECT_EQ(s.TypeOf({"B"}, "none"), ValueType::Binary);
    EXPECT_EQ(s.GetText({}, "at root"), QStringLiteral("x"));
    EXPECT_TRUE(s.KeyExists({"Empty", "Nested"}));
    // The names come back sorted, not in the order of creation, which was N, T, B, Empty. The
    // value at the root is not listed among the keys.
    EXPECT_EQ(s.SubKeyNames({}), (QStringList{"B", "Empty", "N", "T"}));
    EXPECT_EQ(s.TypeOf({"N"}, "missing"), ValueType::None);
    EXPECT_FALSE(s.KeyExists({"Missing"}));
}

TEST_F(StoreTest, FileIsReadableTextInStableOrder)
{
    Store s(Path(), false);
    ASSERT_TRUE(s.SetText({"b", "Sub"}, "Text", QStringLiteral("a \"q\"\n")));
    ASSERT_TRUE(s.SetNumber({"b"}, "zed", 7));
    ASSERT_TRUE(s.SetBinary({"A"}, "Bin", QByteArray("\x0a\xff", 2)));
    ASSERT_TRUE(s.SetNumber({"b"}, "Alpha", 1));
    ASSERT_TRUE(s.SetText({}, "", QStringLiteral("root")));
    // The root's values come first and without a key line. Each key then has its own line,
    // followed by its values in name order and after them its subkeys: "Alpha" precedes "zed"
    // although it was written later. The line feed in the text is escaped and the binary bytes are
    // hex digits, so a value never spans two lines.
    EXPECT_EQ(ReadAll(Path()),
              "Kestrela settings 1\n"
              "text : \"\" = \"root\"\n"
              "key \"A\"\n"
              "binary \"A\" : \"Bin\" = 0aff\n"
              "key \"b\"\n"
              "number \"b\" : \"Alpha\" = 1\n"
              "number \"b\" : \"zed\" = 7\n"
              "key \"b\" \"Sub\"\n"
              "text \"b\" \"Sub\" : \"Text\" = \"a \\\"q\\\"\\n\"\n");
}

TEST_F(StoreTest, AwkwardNamesStayOneNameAndRoundTrip)
{
    // Half of a surrogate pair has no valid UTF-8 form, so it can come back unchanged only if the
    // file holds it in some escaped form.
    const QChar lone[] = {QChar(0xD800)};
    // The names imitate paths, escapes, and the file's own syntax, such as a whole key line or the
    // " : " before a value name. The 4000 letters would be too long for a file name on common file
    // systems.
    const QStringList names = {
        "/home/u/My pics/a.kes", "C:\\Photos\\summer-2001.kes", "\\\\server\\share\\", "[Settings]", "a=b", "100%",
        "%2F", "line1\nline2", "\r\t\v\b", "quote\"inside", "\\u0041", QString(QChar(u'\0')) + "nul", QString(lone, 1),
        "emoji \U0001F600", QString(QChar(0xFEFF)) + "bom", QString(QChar(0xFFFF)), "\u2028sep", "  spaces  ", ":",
        " : ", "key \"x\" = 1", "..", QString(4000, QChar('k')), "\u00c9t\u00e9 \u65e5\u672c",
    };
    {
        Store s(Path(), false);
        for (const QString& name : names) {
            // Each name is used as key, value name and text at once, so one entry tests the
            // quoting in all three places.
            ASSERT_TRUE(s.SetText({"Collections", name}, name, name)) << s.LastError().toStdString();
            ASSERT_TRUE(s.SetNumber({name}, "n", 1));
        }
    }
    const Store s(Path(), true);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(s.GetText({"Collections", name}, name), name);
        EXPECT_EQ(s.ValueNames({"Collections", name}), QStringList{name});
        // A slash or backslash inside a name must not split it into further keys.
        EXPECT_TRUE(s.SubKeyNames({"Collections", name}).isEmpty());
    }
    EXPECT_EQ(s.SubKeyNames({"Collections"}).size(), names.size());
    // One line per key and per value: no name broke a line, and nothing was made of a name
    // but lines in the one file.
    EXPECT_EQ(ReadAll(Path()).count('\n'), 1 + 1 + 4 * names.size());
    EXPECT_EQ(Entries(), QStringList{"settings"});
}

TEST_F(StoreTest, ValueOfTheWrongTypeCountsAsMissing)
{
    // The stored type decides: a getter of another type finds nothing and does not convert, though
    // TypeOf still reports what is there.
    Store s(Path(), false);
    ASSERT_TRUE(s.SetNumber({"Settings"}, "ThumbSize", 128));
    EXPECT_EQ(s.GetText({"Settings"}, "ThumbSize"), std::nullopt);
    EXPECT_EQ(s.GetBinary({"Settings"}, "ThumbSize"), std::nullopt);
    EXPECT_EQ(s.TypeOf({"Settings"}, "ThumbSize"), ValueType::Number);

    ASSERT_TRUE(s.SetText({"Settings"}, "ThumbSize", QStringLiteral("128")));  // replaces the number
    EXPECT_EQ(s.GetNumber({"Settings"}, "ThumbSize"), std::nullopt);
    EXPECT_EQ(s.GetText({"Settings"}, "ThumbSize"), QStringLiteral("128"));
}

TEST_F(StoreTest, NamesCompareIgnoringCaseAndKeepTheirFirstCase)
{
    Store s(Path(), false);
    // The first spelling of a name is the one that is kept. Later writes in another case reach the
    // same entry and change its content, not its name, and this must hold for letters outside
    // ASCII too.
    ASSERT_TRUE(s.CreateKey({"Settings", "\u00c4rger"}));
    ASSERT_TRUE(s.SetNumber({"SETTINGS", "\u00e4RGER"}, "ThumbSize", 1));
    ASSERT_TRUE(s.SetNumber({"settings"}, "THUMBSIZE", 2));
    ASSERT_TRUE(s.SetNumber({"settings"}, "thumbsize", 3));

    const Store fresh(Path(), true);
    // The writing store and one loaded from the file must agree, so the kept spelling is checked
    // in memory and on disk.
    for (const Store* p : {static_cast<const Store*>(&s), &fresh}) {
        EXPECT_EQ(p->SubKeyNames({}), QStringList{"Settings"});
        EXPECT_EQ(p->SubKeyNames({"settings"}), QStringList{"\u00c4rger"});
        EXPECT_EQ(p->ValueNames({"Settings"}), QStringList{"THUMBSIZE"});
        // The last write, "thumbsize", replaced the 2 with 3 under the name "THUMBSIZE". The value
        // of the same name in the subkey keeps its own 1.
        EXPECT_EQ(p->GetNumber({"sEtTiNgS"}, "ThumbSize"), 3u);
        EXPECT_EQ(p->GetNumber({"settings", "\u00c4RGER"}, "thumbsize"), 1u);
    }
}

TEST_F(StoreTest, DeleteKeyRemovesTheWholeSubtree)
{
    Store s(Path(), false);
    ASSERT_TRUE(s.SetNumber({"A", "B", "C"}, "deep", 1));
    ASSERT_TRUE(s.SetNumber({"A"}, "top", 1));
    // "AB" starts with the letters of "A" but is no child of it, so it would be lost if the
    // deletion compared paths as plain text.
    ASSERT_TRUE(s.SetNumber({"AB"}, "sibling", 1));

    ASSERT_TRUE(s.DeleteKey({"a"}));
    EXPECT_FALSE(s.KeyExists({"A"}));
    EXPECT_FALSE(s.KeyExists({"A", "B", "C"}));
    EXPECT_EQ(s.GetNumber({"AB"}, "sibling"), 1u);
    EXPECT_FALSE(Store(Path(), true).KeyExists({"A", "B"}));

    EXPECT_FALSE(s.DeleteKey({"A"}));  // gone already
    EXPECT_FALSE(s.LastError().isEmpty());
    EXPECT_FALSE(s.DeleteKey({}));  // the root stays
    EXPECT_FALSE(s.DeleteValue({"AB"}, "missing"));
    ASSERT_TRUE(s.DeleteValue({"ab"}, "SIBLING"));
    // Removing the last value does not remove its key.
    EXPECT_TRUE(s.KeyExists({"AB"}));
    EXPECT_TRUE(s.ValueNames({"AB"}).isEmpty());
}

TEST_F(StoreTest, InvalidKeyNamesAreRefused)
{
    Store s(Path(), false);
    // One empty part makes the whole path invalid, even below a valid key.
    EXPECT_FALSE(s.SetNumber({"Settings", ""}, "x", 1));
    EXPECT_FALSE(s.CreateKey({""}));
    EXPECT_FALSE(s.CreateKey(KeyPath(513, QStringLiteral("k"))));  // deeper than any store goes
    EXPECT_FALSE(s.LastError().isEmpty());
    // The refusals come before anything is written: not even the file has been created.
    EXPECT_FALSE(s.IsPresent());
}

TEST_F(StoreTest, ReadOnlyStoreRefusesWritesAndCreatesNothing)
{
    {
        // This store goes out of scope before the read-only one opens, leaving a file with one
        // value to protect.
        Store w(Path(), false);
        ASSERT_TRUE(w.SetNumber({"Settings"}, "ThumbSize", 128));
    }
    const QByteArray before = ReadAll(Path());
    Store s(Path(), true);
    EXPECT_TRUE(s.IsPresent());
    EXPECT_FALSE(s.SetNumber({"Settings"}, "ThumbSize", 64));
    EXPECT_FALSE(s.SetText({"Settings"}, "New", "x"));
    EXPECT_FALSE(s.SetBinary({"Settings"}, "New", "x"));
    EXPECT_FALSE(s.CreateKey({"Other"}));
    // Both deletions name things that exist, so the read-only mode is the reason they fail.
    EXPECT_FALSE(s.DeleteValue({"Settings"}, "ThumbSize"));
    EXPECT_FALSE(s.DeleteKey({"Settings"}));
    EXPECT_FALSE(s.LastError().isEmpty());
    EXPECT_EQ(s.GetNumber({"Settings"}, "ThumbSize"), 128u);
    EXPECT_EQ(ReadAll(Path()), before);

    // Neither the file nor its folder exists. The store can still be queried and answers as if
    // empty, and the listing below shows that "sub" was not created.
    const Store absent(Path("sub/none"), true);
    EXPECT_FALSE(absent.IsPresent());
    EXPECT_EQ(absent.GetNumber({"Settings"}, "ThumbSize"), std::nullopt);
    EXPECT_TRUE(absent.SubKeyNames({}).isEmpty());
    EXPECT_EQ(Entries(), QStringList{"settings"});
}

TEST_F(StoreTest, FirstWriteCreatesMissingFoldersForTheOwnerOnly)
{
    // Two folder levels are missing, so the first write has to create the whole chain and not just
    // the last folder.
    const QString path = Path("Corvanta/Kestrela 4/settings");
    Store s(path, false);
    EXPECT_FALSE(s.IsPresent());
    EXPECT_EQ(s.GetNumber({"Settings"}, "x"), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(Path("Corvanta")));  // reading creates nothing

    ASSERT_TRUE(s.SetNumber({"Settings"}, "x", 1)) << s.LastError().toStdString();
    EXPECT_TRUE(s.IsPresent());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Path("Corvanta")).constData(), &st), 0);
    // The mask drops the file type bits and leaves the permissions, which must give the owner full
    // access and others none.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The hidden files are included, so this also shows that the write left no helper file beside
    // the settings.
    EXPECT_EQ(QDir(Path("Corvanta/Kestrela 4")).entryList(QDir::Files | QDir::Hidden), QStringList{"settings"});
}

TEST_F(StoreTest, ChangesThroughAnotherStoreOnTheSameFileAreSeenAndKept)
{
    Store a(Path(), false);
    Store b(Path(), false);
    ASSERT_TRUE(a.SetText({"LastRun"}, "OpenFileRequest", "/p/one.kes"));
    // B was opened before the file existed, so this read has to notice that it has appeared since.
    EXPECT_EQ(b.GetText({"LastRun"}, "OpenFileRequest"), QStringLiteral("/p/one.kes"));
    for (int i = 0; i < 5; ++i) {  // quick successive rewrites of the same size
        // A comparison of file size, or of a coarse time stamp, could miss these rewrites: each
        // number has one digit and they follow at once.
        ASSERT_TRUE(b.SetNumber({"S"}, "n", i));
        EXPECT_EQ(a.GetNumber({"S"}, "n"), std::uint32_t(i));
    }
    // A writes over B's latest file, not over what A read before: nothing of B's is lost.
    ASSERT_TRUE(a.SetNumber({"S"}, "fromA", 1));
    // B removes a value that A wrote, and A must not bring it back from its memory.
    ASSERT_TRUE(b.DeleteValue({"LastRun"}, "OpenFileRequest"));
    EXPECT_EQ(a.GetText({"LastRun"}, "OpenFileRequest"), std::nullopt);
    const Store fresh(Path(), true);
    EXPECT_EQ(fresh.GetNumber({"S"}, "n"), 4u);
    EXPECT_EQ(fresh.GetNumber({"S"}, "fromA"), 1u);
    EXPECT_EQ(fresh.ValueNames({"LastRun"}), QStringList());
}

TEST_F(StoreTest, BatchWritesOnceAtItsEndOnTopOfOtherWriters)
{
    Store s(Path(), false);
    Store other(Path(), false);
    ASSERT_TRUE(s.SetNumber({"Settings"}, "before", 1));
    {
        Store::Batch batch(s);
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(s.SetNumber({"Settings"}, QStringLiteral("v%1").arg(i), i));
        {
            // Batches nest: the end of this inner one writes nothing, as the checks through the
            // other store show. The write waits for the outer batch.
            Store::Batch inner(s);
            ASSERT_TRUE(s.SetText({"Toolbar"}, "Band0_ID", "27967"));
        }
        EXPECT_EQ(s.GetNumber({"Settings"}, "v39"), 39u);        // seen here at once
        EXPECT_EQ(other.GetNumber({"Settings"}, "v0"), std::nullopt);  // not yet on disk
        EXPECT_FALSE(other.KeyExists({"Toolbar"}));
        // This reaches the file while the batch is still open. The batch must be applied on top of
        // it, not replace the file with the state from before.
        ASSERT_TRUE(other.SetNumber({"Settings"}, "meanwhile", 1));
        EXPECT_EQ(s.GetNumber({"Settings"}, "meanwhile"), 1u);    // re-read under the pending changes
        EXPECT_EQ(s.GetNumber({"Settings"}, "v5"), 5u);
        EXPECT_TRUE(batch.Commit());
        // With nothing left to write, a second commit succeeds as well.
        EXPECT_TRUE(batch.Commit());
    }
    const Store fresh(Path(), true);
    // The 42 names are "before", the 40 numbered values and "meanwhile".
    EXPECT_EQ(fresh.ValueNames({"Settings"}).size(), 42);
    EXPECT_EQ(fresh.GetNumber({"Settings"}, "meanwhile"), 1u);
    EXPECT_EQ(fresh.GetText({"Toolbar"}, "Band0_ID"), QStringLiteral("27967"));
}

// Two writers, each with its own store on the one file, as two running copies would be: the
// lock and the re-read before writing keep every change.
TEST_F(StoreTest, ConcurrentWritersLoseNoChange)
{
    constexpr int kCount = 40;
    auto writer = [this](QString prefix, bool* pOk) {
        // Each thread has a store of its own, so the two meet only at the file and no store object
        // is shared between threads.
        Store s(Path(), false);
        for (int i = 0; i < kCount; ++i)
            *pOk = s.SetNumber({"Race"}, prefix + QString::number(i), i) && *pOk;
    };
    // Each thread writes its own flag, and the flags are read after both joins, so they need no
    // lock. The setter stands left of && in the writer, so later values are still written after a
    // failure.
    bool ok1 = true, ok2 = true;
    std::thread t1(writer, QStringLiteral("a"), &ok1);
    std::thread t2(writer, QStringLiteral("b"), &ok2);
    t1.join();
    t2.join();
    EXPECT_TRUE(ok1 && ok2);
    // The prefixes keep the names apart, so 2 * 40 = 80 values must exist. A lost update would
    // lower the count.
    EXPECT_EQ(Store(Path(), true).ValueNames({"Race"}).size(), 2 * kCount);
    EXPECT_EQ(Entries(), QStringList{"settings"});  // no lock or temporary file left behind
}

TEST_F(StoreTest, DamagedFileLoadsWhatItCanAndKeepsTheOldContent)
{
    // Each bad line breaks one rule: 4294967296 is one more than 32 bits hold, \q is no known
    // escape, a key needs a name, and "abc" is half a byte short. A bad line must be skipped
    // alone, without taking the good ones after it.
    QByteArray damaged =
        "Kestrela settings 1\n"
        "number \"S\" : \"good1\" = 1\n"
        "garbage line\n"
        "number \"S\" : \"overflow\" = 4294967296\n"
        "text \"S\" : \"open\" = \"no closing quote\n"
        "text \"S\" : \"escape\" = \"bad \\q\"\n"
        "key \"\"\n"
        "binary \"S\" : \"odd\" = abc\n"
        "number \"S\" : \"trailing\" = 5 x\n"
        "\n"
        "text \"S\" : \"good2\" = \"caf\xc3\xa9\"\n";
    // An array, because its size counts the embedded NUL. A conversion from a plain pointer would
    // stop there, and the subtraction removes just the terminator.
    static const char kJunk[] = "text \"S\" : \"junk\" = \"\xff\xfe\0\x01\"\n";  // bad UTF-8 and a NUL
    damaged += QByteArray(kJunk, sizeof(kJunk) - 1);
    // A last line without its end may be incomplete: 12 could be the start of 123. It is therefore
    // dropped although it reads as a valid number.
    damaged += "binary \"S\" : \"good3\" = 00ff\n"
               "number \"S\" : \"cut\" = 12";  // cut short: no end of line
    WriteAll(Path(), damaged);

    Store s(Path(), false);
    EXPECT_EQ(s.ValueNames({"S"}), (QStringList{"good1", "good2", "good3"}));
    EXPECT_EQ(s.GetText({"S"}, "good2"), QStringLiteral("caf\u00e9"));
    EXPECT_EQ(s.GetBinary({"S"}, "good3"), QByteArray("\0\xff", 2));
    EXPECT_FALSE(QFileInfo::exists(Path("settings.damaged")));  // reading changes nothing

    ASSERT_TRUE(s.SetNumber({"S"}, "new", 1));
    // The first write after a damaged load puts the old bytes aside unchanged, including the lines
    // that could not be read, since the rewritten file no longer has them.
    EXPECT_EQ(ReadAll(Path("settings.damaged")), damaged);
    const Store fresh(Path(), true);
    EXPECT_EQ(fresh.ValueNames({"S"}), (QStringList{"good1", "good2", "good3", "new"}));

    // The rewritten file is clean, so later writes keep no copy.
    ASSERT_TRUE(QFile::remove(Path("settings.damaged")));
    ASSERT_TRUE(s.SetNumber({"S"}, "new", 2));
    EXPECT_FALSE(QFileInfo::exists(Path("settings.damaged")));
}

// Each file has one fault and otherwise good lines.
TEST_F(StoreTest, FileWithOneFaultKeepsItsGoodLinesAndCountsAsDamaged)
{
    // In each case "n" is readable, so the load must give exactly that value, and the first write
    // must still keep a copy. An unknown format number does not stop the good lines from being
    // read.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"no first line", "number \"S\" : \"n\" = 1\n"},
        {"newer format", "Kestrela settings 2\nnumber \"S\" : \"n\" = 1\n"},
        {"cut short", "Kestrela settings 1\nnumber \"S\" : \"n\" = 1\nnumber \"S\" : \"m\" = 1"},
        {"cut inside a name", "Kestrela settings 1\nnumber \"S\" : \"n\" = 1\nkey \"S\" \"Sub"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the previous case's copy, so the one compared below must come from this case. In
        // the first round there is none, and the result is ignored.
        QFile::remove(Path("settings.damaged"));
        WriteAll(Path(), c.bytes);
        Store s(Path(), false);
        EXPECT_EQ(s.GetNumber({"S"}, "n"), 1u);
        EXPECT_EQ(s.ValueNames({"S"}), QStringList{"n"});
        // The key line that was cut inside its name must not create a key from the part that
        // remains.
        EXPECT_TRUE(s.SubKeyNames({"S"}).isEmpty());
        ASSERT_TRUE(s.SetNumber({"S"}, "new", 2));
        EXPECT_EQ(ReadAll(Path("settings.damaged")), c.bytes);
    }

    WriteAll(Path("empty"), "");  // an empty file is merely empty
    Store empty(Path("empty"), false);
    EXPECT_TRUE(empty.IsPresent());
    ASSERT_TRUE(empty.SetNumber({"S"}, "n", 1));
    EXPECT_FALSE(QFileInfo::exists(Path("empty.damaged")));
}

TEST_F(StoreTest, RandomlyDamagedFilesNeverBreakTheStore)
{
    QByteArray valid;
    {
        Store s(Path("valid"), false);
        // The batch is declared after the store and so ends before it. Its end writes all entries
        // in one go, before the file is read below.
        Store::Batch batch(s);
        for (int i = 0; i < 20; ++i) {
            s.SetText({"K", QStringLiteral("sub \"%1\"\n").arg(i)}, "t", QStringLiteral("\\x\t%1").arg(i));
            // The length follows the index, so the values run from empty to 19 bytes.
            s.SetBinary({"K"}, QStringLiteral("b%1").arg(i), QByteArray(i, char(i)));
            s.SetNumber({}, QStringLiteral("n%1").arg(i), i);
        }
    }
    valid = ReadAll(Path("valid"));
    // The fixed seed gives the same damage on each run, so a failing round can be repeated.
    QRandomGenerator rng(1234);
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes = valid;
        // Every tenth round uses pure noise of 0 to 511 bytes. The others start from the valid
        // file, so that most lines still parse and the damage reaches deeper into the reader.
        if (round % 10 == 0) {
            bytes.resize(rng.bounded(512));
            for (char& c : bytes)
                c = char(rng.bounded(256));
        } else {
            // The upper bound is exclusive, so 1 to 7 bytes are replaced. A replacement can happen
            // to equal the old byte.
            for (int flips = rng.bounded(1, 8); flips > 0; --flips)
                bytes[rng.bounded(int(bytes.size()))] = char(rng.bounded(256));
            if (round % 3 == 0)
                bytes.truncate(rng.bounded(int(bytes.size())));
        }
        WriteAll(Path(), bytes);
        Store s(Path(), false);
        // The results do not matter here, as a damaged entry may be missing. The reads only have
        // to come through without a crash.
        for (const QString& sub : s.SubKeyNames({"K"}))
            s.GetText({"K", sub}, "t");
        s.ValueNames({});
        ASSERT_TRUE(s.SetNumber({}, "written", round)) << s.LastError().toStdString();
        // What was loaded comes back whole from the rewritten file.
        const Store fresh(Path(), true);
        // Both sides are compared after the write, so names recovered from damaged bytes must also
        // survive being written and parsed again.
        ASSERT_EQ(fresh.ValueNames({}), s.ValueNames({}));
        ASSERT_EQ(fresh.SubKeyNames({"K"}), s.SubKeyNames({"K"}));
    }
}

// The write fails half-way (the file size limit stops the temporary file from growing): the old
// file stays whole and the store holds what it holds. Works for root as well, unlike a
// read-only folder.
TEST_F(StoreTest, FailedWriteLeavesTheOldFileWhole)
{
    Store s(Path(), false);
    ASSERT_TRUE(s.SetText({"Settings"}, "DSConfig", "keep me"));
    const QByteArray before = ReadAll(Path());

    // By default this signal ends the process when a write passes the size limit. Ignored, it lets
    // the write fail with an error that the store can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be set
    // again without special rights.
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // As hex digits the 8192 bytes take 16384 characters, far beyond the 1024 allowed. The result
    // is kept and checked once the limit is lifted.
    const bool written = s.SetBinary({"Settings"}, "Big", QByteArray(8192, 'x'));
    {
        Store::Batch batch(s);
        // This number alone would fit within the limit, but it shares the batch with the large
        // value and must be dropped with it.
        s.SetNumber({"Settings"}, "inBatch", 1);
        s.SetBinary({"Settings"}, "Big2", QByteArray(8192, 'y'));
        // Keep to EXPECT until the limit is restored: ASSERT would leave the test here, and the
        // limit holds for the whole process.
        EXPECT_FALSE(batch.Commit());
    }
    ::setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_FALSE(written);
    EXPECT_FALSE(s.LastError().isEmpty());
    EXPECT_EQ(ReadAll(Path()), before);
    EXPECT_EQ(s.GetBinary({"Settings"}, "Big"), std::nullopt);
    EXPECT_EQ(s.GetNumber({"Settings"}, "inBatch"), std::nullopt);  // none of the batch is kept
    EXPECT_EQ(s.GetText({"Settings"}, "DSConfig"), QStringLiteral("keep me"));
    EXPECT_EQ(Entries(), QStringList{"settings"});  // the temporary file is gone
    // The same write succeeds without the limit, so the failures have not left the store unusable.
    EXPECT_TRUE(s.SetBinary({"Settings"}, "Big", QByteArray(8192, 'x')));
}

TEST_F(StoreTest, SomethingThatIsNotAFileIsNeverOverwritten)
{
    // A folder takes the place of the settings file, and its content makes any removal or
    // replacement noticeable.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("settings"));
    ASSERT_TRUE(QDir(Path()).mkdir("inside"));
    Store s(Path(), false);
    // Something exists at the path, but only a file counts as present.
    EXPECT_FALSE(s.IsPresent());
    EXPECT_FALSE(s.SetNumber({"S"}, "n", 1));
    EXPECT_FALSE(s.LastError().isEmpty());
    EXPECT_TRUE(QFileInfo(Path("settings/inside")).isDir());
}

}  // namespace
}  // namespace platform::registry
