// Info Sheets to PDF: 1,000 records, each with a thumbnail, 10 fields, 5 keywords and a
// 3,000-character long text, printed by the Info Sheet printer, beside a plain loop in the same
// run that reads the same contents and draws one page per record without measuring anything.
// Run by hand:
//
//     QT_QPA_PLATFORM=offscreen kes_bench_infosheets [records] [dpi]
//
// The figure to aim at: the printer under twice the plain loop's time. What the printer adds
// is finding where each page ends and where a long text breaks.

#include "BenchProgram.h"
#include "BenchSupport.h"

#include "app/KesApp.h"
#include "database/KeywordOperations.h"
#include "document/KesDoc.h"
#include "media/DIB.h"
#include "views/InfoSheetPrinter.h"

#include "platform/framework/DocTemplate.h"
#include "platform/framework/View.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>

namespace {

using kes::bench::Clock;
using kes::bench::PdfPrinter;
using kes::bench::Seconds;

// About 3,000 characters of prose with sentences, commas and line feeds.
QString LongText(int id)
{
    static const char* const words[] = {"harbour", "light", "morning", "the", "boats", "waited", "along", "quiet", "water",
                                        "and", "gulls", "circled", "over", "nets", "drying", "in", "sun", "while"};
    QString text;
    std::uint32_t n = static_cast<std::uint32_t>(id);  // wraps by design: a cheap stream of word choices
    while (text.size() < 3000) {
        text += QString::fromLatin1(words[n % std::size(words)]);
        n = n * 7 + 3;
        text += (n % 17 == 0) ? QStringLiteral(". ") : (n % 11 == 0) ? QStringLiteral(", ") : (n % 97 == 0) ? QStringLiteral(".\n") : QStringLiteral(" ");
    }
    return text.left(3000);
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    kes::bench::Program program(dir, argc, argv);
    const int records = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int dpi = argc > 2 ? std::max(72, std::atoi(argv[2])) : 300;
    const auto thumbs = kes::bench::ThumbnailTemplate();

    const QString path = dir.filePath(QStringLiteral("bench.kes"));
    CKesDoc* doc = kes::bench::NewCollection(*thumbs, path);
    if (!doc)
        return 1;
    CKesSet& set = doc->m_mainSet;
    std::vector<int> fields;  // ten text columns
    for (int i = 1; i < set.GetColumnCount() && fields.size() < 10; ++i)
        if (set.IsTextColumn(i))
            fields.push_back(i);

    const auto filling = Clock::now();
    CCollectionDatabase* db = doc->GetRootDatabase();
    db->Execute(QStringLiteral("BEGIN"));
    for (int k = 1; k <= 50; ++k)
        db->Execute(QStringLiteral("INSERT INTO KesKeys (KID, KEYWORD) VALUES (%1, 'keyword %1')").arg(k));
    for (int id = 1; id <= records; ++id) {
        QStringList columns{QStringLiteral("ID"), QStringLiteral("TAGS")}, values{QString::number(id), QStringLiteral("-1")};
        for (std::size_t f = 0; f < fields.size(); ++f) {
            columns << set.Column(fields[f])->m_strSqlName;
            values << QStringLiteral("'value %1 of record %2'").arg(f + 1).arg(id);
        }
        const QByteArray bytes = kes::bench::ThumbnailJpeg(id);
        bool ok = db->Execute(QStringLiteral("INSERT INTO KesData (%1) VALUES (%2)").arg(columns.join(','), values.join(',')))
               && set.WriteThumbnail(id, bytes.constData(), bytes.size()) && set.WriteLongText(id, 0, LongText(id));
        for (int k = 0; k < 5 && ok; ++k)
            ok = db->Execute(QStringLiteral("INSERT INTO KesK2ID (ID, KID) VALUES (%1, %2)").arg(id).arg(1 + (id + 11 * k) % 50));
        if (!ok) {
            std::fprintf(stderr, "record %d could not be written\n", id);
            return 1;
        }
    }
    db->Execute(QStringLiteral("COMMIT"));
    set.Close();
    set.Open();
    std::printf("records written: %d in %.2f s (%zu fields, 5 keywords, 3,000 characters each)\n", records, Seconds(filling),
                fields.size());

    // The Info Sheet printer, as the thumbnail view drives it.
    CInfoSheetPrinter printer;
    printer.m_pDoc = doc;
    const auto printing = Clock::now();
    int sheetPages = 0;
    {
        for (int p = 0; p < set.GetCount(); ++p)
            printer.m_printItems.push_back(set.GetIDAt(p));
        auto device = PdfPrinter(dir.filePath(QStringLiteral("sheets.pdf")), dpi);
        QPainter dc(device.get());
        platform::framework::PrintInfo info;
        printer.OnBeginPrinting(dc, info);
        for (info.m_nCurPage = 1; info.m_nCurPage <= info.m_nMaxPage; ++info.m_nCurPage) {
            printer.OnPrepareDC(dc, info);
            if (!info.m_bContinuePrinting)
                break;
            if (info.m_nCurPage > 1)
                device->newPage();
            printer.PrintPage(dc, info);
            ++sheetPages;
        }
        printer.OnEndPrinting(dc, info);
    }
    const double sheetTime = Seconds(printing);

    // The same contents read and drawn, one page per record, nothing measured.
    const auto plain = Clock::now();
    {
        auto device = PdfPrinter(dir.filePath(QStringLiteral("plain.pdf")), dpi);
        QPainter dc(device.get());
        const int W = device->width(), H = device->height(), lh = std::max(W, H) / 60;
        QFont font(QStringLiteral("Times New Roman"));
        font.setPixelSize(lh);
        dc.setFont(font);
        for (int p = 0; p < set.GetCount(); ++p) {
            const std::int32_t id = set.GetIDAt(p);
            if (p > 0)
                device->newPage();
            set.MoveToID(id);
            int y = W / 20;
            if (DIB* image = doc->GetThumbnail(id, true))
                image->Draw(dc, QRect(W - W / 4, y, W / 6, W / 8), nullptr, 0);
            for (int i = 1; i < set.GetColumnCount(); ++i, y += lh)
                dc.drawText(QRect(W / 10, y, W / 2, lh), Qt::TextSingleLine, set.Column(i)->m_strLabel + QStringLiteral(": ") + set.GetFieldText(i));
            QString keywords, text;
            GetRecordKeywords(set, keywords, id);
            set.ReadLongText(id, 0, text);
            dc.drawText(QRect(W / 10, y, W * 8 / 10, lh), Qt::TextSingleLine, keywords);
            dc.drawText(QRect(W / 10, y + 2 * lh, W * 8 / 10, H - y - 3 * lh), Qt::TextWordWrap, text);
        }
    }
    const double plainTime = Seconds(plain);

    std::printf("Info Sheets:  %4d pages in %7.2f s = %6.2f ms a record\n", sheetPages, sheetTime, sheetTime * 1000 / records);
    std::printf("plain pages:  %4d pages in %7.2f s = %6.2f ms a record\n", records, plainTime, plainTime * 1000 / records);
    std::printf("ratio: %.2f (aim: under 2)\n", sheetTime / plainTime);
    doc->OnCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
