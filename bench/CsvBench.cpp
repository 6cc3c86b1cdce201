// The CSV import and export of a SQLite collection, each beside the plainest way to do the same
// work, in the same run. Run by hand:
//
//     QT_QPA_PLATFORM=offscreen kes_bench_csv [count]      (default 100000 rows)
//
// Import: the rows of a CSV file (every column of the collection filled) through
// CKesDoc::ImportCsvFile with a thumbnail window of the collection open, beside the same values
// written with one prepared INSERT each in one transaction; the import is also timed in tenths,
// which stay alike when the windows' cost of the new records does not grow with the rows. Export:
// CKesDoc::ExportCsvFile of every record beside a plain SELECT whose texts are written with the
// same quoting. The figures to aim at: import under 4 times the inserts, export under 2 times
// the SELECT.

#include "BenchProgram.h"
#include "BenchSupport.h"

#include "app/KesApp.h"
#include "database/Transaction.h"
#include "document/CsvFormat.h"
#include "document/KesDoc.h"
#include "document/RangeHint.h"

#include "platform/framework/DocTemplate.h"
#include "platform/framework/View.h"
#include "platform/odbc/Statement.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using kes::bench::Clock;
using kes::bench::Seconds;
using platform::odbc::Param;

// Times the arrival of every tenth of the new records.
class TenthsView : public platform::framework::View {
public:
    void OnUpdate(platform::framework::View*, platform::framework::LPARAM, platform::framework::Object* pHint) override
    {
        const auto* h = dynamic_cast<const CRangeHint*>(pHint);
        if (!h || h->kind != HINT_RECORD_ADDED)
            return;
        const int tenth = std::max(1, m_nTotal / 10);
        const int before = m_nAdded;
        m_nAdded += h->last - h->first + 1;  // a run of records may come as one range
        for (int mark = (before / tenth + 1) * tenth; mark <= m_nAdded; mark += tenth)
            m_marks.push_back(Seconds(m_start));
    }
    Clock::time_point m_start;
    int m_nTotal = 1;
    int m_nAdded = 0;
    std::vector<double> m_marks;
};

platform::framework::DocTemplate* g_template = nullptr;

QString MakeCollection(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name + QStringLiteral(".kes"));
    return kes::bench::MakeCollection(*g_template, path) < 0 ? QString() : path;
}

CKesDoc* Open(const QString& path)
{
    return kes::bench::OpenCollection(*g_template, path);
}

// The value of row `row` for a column, as CSV text and as a parameter.
QString TextOf(const CKesSet& set, int column, int row)
{
    if (set.IsDateColumn(column))
        return QStringLiteral("%1/%2/20%3").arg(1 + row % 12, 2, 10, QLatin1Char('0')).arg(1 + row % 28, 2, 10, QLatin1Char('0')).arg(10 + row % 10);
    if (set.IsNumericColumn(column))
        return QString::number(row * 7 + column);
    return QStringLiteral("Text %1, column %2").arg(row).arg(column).left(std::max(1, set.TextLimit(column)));
}

