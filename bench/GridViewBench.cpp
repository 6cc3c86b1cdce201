// The grid window on a large collection, offscreen: the first screen fully drawn, and the rows
// drawn per second while scrolling a page at a time and a row at a time, each beside reading
// the same rows' texts from the main set alone (MoveToPosition, GetFieldText) in the same run;
// then a row report of the first records to PDF beside drawing the same texts plainly. Run by
// hand:
//
//     QT_QPA_PLATFORM=offscreen kes_bench_gridview [records] [report records]
//
// The figures to aim at: drawing rows costs under twice reading their texts, and the report
// under twice the plain drawing of its texts.
//
// Figures (Release, 100,000 records, a shared machine at a load of about 10), with the twelve
// columns the records fill: first screen 152 ms (98 rows); page jumps 2,365 rows/s against
// 1.36 million rows/s of texts alone (ratio 576), row steps 1,569 against 1.59 million (ratio
// 1,014); the row report of 10,000 records 393 ms against 858 ms of plain drawing (ratio 0.46).
// Every pending row is completed by an idle message of its own and drawn and flushed alone,
// which the reading of its texts (under a microsecond) cannot come near.

#include "BenchProgram.h"
#include "BenchSupport.h"

#include "app/KesApp.h"
#include "document/KesDoc.h"
#include "views/GridFrame.h"
#include "views/GridHeaderBar.h"
#include "views/GridView.h"

#include "platform/framework/DocTemplate.h"
#include "platform/registry/Profile.h"
#include "platform/registry/Store.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using kes::bench::Clock;
using kes::bench::PdfPrinter;
using kes::bench::RunIdle;
using kes::bench::Seconds;

constexpr int kColumns = 12;

