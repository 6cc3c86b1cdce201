// A web site of large JPEGs (CHTMLExport::GenerateSite, thumbnail pages linked to full-image
// pages), with the full images copied and then recompressed, beside making the same files'
// thumbnails alone (DIB::LoadThumbnail into the site's 96-pixel box) in the same run. By hand:
//
//     QT_QPA_PLATFORM=offscreen kes_bench_webexport [count]      (default 1000 files)
//
// Makes `count` 4000 x 3000 (12-megapixel) JPEGs (a few different pictures under distinct
// names), adds them to a new SQLite collection, warms the page cache, then prints milliseconds
// per record for each pass and its ratio to the thumbnails alone. The figures to aim at: a site
// with copied full images under 1.5 times the thumbnails, one with recompressed full images
// (fitted into 640 x 480) under 2.5 times: each picture is loaded once, at the size needed.

#include "BenchProgram.h"
#include "BenchSupport.h"

#include "app/KesApp.h"
#include "document/KesDoc.h"
#include "media/DIB.h"
#include "output/HTMLExport.h"


#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using kes::bench::Clock;
using kes::bench::Seconds;

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    kes::bench::Program program(dir, argc, argv, kes::bench::Program::kExportFolders);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;

    kes::bench::PictureCollection pictures = kes::bench::MakePictureCollection(dir, QStringLiteral("site.kes"), count, 96);
    if (!pictures.doc)
        return 1;
    CKesDoc* doc = pictures.doc.get();
    CRecordIDList& list = pictures.ids;
    const double thumbs = pictures.thumbnails;

    auto site = [&](bool recompress) {
        CHTMLExport e(doc);
        e.m_strWebRoot = dir.filePath(QStringLiteral("www"));
        e.m_strDestinationPath = dir.filePath(recompress ? QStringLiteral("www/b/default.htm") : QStringLiteral("www/a/default.htm"));
        e.m_strThumbTemplateFile = e.m_strTemplatePath + QStringLiteral("Thumbnails.htt");
        e.m_strFITemplateFile = e.m_strTemplatePath + QStringLiteral("LargeImage.htt");
        e.m_nLinkType = 1;
        e.m_bSearchEngine = e.m_bMavletMaker = 0;
        e.m_bRecompressJPG = recompress;
        const auto begin = Clock::now();
        if (!e.GenerateSite(&doc->m_db, list))
            return -1.0;
        return Seconds(begin);
    };
    const double copied = site(false);
    const double recompressed = site(true);
    if (copied < 0 || recompressed < 0)
        return 1;

    auto line = [&](const char* what, double seconds) {
        std::printf("%-36s %8.2f ms per record  %5.2f x the thumbnails\n", what, seconds * 1000 / count, seconds / thumbs);
    };
    std::printf("records: %d\n", count);
    line("DIB::LoadThumbnail 96", thumbs);
    line("site, full images copied", copied);
    line("site, full images recompressed", recompressed);
    pictures.doc.release()->OnCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
