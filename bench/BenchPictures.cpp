/*
 * Generates large JPEGs on disk, reads them into the page cache and times their thumbnails. Only
 * the first few are drawn and encoded; the others are file copies, which cost far less to make.
 * The list from MakePictures is what the other two functions take.
 */
#include "BenchPictures.h"

#include "BenchSupport.h"

#include "media/DIB.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>

namespace kes::bench {

QStringList MakePictures(const QString& folder, int count, int distinct)
{
    QDir().mkpath(folder);
    distinct = std::min(count, distinct);
    std::printf("making %d JPEGs of 4000 x 3000 (%d different pictures)...\n", count, distinct);
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        // With 16 different pictures, file 35 is a copy of file 3 (35 % 16). The sources are on
        // disk by then, since the drawn files come first.
        if (i < distinct) {
            DIB dib;
            if (!dib.CreateFromBitmap(Scene(i)) || !dib.SaveAsJpeg(path, 90))
                return {};
        } else if (!QFile::copy(files[i % distinct], path)) {
            return {};
        }
        files << path;
    }
    return files;
}

void WarmFiles(const QStringList& files)
{
    for (const QString& file : files) {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            while (!f.read(1 << 20).isEmpty()) {
            }
    }
}

double TimeThumbnails(const QStringList& files, int box)
{
    if (files.isEmpty())
        return 0;
    {
        // An untimed call, so that first-use costs stay out of the figure. Its result is ignored:
        // the timed loop loads the same file again and reports a failure.
        DIB warm;
        warm.LoadThumbnail(files.first(), box, box);
    }
    const auto start = Clock::now();
    for (const QString& file : files) {
        DIB dib;
        if (!dib.LoadThumbnail(file, box, box)) {
            std::fprintf(stderr, "thumbnail failed: %s\n", qPrintable(file));
            return -1;
        }
    }
    return Seconds(start);
}

}  // namespace kes::bench
