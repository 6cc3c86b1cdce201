// The CSV export and import commands on both engines: which records go out, what comes back,
// the file's encoding, batches and the row that fails, values refused or cut, and Esc.

#include "DocumentTestSupport.h"

#include "app/KesApp.h"
#include "app/MainFrm.h"

#include <QMdiArea>
#include "database/DirectQuery.h"
#include "document/RangeHint.h"
#include "document/SearchFiles.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/FormatMessage.h"

#include <QFile>

using namespace kes::test;
using platform::framework::FormatString;
using platform::framework::LoadResourceString;
using Ids = std::vector<std::int32_t>;

namespace {

// Stops the import at the first records that arrive, as Esc would.
class AbortView : public platform::framework::View {
public:
    void OnUpdate(platform::framework::View*, platform::framework::LPARAM, platform::framework::Object* pHint) override
    {
        // The cast gives null for a missing hint or one of another kind, so other updates neither
        // count nor stop the import.
        if (const auto* h = dynamic_cast<const CRangeHint*>(pHint); h && h->kind == HINT_RECORD_ADDED) {
            added += h->last - h->first + 1;  // a batch is announced as one range
            theApp.m_bAbort = true;
        }
    }
    // Sum over all announcements. A second batch would raise it above the size of one.
    int added = 0;
};

// Runs every test once for each engine. The tests work through the document's commands and check
// the result with plain SQL or through the record set.
class CsvExchangeTest : public DocumentTest, public ::testing::WithParamInterface<Engine> {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        m_doc = Open(CreateCollection(GetParam(), QStringLiteral("here")));
        ASSERT_TRUE(m_doc) << BoxTexts().join('\n').toStdString();
        m_csv = m_dir.filePath(QStringLiteral("out.csv"));
        // Stands in for the file dialog. It gives the same path for saving and opening, so an
        // import reads what the last export or WriteCsv left, and it notes the name that was
        // offered.
        SetSearchFileChooser([this](bool, const QString&, const QString& name) {
            m_strOfferedName = name;
            return m_csv;
        });
    }
    void TearDown() override
    {
        // The chooser captures the fixture, so it is taken out before the fixture goes away.
        SetSearchFileChooser({});
        // The flag belongs to the application, not to the document. Left set, it would stop the
        // long commands of later tests.
        theApp.m_bAbort = false;
        DocumentTest::TearDown();
    }
    // Writes straight to the table, so the record set does not know of the row until it is opened
    // again. TAGS gets 7, which lets a test tell these records from imported ones.
    void Insert(CKesDoc* doc, int id, const QStringList& fields)
    {
        QStringList names{QStringLiteral("ID"), QStringLiteral("TAGS")}, values{QString::number(id), QStringLiteral("7")};
        for (int i = 0; i < fields.size(); ++i) {
            names << QStringLiteral("Field%1").arg(i + 1);
            // Quotes are doubled to keep the SQL literal whole.
            values << QStringLiteral("'%1'").arg(QString(fields[i]).replace(QLatin1Char('\''), QStringLiteral("''")));
        }
        Exec(doc, QStringLiteral("INSERT INTO KesData (%1) VALUES (%2)").arg(names.join(','), values.join(',')));
    }
    // Read without text mode, so the carriage returns stay visible to the checks.
    QByteArray CsvBytes()
    {
        QFile file(m_csv);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    // The file is closed when this returns, so the bytes are on disk before the import opens it.
    void WriteCsv(const QByteArray& bytes)
    {
        QFile file(m_csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // The texts of a field column of the records above `after`, in identifier order.
    QStringList FieldTexts(CKesDoc* doc, int column, std::int32_t after = 0)
    {
        QStringList texts;
        CKesSet& set = doc->m_mainSet;
        for (int p = 0; p < set.GetCount(); ++p) {
            const std::int32_t id = set.GetIDAt(p);
            // The bound is exclusive: with `after` at 2, the result starts at record 3. That is
            // how a test picks out what an import added.
            if (id > after && set.MoveToID(id))
                texts << set.GetFieldText(column);
        }
        return texts;
    }

    CKesDoc* m_doc = nullptr;
    QString m_csv;
    QString m_strOfferedName;
};

}  // namespace

TEST_P(CsvExchangeTest, ExportWritesTheSelectedRecordsOrTheWholeList)
{
    Insert(m_doc, 1, {QStringLiteral("a"), QStringLiteral("b\"c"), QStringLiteral("1,5")});
    for (int id = 2; id <= 10; ++id)
        Insert(m_doc, id, {QStringLiteral("r%1").arg(id)});
    // Needed after the direct inserts, or the export would work from the old list.
    ASSERT_TRUE(m_doc->m_mainSet.Open());
    const int values = m_doc->m_mainSet.GetColumnCount() - 1;

    m_doc->OnExportCsv();
    EXPECT_EQ(m_strOfferedName, QStringLiteral("here.csv"));
    // Each line ends in a line feed, so splitting leaves an empty piece at the end: ten records
    // give eleven pieces.
    QList<QByteArray> lines = CsvBytes().split('\n');
    ASSERT_EQ(lines.size(), 11);
    // The quote is doubled and the comma is quoted. Three commas follow the filled values and
    // values - 3 more come after them, so the line has as many separators as `values`.
    EXPECT_EQ(lines[0], QByteArray("a,\"b\"\"c\",\"1,5\",") + QByteArray(values - 3, ',') + "\r");
    EXPECT_TRUE(lines[9].startsWith("r10,"));

    ASSERT_TRUE(ActivateListWindow(m_doc));
    // Ranges are positions counted from 0 with both ends included: 1 and 4 to 5 are records 2, 5
    // and 6.
    m_doc->m_selection.AddRange(1, 1);
    m_doc->m_selection.AddRange(4, 5);
    m_doc->OnExportCsv();
    lines = CsvBytes().split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("r2,") && lines[1].startsWith("r5,") && lines[2].startsWith("r6,"));

    Exec(m_doc, QStringLiteral("DELETE FROM KesData"));
    ASSERT_TRUE(m_doc->m_mainSet.Open());
    // The selection still holds positions of deleted records, so it is cleared to test the empty
    // list itself.
    m_doc->m_selection.RemoveAll(false);
    m_doc->OnExportCsv();
    EXPECT_EQ(BoxTexts(), QStringList{LoadResourceString(IDS_NOTHING_TO_EXPORT)});
}

TEST_P(CsvExchangeTest, ARecordThatCannotBeReadEndsTheExport)
{
    // Rows are read a stretch of 256 at a time: record 280 goes before its stretch is read.
    Exec(m_doc, QStringLiteral("INSERT INTO KesData (ID, TAGS, Field1) VALUES (1, 7, 'r')"));
    // Each step doubles the table: the nine steps from 1 to 256 turn one record into 512 with
    // identifiers 1 to 512.
    for (int step = 1; step < 512; step *= 2)
        Exec(m_doc, QStringLiteral("INSERT INTO KesData (ID, TAGS, Field1) SELECT ID + %1, 7, 'r' FROM KesData").arg(step));
    ASSERT_TRUE(m_doc->m_mainSet.Open());
    // Taken before the deletion, so the export is still asked for record 280.
    std::vector<std::int32_t> ids;
    for (int p = 0; p < m_doc->m_mainSet.GetCount(); ++p)
        ids.push_back(m_doc->m_mainSet.GetIDAt(p));
    ASSERT_EQ(ids.size(), 512u);
    Exec(m_doc, QStringLiteral("DELETE FROM KesData WHERE ID = 280"));
    // The first stretch gives 256 records and the second 23 more, 257 to 279. The export ends at
    // the gap and does not skip it, but what was written stays in the file.
    EXPECT_EQ(m_doc->ExportCsvFile(m_csv, ids), 279);
    EXPECT_EQ(CsvBytes().count('\n'), 279);
    EXPECT_EQ(BoxTexts(), QStringList{FormatString(IDS_EXPORT_RECORD_UNREADABLE, 279)});
}

TEST_P(CsvExchangeTest, TextsRoundTripThroughAFile)
{
    // Seven texts for Field1 to Field7, each with something a CSV reader could lose: separators,
    // line ends, outer blanks, quotes, characters outside Windows-1252, and an empty value.
    const QStringList tricky{QStringLiteral("tab\there"), QStringLiteral("cr\ronly"), QStringLiteral("  outer blanks  "),
                             QStringLiteral("line\nfeed"), QStringLiteral("say \"hi\", then"), QStringLiteral(u"café ☃ 漢字"),
                             QString()};
    Insert(m_doc, 1, tricky);
    Insert(m_doc, 2, {QStringLiteral("plain")});
    ASSERT_TRUE(m_doc->m_mainSet.Open());
    ASSERT_EQ(m_doc->ExportCsvFile(m_csv, {1, 2}), 2);

    ASSERT_EQ(m_doc->ImportCsvFile(m_csv), 2);
    EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join('\n').toStdString();
    // Records above 2 are the imported copies, and they are compared column by column with the two
    // originals.
    for (int column = 1; column <= 7; ++column)
        EXPECT_EQ(FieldTexts(m_doc, column, 2), FieldTexts(m_doc, column).mid(0, 2)) << column;
    // The copies have -1 and not the 7 of the originals, so tags do not travel through the file.
    EXPECT_EQ(QueryIds(m_doc, QStringLiteral("SELECT TAGS FROM KesData WHERE ID > 2")), (Ids{-1, -1}));
    EXPECT_EQ(QueryIds(m_doc, QStringLiteral("SELECT ID FROM KesData ORDER BY ID")), (Ids{1, 2, 3, 4}));
}

TEST_P(CsvExchangeTest, ImportReadsUtf8AndWindows1252Files)
{
    // The first file is not valid UTF-8 and is read as Windows-1252; the second starts with a byte
    // order mark. Both mix comma and tab as separators, and only the second ends in a line break,
    // which must not add a record. The literal is split after the mark because "caf" would
    // otherwise be read as more hex digits.
    const struct {
        QByteArray bytes;
        QStringList first, second;
    } cases[] = {
        {"caf\xE9,\x80uro\r\nx\ty", {QStringLiteral(u"café"), QStringLiteral(u"€uro")}, {"x", "y"}},
        {"\xEF\xBB\xBF" "caf\xC3\xA9,\xE2\x82\xACuro\nx\ty\n", {QStringLiteral(u"café"), QStringLiteral(u"€uro")}, {"x", "y"}},
    };
    std::int32_t after = 0;
    for (const auto& c : cases) {
        WriteCsv(c.bytes);
        ASSERT_EQ(m_doc->ImportCsvFile(m_csv), 2);
        EXPECT_EQ(FieldTexts(m_doc, 1, after), (QStringList{c.first[0], c.second[0]}));
        EXPECT_EQ(FieldTexts(m_doc, 2, after), (QStringList{c.first[1], c.second[1]}));
        // Moves past the two records of this file, so the next round looks at its own alone.
        after += 2;
    }
    EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join('\n').toStdString();
}

TEST_P(CsvExchangeTest, APortfolioImportsIntoItsCollection)
{
    Exec(m_doc, QStringLiteral("INSERT INTO KesFols (PID, PORTFOLIO) VALUES (1, 'Best')"));
    CKesDoc* best = Open(m_doc->GetPathName() + QStringLiteral("(Portfolio Best)"));
    ASSERT_TRUE(best);
    WriteCsv("one\r\ntwo\r\n");
    EXPECT_TRUE(best->CanImportCsv());
    // Goes through the command and therefore through the replaced chooser, which returns m_csv.
    best->OnImportCsv();
    EXPECT_EQ(QueryIds(m_doc, QStringLiteral("SELECT ID FROM KesData ORDER BY ID")), (Ids{1, 2}));
    // The new records join the collection but are not linked to the portfolio, so its own list
    // stays empty below.
    EXPECT_TRUE(QueryIds(m_doc, QStringLiteral("SELECT ID FROM KesP2ID")).empty());
    EXPECT_EQ(FieldTexts(m_doc, 1), (QStringList{"one", "two"}));
    EXPECT_EQ(best->m_mainSet.GetCount(), 0);

    m_doc->m_bReadOnly = true;  // a read-only collection file takes no records, from either window
    EXPECT_FALSE(m_doc->CanImportCsv());
    EXPECT_FALSE(best->CanImportCsv());
    m_doc->m_bReadOnly = false;
}

TEST_P(CsvExchangeTest, RefusedAndCutValuesAreNamedByLineAndColumn)
{
    CKesSet& set = m_doc->m_mainSet;
    const int size = set.FindColumn(QStringLiteral("FileSize"));
    // The column's position serves as a count of commas below, so it has to be above 0.
    ASSERT_GT(size, 0);
    const int width = set.TextLimit(1);
    QByteArray line2(size - 1, ',');
    line2.prepend(QByteArray(width + 5, 'w'));
    WriteCsv("fine" + QByteArray(size - 1, ',') + "12\r\n" + line2 + "many\r\n");
    ASSERT_EQ(m_doc->ImportCsvFile(m_csv), 2);
    EXPECT_EQ(FieldTexts(m_doc, 1), (QStringList{"fine", QString(width, 'w')}));
    // A value that is refused does not cost the record: the number becomes 0 and the rest of the
    // line is kept.
    EXPECT_EQ(FieldTexts(m_doc, size), (QStringList{"12", "0"}));
    // Messages name a column by its label, or by its name where it has none.
    const QString label = set.Column(size)->m_strLabel.isEmpty() ? set.Column(size)->m_strName : set.Column(size)->m_strLabel;
    const QString label1 = set.Column(1)->m_strLabel.isEmpty() ? set.Column(1)->m_strName : set.Column(1)->m_strLabel;
    EXPECT_EQ(BoxTexts(), QStringList{FormatString(IDS_CSV_VALUES_NOT_TAKEN,
                                                   FormatString(IDS_CSV_VALUE_CUT, 2, label1) + '\n'
                                                       + FormatString(IDS_CSV_VALUE_REFUSED, 2, label))});
}

TEST_P(CsvExchangeTest, AFailingRowGoesBackAloneAndStopsTheImport)
{
    // Each engine gets its own way of refusing the same value, so the failure comes from the
    // database and not from the import's own checks.
    if (GetParam() == Engine::SQLite)
        Exec(m_doc, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON KesData WHEN NEW.Field1 = 'boom' "
                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    else
        Exec(m_doc, QStringLiteral("ALTER TABLE KesData ADD CONSTRAINT refuse CHECK (Field1 <> 'boom')"));
    QByteArray bytes;
    for (int line = 1; line <= 600; ++line)
        bytes += line == 400 ? QByteArray("boom\r\n") : "v" + QByteArray::number(line) + "\r\n";
    WriteCsv(bytes);
    EXPECT_EQ(m_doc->ImportCsvFile(m_csv), 399);
    ASSERT_EQ(BoxTexts().size(), 1);
    EXPECT_TRUE(BoxTexts()[0].startsWith(LoadResourceString(IDS_IMPORT_KST_FAILED)));
    // The blank after the number keeps a longer one, such as 4001, from matching.
    EXPECT_TRUE(BoxTexts()[0].contains(QStringLiteral("Line 400 ")));
    EXPECT_TRUE(BoxTexts()[0].contains(QStringLiteral("399 records")));
    const Ids ids = QueryIds(m_doc, QStringLiteral("SELECT ID FROM KesData ORDER BY ID"));
    ASSERT_EQ(ids.size(), 399u);
    // 399 records with 399 as the last identifier: the failed row leaves nothing behind.
    EXPECT_EQ(ids.back(), 399);
    // The open record set has to agree with the table without being opened again.
    EXPECT_EQ(m_doc->m_mainSet.GetCount(), 399);
    EXPECT_EQ(FieldTexts(m_doc, 1).back(), QStringLiteral("v399"));
}

TEST_P(CsvExchangeTest, EscKeepsTheRowsImportedSoFar)
{
    AbortView view;
    m_doc->AddView(&view);
    QByteArray bytes;
    // There have to be more lines than fit in one batch, or the import would end by itself before
    // the stop could show.
    for (int line = 1; line <= 1000; ++line)
        bytes += "row\r\n";
    WriteCsv(bytes);
    const int imported = m_doc->ImportCsvFile(m_csv);
    // The view lives on the stack, so the document has to let go of it before the test returns.
    m_doc->RemoveView(&view);
    // The flag goes up when the first batch is announced. That batch is complete and stays, and no
    // second one follows.
    EXPECT_EQ(imported, KES_CSV_BATCH_ROWS);
    EXPECT_EQ(QueryIds(m_doc, QStringLiteral("SELECT ID FROM KesData")).size(), size_t(KES_CSV_BATCH_ROWS));
    EXPECT_EQ(view.added, KES_CSV_BATCH_ROWS);
    // Stopping is the user's own choice, so no message appears.
    EXPECT_TRUE(BoxTexts().isEmpty());
}

// EngineName supplies the engine's part of each test name, so a failure shows which database it
// happened on.
INSTANTIATE_TEST_SUITE_P(Engines, CsvExchangeTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
