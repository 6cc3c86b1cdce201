// The exchange-file import on both engines: fields as mapped, dates, Mac text and paths,
// thumbnails, keywords, the collection information; damaged files; Esc; and the conversion of
// an old collection through a converter script.

#include "DocumentTestSupport.h"

#include "app/DateTimeValue.h"
#include "app/KesApp.h"
#include "database/DirectQuery.h"
#include "database/Info.h"
#include "document/ExchangeFile.h"
#include "document/ExchangeImport.h"
#include "document/FieldMapDlg.h"
#include "document/RangeHint.h"
#include "platform/framework/FormatMessage.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>

#include <map>

using namespace kes::test;
using platform::framework::FormatString;
using platform::framework::LoadResourceString;
using Ids = std::vector<std::int32_t>;

namespace {

// A field of fixed width: longer text is cut and shorter text filled with zero bytes. Slot("25",
// 16) is two digits and 14 zeros.
QByteArray Slot(const QByteArray& text, int size)
{
    QByteArray s = text.left(size);
    s.append(QByteArray(size - s.size(), '\0'));
    return s;
}

// One record of an exchange file by field position; positions not given are empty texts.
using KstRecord = std::map<int, QByteArray>;

// The bytes of an exchange file of 25 fields.
struct KstFile {
    bool mac = false;
    std::vector<KstRecord> records;
    QByteArray info;               // the collection information; none when empty
    // The size each field definition declares. The chunks are not held to it, so a test can make
    // the two disagree.
    int maxSize = 4096;