Param ParamOf(const CKesSet& set, int column, int row)
{
    if (set.IsDateColumn(column))
        return Param{platform::odbc::Timestamp{std::int16_t(2010 + row % 10), std::uint16_t(1 + row % 12), std::uint16_t(1 + row % 28), 0, 0, 0, 0}};
    if (set.IsNumericColumn(column))
        return Param{std::int32_t(row * 7 + column)};
    return Param{TextOf(set, column, row)};
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    kes::bench::Program program(dir, argc, argv);
    const int count = argc > 1 ? std::max(10, std::atoi(argv[1])) : 100000;
    theApp.m_nThumbSize = 96;
    theApp.SetColors();
    const auto thumbs = kes::bench::ThumbnailTemplate();
    g_template = thumbs.get();

    // The collection to import into, its thumbnail window shown.
    CKesDoc* doc = Open(MakeCollection(dir, QStringLiteral("import")));
    if (!doc)
        return 1;
    QWidget* frame = kes::bench::OutermostWidget(doc->Views().front());
    frame->resize(1280, 900);
    if (!qEnvironmentVariableIsSet("KES_BENCH_HIDDEN"))
        frame->show();
    QCoreApplication::processEvents();
    CKesSet& set = doc->m_mainSet;
    const int columns = set.GetColumnCount();

    const QString csv = dir.filePath(QStringLiteral("in.csv"));
    {
        QFile file(csv);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        for (int row = 1; row <= count; ++row) {
            for (int c = 1; c < columns; ++c) {
                WriteCsvField(file, TextOf(set, c, row).toUtf8());
                file.putChar(',');
            }
            file.write("\r\n");
        }
    }

    TenthsView tenths;
    tenths.m_nTotal = count;
    doc->AddView(&tenths);
    auto start = Clock::now();
    tenths.m_start = start;
    const int imported = doc->ImportCsvFile(csv);
    const double importTime = Seconds(start);
    doc->RemoveView(&tenths);
    if (imported != count) {
        std::fprintf(stderr, "the import took %d of %d rows\n", imported, count);
        return 1;
    }

    // The same values with prepared inserts, in one transaction, into a fresh collection.
    CKesDoc* plain = Open(MakeCollection(dir, QStringLiteral("plain")));
    if (!plain)
        return 1;
    QStringList names{QStringLiteral("ID")}, markers{QStringLiteral("?")};
    for (int c = 0; c < columns; ++c) {
        names << set.Column(c)->m_strSqlName;
        markers << QStringLiteral("?");
    }
    const QString insert = QStringLiteral("INSERT INTO KesData (%1) VALUES (%2)").arg(names.join(','), markers.join(','));
    start = Clock::now();
    {
        CCollectionDatabase* db = plain->GetRootDatabase();
        CTransaction transaction(db->Connection());
        platform::odbc::Statement statement(db->Connection());
        for (int row = 1; row <= count; ++row) {
            std::vector<Param> params{Param{std::int32_t(row)}, Param{std::int32_t(-1)}};
            for (int c = 1; c < columns; ++c)
                params.push_back(ParamOf(set, c, row));
            if (!statement.Execute(insert, params)) {
                std::fprintf(stderr, "a row was refused: %s\n", qPrintable(statement.LastError()));
                return 1;
            }
        }
        if (!transaction.Commit())
            return 1;
    }
    const double insertTime = Seconds(start);

    // Export of every record, beside a plain SELECT written with the same quoting.
    std::vector<std::int32_t> ids;
    for (int p = 0; p < set.GetCount(); ++p)
        ids.push_back(set.GetIDAt(p));
    start = Clock::now();
    if (doc->ExportCsvFile(dir.filePath(QStringLiteral("out.csv")), ids) != count)
        return 1;
    const double exportTime = Seconds(start);
    start = Clock::now();
    {
        QFile file(dir.filePath(QStringLiteral("plain.csv")));
        platform::odbc::Statement select(doc->GetRootDatabase()->Connection());
        if (!file.open(QIODevice::WriteOnly) || !select.ExecDirect(QStringLiteral("SELECT * FROM KesData ORDER BY ID")))
            return 1;
        const int n = select.ColumnCount();
        bool end = false;
        platform::odbc::Value value;
        while (select.Fetch(&end) && !end) {
            for (int c = 3; c <= n; ++c) {
                select.GetData(c, platform::odbc::ReadAs::Text, &value);
                const QString* text = std::get_if<QString>(&value);
                WriteCsvField(file, text ? text->toUtf8() : QByteArray());
                file.putChar(',');
            }
            file.write("\r\n");
        }
    }
    const double selectTime = Seconds(start);

    std::printf("rows: %d, %d values each; a thumbnail window of the collection open\n", count, columns - 1);
    std::printf("CSV import:                         %7.3f s  %9.0f rows/s\n", importTime, count / importTime);
    std::printf("prepared inserts, one transaction:  %7.3f s  %9.0f rows/s\n", insertTime, count / insertTime);
    std::printf("import ratio: %.2f (aim: under 4)\n", importTime / insertTime);
    std::printf("import by tenths (s):");
    double last = 0;
    for (double mark : tenths.m_marks) {
        std::printf(" %.3f", mark - last);
        last = mark;
    }
    std::printf("\n");
    std::printf("CSV export:                         %7.3f s  %9.0f rows/s\n", exportTime, count / exportTime);
    std::printf("plain SELECT, same quoting:         %7.3f s  %9.0f rows/s\n", selectTime, count / selectTime);
    std::printf("export ratio: %.2f (aim: under 2)\n", exportTime / selectTime);
    theApp.CloseAllDocuments(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