// Reads the texts of rows first..last of the grid's columns; the characters read, so that the
// work is not optimised away.
long long ReadRows(CKesDoc* doc, const std::vector<int>& fields, int first, int last)
{
    long long characters = 0;
    for (int row = first; row <= last; ++row) {
        if (!doc->m_mainSet.MoveToPosition(row))
            continue;
        for (int f : fields)
            characters += doc->m_mainSet.GetFieldText(f).size();
    }
    return characters;
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    kes::bench::Program program(dir, argc, argv);
    const int records = argc > 1 ? std::max(100, std::atoi(argv[1])) : 100000;
    const int reportRecords = std::min(records, argc > 2 ? std::max(1, std::atoi(argv[2])) : 10000);

    theApp.SetColors();
    // A settings store of its own, so the report's print choices can be set and no dialog asks.
    theApp.m_hUserKey = std::make_unique<platform::registry::Store>(dir.filePath(QStringLiteral("registry.conf")), false);
    theApp.m_profile = std::make_unique<platform::registry::Profile>(*theApp.m_hUserKey, nullptr);
    platform::framework::DocTemplate grids(
        GRID_TEMPLATE_ID, [] { return new CKesDoc; }, [] { return new CGridFrame; }, [] { return new CGridView; });

    const QString path = dir.filePath(QStringLiteral("bench.kes"));
    const double filling = kes::bench::MakeCollection(grids, path, [records](CKesDoc& doc) {
        CCollectionDatabase* db = doc.GetRootDatabase();
        for (int id = 1; id <= records; ++id) {
            const QString sql = QStringLiteral(
                "INSERT INTO KesData (ID, TAGS, FileName, FileType, FileCreator, VolumeName, FileSize, ImageWidth, ImageHeight, "
                "BitsPerPixel) VALUES (%1, -1, 'IMG_%1 of a holiday by the sea.JPG', 'JPEG', 'CAMERA', 'Volume %2', %3, %4, %5, 24)")
                                    .arg(id)
                                    .arg(id % 7)
                                    .arg(100000 + id * 37)
                                    .arg(1000 + id % 3000)
                                    .arg(800 + id % 2000);
            if (!db->Execute(sql)) {
                std::fprintf(stderr, "record %d could not be written\n", id);
                return false;
            }
        }
        return true;
    });
    if (filling < 0)
        return 1;
    std::printf("records written: %d in %.2f s\n", records, filling);

    // Opening to the first screen fully drawn, twelve columns.
    const auto opening = Clock::now();
    CKesDoc* doc = kes::bench::OpenCollection(grids, path);
    if (!doc)
        return 1;
    auto* view = dynamic_cast<CGridView*>(doc->Views().front());
    CGridFrame* frame = view->GetGridFrame();
    // The columns the records fill (the file's facts), then visible ones, up to twelve: empty
    // cells would measure nothing.
    std::vector<int> fields;
    if (doc->m_mainSet.MoveToPosition(0))
        for (int f = 1; f < doc->m_mainSet.GetColumnCount() && int(fields.size()) < kColumns; ++f)
            if (CColumnInfo* c = doc->m_mainSet.Column(f); c && !doc->m_mainSet.GetFieldText(f).isEmpty()) {
                c->m_bHidden = false;
                fields.push_back(f);
            }
    for (int f = 1; f < doc->m_mainSet.GetColumnCount() && int(fields.size()) < kColumns; ++f)
        if (const CColumnInfo* c = doc->m_mainSet.Column(f);
            c && !c->m_bHidden && std::find(fields.begin(), fields.end(), f) == fields.end())
            fields.push_back(f);
    doc->m_gridColumnOrder.clear();
    doc->m_gridColumnWidths.clear();
    for (int f : fields) {
        doc->m_gridColumnOrder.push_back(std::uint16_t(f));
        doc->m_gridColumnWidths.push_back(110);
    }
    // Only the twelve: every other field hidden for the run.
    for (int f = 1; f < doc->m_mainSet.GetColumnCount(); ++f)
        if (CColumnInfo* c = doc->m_mainSet.Column(f); c && std::find(fields.begin(), fields.end(), f) == fields.end())
            c->m_bHidden = true;
    frame->BuildColumns(true);
    frame->resize(1400, 900);
    frame->show();
    QCoreApplication::processEvents();
    view->repaint();
    const int firstRows = RunIdle();
    const double firstScreen = Seconds(opening);
    std::printf("grid: %d columns, %d rows a page, scale %d\n", frame->GetHeader()->GetColumnCount(), view->RowsPerPage(),
                view->m_nScrollScale);
    std::printf("open to first screen drawn:  %8.1f ms (%d rows)\n", firstScreen * 1000, firstRows);

    const int page = view->RowsPerPage();
    const int steps = std::min(400, records / std::max(1, page) - 2);
    // Page jumps through the list.
    const auto paging = Clock::now();
    int rows = 0;
    std::vector<int> tops;
    for (int i = 0; i < steps; ++i) {
        view->ScrollToRow(view->m_nTopRow + page);
        tops.push_back(view->m_nTopRow);
        view->repaint();
        rows += RunIdle();
    }
    const double pageTime = Seconds(paging);
    const auto reading = Clock::now();
    long long characters = 0;
    for (int top : tops)
        characters += ReadRows(doc, fields, top, std::min(top + page - 1, records - 1));
    const double readTime = Seconds(reading);
    std::printf("page jumps:  %6d rows in %7.1f ms = %8.0f rows/s; texts alone %7.1f ms = %8.0f rows/s; ratio %.2f\n", rows,
                pageTime * 1000, rows / pageTime, readTime * 1000, rows / readTime, pageTime / readTime);

    // Row by row: one new row per step.
    view->ScrollToRow(0);
    view->repaint();
    RunIdle();
    const int rowSteps = std::min(2000, records - page - 2);
    const auto rowing = Clock::now();
    int rowRows = 0;
    for (int i = 0; i < rowSteps; ++i) {
        view->ScrollToRow(view->m_nTopRow + 1);
        QCoreApplication::processEvents();
        rowRows += RunIdle();
    }
    const double rowTime = Seconds(rowing);
    const auto rowReading = Clock::now();
    for (int i = 1; i <= rowSteps; ++i)
        characters += ReadRows(doc, fields, i + page - 2, i + page - 1);
    const double rowReadTime = Seconds(rowReading);
    std::printf("row steps:   %6d rows in %7.1f ms = %8.0f rows/s; texts alone %7.1f ms = %8.0f rows/s; ratio %.2f\n", rowRows,
                rowTime * 1000, rowRows / rowTime, rowReadTime * 1000, 2 * rowSteps / rowReadTime,
                (rowTime / std::max(1, rowRows)) / (rowReadTime / (2.0 * rowSteps)));

    // The row report of the first records, then the same texts drawn plainly.
    theApp.WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("ListPrintDontAsk"), 1);
    theApp.WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("ListPrintRange"), 0);
    theApp.WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("ListPrintStyle"), 0);
    doc->m_selection.RemoveAll(false);
    doc->m_selection.AddRange(0, reportRecords - 1);
    const auto reporting = Clock::now();
    {
        auto printer = PdfPrinter(dir.filePath(QStringLiteral("report.pdf")), 300);
        platform::framework::PrintInfo info;
        if (!view->OnPreparePrinting(info) || !view->DoPrint(*printer, info)) {
            std::fprintf(stderr, "the report could not be printed\n");
            return 1;
        }
    }
    const double reportTime = Seconds(reporting);
    const int perPage = view->m_nRowsPerPrintPage;
    const auto plain = Clock::now();
    {
        auto printer = PdfPrinter(dir.filePath(QStringLiteral("plain.pdf")), 300);
        QPainter dc(printer.get());
        QFont font(QStringLiteral("Times New Roman"));
        font.setPixelSize(50);
        dc.setFont(font);
        const int columnWidth = printer->width() / kColumns;
        for (int r = 0; r < reportRecords; ++r) {
            if (r > 0 && r % perPage == 0)
                printer->newPage();
            if (!doc->m_mainSet.MoveToPosition(r))
                continue;
            const int y = 300 + (r % perPage) * 110;
            for (std::size_t c = 0; c < fields.size(); ++c)
                dc.drawText(QRect(int(c) * columnWidth, y, columnWidth, 100), Qt::AlignLeft | Qt::AlignVCenter,
                            doc->m_mainSet.GetFieldText(fields[c]));
        }
    }
    const double plainTime = Seconds(plain);
    std::printf("row report:  %6d records in %7.1f ms; plain texts %7.1f ms; ratio %.2f\n", reportRecords, reportTime * 1000,
                plainTime * 1000, reportTime / plainTime);
    std::printf("(%lld characters read)\n", characters);

    doc->OnCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