    // The zero byte counts in the chunk's length: "VOL1" makes a chunk of 5 bytes.
    static QByteArray Text(const QByteArray& text) { return text + '\0'; }
    // Four bytes of tag and 16 of decimal length precede the data, so the 5 bytes of "VOL1" take
    // 25 in the file. The tag's zero byte is added apart because a literal ends at its first zero.
    static QByteArray Chunk(const QByteArray& data) { return "FLD" + QByteArray(1, '\0') + Slot(QByteArray::number(data.size()), 16) + data; }
    // The parts add up to one block of 128 bytes: 4 + 16 + 16 + 92. The record count starts at
    // byte 20, which the damage test relies on.
    static QByteArray Table(int fields, int records, const QByteArray& name)
    {
        return "TBL" + QByteArray(1, '\0') + Slot(QByteArray::number(fields), 16) + Slot(QByteArray::number(records), 16) + Slot(name, 92);
    }
    // Also 128 bytes: 4 + 32 + 4 + 88. The type tag must have exactly four characters, as it is
    // not padded.
    static QByteArray Def(const QByteArray& tag, int size)
    {
        return "DEF" + QByteArray(1, '\0') + Slot("field", 32) + tag + Slot(QByteArray::number(size), 88);
    }
    // The order is header, table, 25 definitions, then 25 chunks for each record. The collection
    // information follows as a table of its own with one field and one record.
    QByteArray Bytes() const
    {
        QByteArray b = "KST" + QByteArray(1, '\0') + "ABCDEFGH" + (mac ? QByteArray("MAC ") : QByteArray("INTL")) + Slot("1", 16) + Slot("0", 96);
        b += Table(25, int(records.size()), "records");
        // Position 12 holds the picture, and 1, 6, 7 and 13 hold dates; the others are texts.
        for (int p = 0; p < 25; ++p)
            b += Def(p == 12 ? "BINA" : (p == 1 || p == 6 || p == 7 || p == 13) ? "DTTM" : "text", maxSize);
        // A position that is not given still gets a chunk, a single zero byte. Without it the
        // chunks after it would move to the wrong fields.
        for (const KstRecord& r : records)
            for (int p = 0; p < 25; ++p)
                b += Chunk(r.count(p) ? r.at(p) : QByteArray(1, '\0'));
        if (!info.isEmpty())
            b += Table(1, 1, kCollectionInfoTable) + Def("text", maxSize) + Chunk(Text(info));
        return b;
    }
};

QByteArray Jpeg(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// Stands in for the Esc key: the abort flag is set when the hint for the first added record
// arrives, while the import is still running.
class AbortView : public platform::framework::View {
public:
    void OnUpdate(platform::framework::View*, platform::framework::LPARAM, platform::framework::Object* pHint) override
    {
        if (const auto* h = dynamic_cast<const CRangeHint*>(pHint); h && h->kind == HINT_RECORD_ADDED)
            theApp.m_bAbort = true;
    }
};

class ExchangeImportTest : public DocumentTest, public ::testing::WithParamInterface<Engine> {
protected:
    // The base comes first, as creating and opening the collection needs its hooks and template.
    // The mapping script looks at m_script when it is called, so a test can set or change it
    // later; without one the proposed mapping is accepted.
    void SetUp() override
    {
        DocumentTest::SetUp();
        m_doc = Open(CreateCollection(GetParam(), QStringLiteral("here")));
        ASSERT_TRUE(m_doc) << BoxTexts().join('\n').toStdString();
        m_kst = m_dir.filePath(QStringLiteral("in.kst"));
        SetFieldMapScript([this](CFieldMapModel& model) {
            ++m_nMappings;
            return m_script ? m_script(model) : true;
        });
        m_nAnswer = platform::framework::IDYES;
    }
    void TearDown() override
    {
        // The script captures this fixture and the abort flag is global, so either would reach
        // into the next test if it stayed.
        SetFieldMapScript({});
        theApp.m_bAbort = false;
        DocumentTest::TearDown();
    }
    // The file is closed when the function returns, so all bytes are on disk before the import
    // opens it.
    void Write(const QByteArray& bytes)
    {
        QFile file(m_kst);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    Ids Query(const QString& sql) { return QueryIds(m_doc, sql); }
    QString Field(std::int32_t id, const QString& column)
    {
        // Moves the main set's current record to the one asked for.
        CKesSet& set = m_doc->m_mainSet;
        EXPECT_TRUE(set.MoveToID(id));
        return set.GetFieldText(set.FindColumn(column));
    }
    CDateTimeValue Date(std::int32_t id, const QString& column)
    {
        CKesSet& set = m_doc->m_mainSet;
        EXPECT_TRUE(set.MoveToID(id));
        return set.GetFieldDate(set.FindColumn(column));
    }
    // Nothing of an import is in the collection.
    void ExpectUntouched(const std::string& what)
    {
        // Looks at the tables and at the open record set separately, since rows taken back in one
        // could still be counted in the other.
        EXPECT_TRUE(Query(QStringLiteral("SELECT ID FROM KesData")).empty()) << what;
        EXPECT_TRUE(Query(QStringLiteral("SELECT KID FROM KesKeys")).empty()) << what;
        EXPECT_EQ(m_doc->m_mainSet.GetCount(), 0) << what;
    }
    // A record with something for each pass: two good dates and one that is not a date, a byte
    // that means different letters on Windows and Mac, a picture, a description, a path, and
    // keywords with an empty one and one of 70 characters.
    static KstRecord Sample()
    {
        return {{0, KstFile::Text("VOL1")},
                {2, KstFile::Text("pic.jpg")},
                {6, KstFile::Text("97\t5\t16\t12\t37\t22")},
                {7, KstFile::Text("2010\t1\t1\t0\t0\t0")},
                {13, KstFile::Text("not a date")},
                {14, KstFile::Text("caf\x8E")},
                {12, Jpeg(48)},
                {21, KstFile::Text("the description")},
                {22, KstFile::Text("/pics/pic.jpg")},
                {23, KstFile::Text("sea\t\tboat\t" + QByteArray(70, 'k'))}};
    }

    CKesDoc* m_doc = nullptr;
    QString m_kst;
    int m_nMappings = 0;
    std::function<bool(CFieldMapModel&)> m_script;
};

}  // namespace

TEST(ExchangeFileTest, MacTextAndHelpers)
{
    char out[32];
    // Five bytes give 7: the CR becomes CR LF, which makes six, and the closing zero is counted.
    EXPECT_EQ(MacTextToWindows(out, "a\rb\x8E\xA5", 5), 7);
    EXPECT_EQ(QByteArray(out), QByteArray("a\r\nb\xE9\xB7"));
    EXPECT_EQ(MacTextToWindows(out, "ab", 1), 2);  // no zero byte: the length ends the text
    EXPECT_EQ(QByteArray(out), QByteArray("a"));
    EXPECT_EQ(ExchangeText("caf\x8E", 4, false), QStringLiteral(u"cafŽ"));
    EXPECT_EQ(ExchangeText("caf\x8E", 4, true), QStringLiteral(u"café"));

    const QByteArray jfif = QByteArray(10, 'x') + "\xFF\xD8" + "..JFIF" + QByteArray(80, 'y');
    EXPECT_TRUE(ContainsJfif(reinterpret_cast<const unsigned char*>(jfif.constData()), jfif.size()));
    // The mark ends at byte 18, so these 20 bytes contain all of it; the answer is still no,
    // because too little data follows.
    EXPECT_FALSE(ContainsJfif(reinterpret_cast<const unsigned char*>(jfif.constData()), 20));
    char tag[5] = "PICT";
    const auto* data = reinterpret_cast<const unsigned char*>(jfif.constData());
    qsizetype length = jfif.size();
    // Changes all three arguments: the tag becomes jpeg, and the data now starts at the FF D8
    // after the ten filler bytes, with the length shorter by ten.
    ExtractJpegFromPict(tag, data, length);
    EXPECT_EQ(QByteArray(tag), QByteArray("jpeg"));
    EXPECT_EQ(length, jfif.size() - 10);
    EXPECT_EQ(data[0], 0xFF);

    // Colons become slashes in both calls. With true, a slash that was part of a Mac name, and
    // characters such as * and ?, become underscores first; with false the slash stays.
    EXPECT_EQ(ConvertMacPathSeparators(QStringLiteral("Disk:Pics:a/b*c?.jpg"), true), QStringLiteral("Disk/Pics/a_b_c_.jpg"));
    EXPECT_EQ(ConvertMacPathSeparators(QStringLiteral("Disk:x/y"), false), QStringLiteral("Disk/x/y"));
    // The empty keyword between two tabs is dropped, and the one of 70 characters is cut to the
    // limit.
    EXPECT_EQ(SplitExchangeKeywords(QStringLiteral("a\t\tb\t") + QString(70, 'k')),
              (QStringList{"a", "b", QString(KST_KEYWORD_LENGTH, 'k')}));

    // A two-digit year such as 97 means 1997, while 1850 is taken as it stands. Refused are a day
    // or month the calendar lacks, hour 24, a number too large, a negative year and a text with
    // five parts instead of six.
    const struct {
        const char* text;
        bool ok;
        CDateTimeValue date;
    } dates[] = {
        {"97\t5\t16\t12\t37\t22", true, CDateTimeValue(1997, 5, 16, 12, 37, 22)},
        {"2010\t1\t1\t0\t0\t0", true, CDateTimeValue(2010, 1, 1)},
        {"1850\t12\t31\t23\t59\t59", true, CDateTimeValue(1850, 12, 31, 23, 59, 59)},
        {"2001\t2\t29\t0\t0\t0", false, {}},
        {"2001\t13\t1\t0\t0\t0", false, {}},
        {"2001\t1\t1\t24\t0\t0", false, {}},
        {"99999999999\t1\t1\t0\t0\t0", false, {}},
        {"2001\t1\t1\t0\t0", false, {}},
        {"-5\t1\t1\t0\t0\t0", false, {}},
    };
    for (const auto& d : dates) {
        CDateTimeValue value;
        EXPECT_EQ(ParseExchangeDate(QLatin1String(d.text), value), d.ok) << d.text;
        if (d.ok)
            EXPECT_EQ(value.Format(1, true), d.date.Format(1, true)) << d.text;
    }
    std::int32_t n = 0;
    // The largest 32-bit value is accepted and the next one refused, so a length or count cannot
    // wrap round to a negative number.
    EXPECT_TRUE(ParseExchangeNumber("2147483647\0", 16, &n));
    EXPECT_EQ(n, 2147483647);
    EXPECT_FALSE(ParseExchangeNumber("2147483648\0", 16, &n));
}

TEST_P(ExchangeImportTest, AWindowsFileImportsEveryPass)
{
    KstFile kst;
    // A record with no keywords comes first, so keywords linked by a wrong position would land on
    // record 1 instead of 2.
    KstRecord bare = {{2, KstFile::Text("first.jpg")}, {12, QByteArray(KST_NO_THUMBNAIL_SIZE, 'z')}};
    kst.records = {bare, Sample()};  // the first record has no keywords
    kst.info = "about this collection";
    Write(kst.Bytes());
    // Stored times have whole seconds, so a record made at 5.7 seconds reads as 5. One second less
    // keeps the comparison true.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    ASSERT_TRUE(m_doc->ImportKst(m_kst)) << BoxTexts().join('\n').toStdString();
    // The mapping is asked for once for the file, not once for each record.
    EXPECT_EQ(m_nMappings, 1);
    EXPECT_EQ(Query(QStringLiteral("SELECT ID FROM KesData ORDER BY ID")), (Ids{1, 2}));
    EXPECT_EQ(Field(1, "FileName"), QStringLiteral("first.jpg"));
    EXPECT_EQ(Field(2, "FileName"), QStringLiteral("pic.jpg"));
    EXPECT_EQ(Field(2, "VolumeName"), QStringLiteral("VOL1"));
    EXPECT_EQ(Field(2, "Field1"), QStringLiteral(u"cafŽ"));  // Windows text byte for byte
    EXPECT_EQ(Date(2, "FileCreTime").Format(1, true), CDateTimeValue(1997, 5, 16, 12, 37, 22).Format(1, true));
    EXPECT_EQ(Date(2, "FileModTime").Format(1, true), CDateTimeValue(2010, 1, 1).Format(1, true));
    const CDateTimeValue made = Date(2, "RecCreTime");
    EXPECT_GE(QDateTime(QDate(made.year, made.month, made.day), QTime(made.hour, made.minute, made.second)), before);

    EXPECT_EQ(Query(QStringLiteral("SELECT ID FROM KesThum")), (Ids{2}));  // 128 bytes are no thumbnail
    QString location, volume;
    ASSERT_TRUE(m_doc->m_mainSet.ReadPath(2, location, volume));
    EXPECT_EQ(location, QStringLiteral("/pics/pic.jpg"));
    EXPECT_EQ(volume, QStringLiteral("VOL1"));
    QString description;
    ASSERT_TRUE(m_doc->m_mainSet.ReadLongText(2, 0, description));
    EXPECT_EQ(description, QStringLiteral("the description"));
    EXPECT_EQ(Query(QStringLiteral("SELECT KID FROM KesKeys")).size(), 3u);
    // Three links, all to record 2: sea, boat and the cut keyword. The first record adds none.
    EXPECT_EQ(Query(QStringLiteral("SELECT ID FROM KesK2ID")), (Ids{2, 2, 2}));
    std::int32_t longest = 0;
    // Measured in the database, so it shows what was stored and not just what was split.
    ASSERT_TRUE(QueryNumber(m_doc->GetRootDatabase(), QStringLiteral("SELECT MAX(LENGTH(KEYWORD)) FROM KesKeys"), &longest));
    EXPECT_EQ(longest, KST_KEYWORD_LENGTH);

    CInfo info(m_doc->GetRootDatabase());
    info.Open(platform::odbc::OpenType::Snapshot, QStringLiteral("SELECT * FROM KesInfo WHERE KIND = %1").arg(KIND_COLLECTION_INFO));
    ASSERT_FALSE(info.IsEOF());
    EXPECT_EQ(info.GetTextValue(), QStringLiteral("about this collection"));
}

TEST_P(ExchangeImportTest, AMacFileConvertsTextsAndPaths)
{
    KstFile kst;
    kst.mac = true;
    QFile pict(FixturePath(QStringLiteral("exchange/red.pict")));
    ASSERT_TRUE(pict.open(QIODevice::ReadOnly));
    // A PICT file begins with 512 bytes that are not part of the picture, so they are dropped. The
    // picture's type follows its data as the last four bytes.
    const QByteArray picture = pict.readAll().mid(512) + "PICT";
    const QByteArray embedded = QByteArray(16, 'p') + Jpeg(40) + "PICT";
    // Three kinds of picture: a real PICT, a JPEG inside PICT data, which has to be found after 16
    // filler bytes, and a plain JPEG.
    kst.records = {
        {{0, KstFile::Text("Disk")}, {14, KstFile::Text("caf\x8E\ra")}, {22, KstFile::Text("Disk:Pics:a/b*.jpg")}, {12, picture}},
        {{14, KstFile::Text("x")}, {12, embedded}},
        {{14, KstFile::Text("y")}, {12, Jpeg(40) + "jpeg"}},
    };
    Write(kst.Bytes());
    ASSERT_TRUE(m_doc->ImportKst(m_kst)) << BoxTexts().join('\n').toStdString();
    EXPECT_EQ(Field(1, "Field1"), QStringLiteral(u"café\r\na"));
    QString location, volume;
    ASSERT_TRUE(m_doc->m_mainSet.ReadPath(1, location, volume));
    EXPECT_EQ(location, QStringLiteral("Disk/Pics/a_b_.jpg"));
    EXPECT_EQ(volume, QStringLiteral("Disk"));
    EXPECT_EQ(Query(QStringLiteral("SELECT ID FROM KesThum ORDER BY ID")), (Ids{1, 2, 3}));
    // A row in KesThum only shows that bytes were stored; getting the thumbnail shows that they
    // can be decoded.
    for (std::int32_t id : {1, 2, 3})
        EXPECT_NE(m_doc->GetThumbnail(id, true), nullptr) << id;
}

TEST_P(ExchangeImportTest, OneSourceMappedTwiceSetsItsFirstPairOnly)
{
    m_script = [](CFieldMapModel& model) {
        // Without the proposed pairs FileName has no source of its own, which is why it ends up
        // empty below.
        model.RemoveAllPairs();
        // Source 2 is "FileName"; the destinations are the columns after TAGS.
        model.Map({model.SourceRowOf(2)}, {model.DestinationRowOf(0), model.DestinationRowOf(1)});
        return true;
    };
    KstFile kst;
    kst.records = {{{2, KstFile::Text("name.jpg")}}};
    Write(kst.Bytes());
    ASSERT_TRUE(m_doc->ImportKst(m_kst));
    // Both destinations are paired with source 2, but only the first receives the name.
    EXPECT_EQ(Field(1, "Field1"), QStringLiteral("name.jpg"));
    EXPECT_EQ(Field(1, "Field2"), QString());
    EXPECT_EQ(Field(1, "FileName"), QString());

    // Returning false is the dialog's Cancel: the import reports failure and the one record from
    // before remains alone.
    m_script = [](CFieldMapModel&) { return false; };
    EXPECT_FALSE(m_doc->ImportKst(m_kst));
    EXPECT_EQ(Query(QStringLiteral("SELECT ID FROM KesData")), (Ids{1}));
}

TEST_P(ExchangeImportTest, DamagedFilesLeaveTheCollectionAsItWas)
{
    KstFile kst;
    kst.records = {Sample(), Sample()};
    const QByteArray whole = kst.Bytes();
    // The records start after 27 blocks: the header, the table and the 25 definitions.
    const int records = KST_BLOCK_SIZE * 27;
    // Cut at every block and chunk boundary of the records and inside the data of each.
    std::vector<int> cuts{0, 4, KST_BLOCK_SIZE, KST_BLOCK_SIZE * 2, KST_BLOCK_SIZE * 2 + 50};
    // Walks from chunk to chunk by the length each one declares. Each gives a cut at its start and
    // one inside its header; data longer than two bytes gives a third in its middle, so "VOL1"
    // with its 5 bytes is cut after 2.
    for (int at = records; at < whole.size(); ) {
        cuts.push_back(at);
        cuts.push_back(at + 10);
        std::int32_t length = 0;
        ASSERT_TRUE(ParseExchangeNumber(whole.constData() + at + 4, 16, &length));
        if (length > 2)
            cuts.push_back(at + KST_CHUNK_HEADER_SIZE + length / 2);
        at += KST_CHUNK_HEADER_SIZE + length;
    }
    QByteArray huge = whole;
    // Byte 20 of the table block is the record count: two billion are announced where two exist.
    huge.replace(KST_BLOCK_SIZE + 20, 16, Slot("2000000000", 16));
    QByteArray overflow = whole;
    // This length does not fit 32 bits. The 5000 below does, but is more than the 4096 the field
    // declares.
    overflow.replace(records + 4, 16, Slot("99999999999", 16));
    QByteArray tooLong = whole;
    tooLong.replace(records + 4, 16, Slot("5000", 16));
    KstFile oversized = kst;
    oversized.maxSize = 2000000000;
    QByteArray noMagic = whole;
    noMagic[0] = 'X';

    std::vector<std::pair<std::string, QByteArray>> files{
        {"huge count", huge}, {"overflowing length", overflow}, {"length past the buffer", tooLong}, {"no magic", noMagic}};
    for (int cut : cuts)
        if (cut < whole.size())
            files.emplace_back("cut at " + std::to_string(cut), whole.left(cut));
    // All files go into the same collection, so anything one of them left behind would show in the
    // checks after it.
    for (const auto& [name, bytes] : files) {
        Write(bytes);
        // Emptied for each file, so that the last box is known to come from this import.
        m_boxes.clear();
        EXPECT_FALSE(m_doc->ImportKst(m_kst)) << name;
        ExpectUntouched(name);
        EXPECT_EQ(BoxTexts().back(), LoadResourceString(IDS_IMPORT_KST_FAILED)) << name;
    }
    // Field sizes past the limit count as unreadable definitions: no buffer is made for them, and
    // their chunks are too long.
    Write(oversized.Bytes());
    EXPECT_FALSE(m_doc->ImportKst(m_kst));
    ExpectUntouched("field size");

    // A text without its zero byte ends with its chunk.
    KstFile open;
    // These values bypass Text, so their chunks hold the characters alone.
    open.records = {{{2, "open.jpg"}, {14, "no zero"}}};
    Write(open.Bytes());
    ASSERT_TRUE(m_doc->ImportKst(m_kst));
    // The record gets number 1, even after all the failed imports before it.
    EXPECT_EQ(Field(1, "FileName"), QStringLiteral("open.jpg"));
    EXPECT_EQ(Field(1, "Field1"), QStringLiteral("no zero"));
}

TEST_P(ExchangeImportTest, EscInTheRecordsPassKeepsTheRecordsSoFar)
{
    AbortView view;
    m_doc->AddView(&view);
    KstFile kst;
    kst.records = {Sample(), Sample(), Sample()};
    Write(kst.Bytes());
    const bool ok = m_doc->ImportKst(m_kst);
    // The view lives on the stack, so it leaves the document before any check can end the test.
    m_doc->RemoveView(&view);
    EXPECT_FALSE(ok);
    // The first record was complete when the flag was set, so it stays. The tables of the later
    // passes are empty because those passes did not run.
    EXPECT_EQ(Query(QStringLiteral("SELECT ID FROM KesData")), (Ids{1}));
    EXPECT_TRUE(Query(QStringLiteral("SELECT ID FROM KesThum")).empty());
    EXPECT_TRUE(Query(QStringLiteral("SELECT ID FROM KesPath")).empty());
    EXPECT_TRUE(Query(QStringLiteral("SELECT ID FROM KesK2ID")).empty());
    // The stop question is answered with Yes from SetUp; the failure text then adds what stayed: 1
    // record, and 0 for both other counts.
    EXPECT_EQ(BoxTexts(), (QStringList{LoadResourceString(IDS_STOP_IMPORT),
                                       LoadResourceString(IDS_IMPORT_KST_FAILED) + FormatString(IDS_EXCHANGE_WHAT_STAYED, 1, 0, 0)}));
}

TEST_P(ExchangeImportTest, RandomDamageNeverBreaksTheImport)
{
    KstFile kst;
    kst.records = {Sample(), Sample()};
    kst.info = "info";
    const QByteArray whole = kst.Bytes();
    // The fixed seed repeats the same damage in each run, and the same first 15 files on both
    // engines.
    QRandomGenerator random(122);
    for (int round = 0; round < (GetParam() == Engine::SQLite ? 60 : 15); ++round) {
        QByteArray bytes = whole;
        // One to eight bytes are overwritten. A position can be hit twice or receive the value it
        // had, so a file may come out unchanged.
        for (int n = 1 + int(random.bounded(8)); n > 0; --n)
            bytes[int(random.bounded(bytes.size()))] = char(random.bounded(256));
        // About half of the files are also cut, to any length from zero to one byte short of the
        // whole.
        if (random.bounded(2))
            bytes.truncate(int(random.bounded(bytes.size())));
        Write(bytes);
        // The result is not checked, since some damaged files can still be read. Records from
        // those stay, so later rounds import into a collection that is no longer empty.
        m_doc->ImportKst(m_kst);  // whatever it makes of the bytes, it ends
    }
    SUCCEED();
}

// Runs each TEST_P once per engine, with EngineName giving the ending of the test's name.
INSTANTIATE_TEST_SUITE_P(Engines, ExchangeImportTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
