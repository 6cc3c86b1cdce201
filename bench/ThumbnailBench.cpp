// Thumbnails of large JPEGs through the image object, beside libjpeg-turbo's own scaled decode.
//
//   kes_bench_thumbnails [count]      (default 100 files)
//
// Makes `count` different 4000 x 3000 (12-megapixel) JPEGs in a temporary folder, then times
// DIB::LoadThumbnail into a 128-pixel box for each, and `djpeg -scale 1/8` of the same files
// (one process per file; the cost of starting a process, measured with `true`, is shown apart).
// Prints milliseconds per file and the ratios.

#include "BenchPictures.h"

#include "media/DIB.h"
#include "platform/imaging/Imaging.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>

namespace {

double RunEach(const QString& program, const QStringList& files, const QStringList& before)
{
    QElapsedTimer timer;
    timer.start();
    for (const QString& file : files) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(program, before + QStringList{file});
        process.waitForFinished(-1);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const QString djpeg = QStandardPaths::findExecutable("djpeg");
    QTemporaryDir dir;
    const QStringList files = kes::bench::MakePictures(dir.filePath(QStringLiteral("pictures")), count, count);
    if (files.isEmpty())
        return 1;

    // Warm the page cache and both code paths once.
    { DIB warm; warm.LoadThumbnail(files.first(), 128, 128); }
    if (!djpeg.isEmpty())
        RunEach(djpeg, files.mid(0, 1), {"-scale", "1/8", "-outfile", "/dev/null"});

    QElapsedTimer timer;
    timer.start();
    for (const QString& file : files) {
        DIB dib;
        if (!dib.LoadThumbnail(file, 128, 128) || dib.GetWidth() != 128)
            std::printf("thumbnail failed: %s\n", qPrintable(file));
    }
    const double ours = double(timer.nsecsElapsed()) / 1e6;
    std::printf("DIB::LoadThumbnail 128:      %8.2f ms per file\n", ours / count);
    if (djpeg.isEmpty()) {
        std::printf("djpeg not found (package libjpeg-turbo-progs): no comparison\n");
        return 0;
    }
    const double theirs = RunEach(djpeg, files, {"-scale", "1/8", "-outfile", "/dev/null"});
    const double spawn = RunEach(QStandardPaths::findExecutable("true"), files, {});
    const double decode = std::max(0.001, theirs - spawn);
    std::printf("djpeg -scale 1/8 (process):  %8.2f ms per file\n", theirs / count);
    std::printf("  of which process start:    %8.2f ms per file\n", spawn / count);
    std::printf("ratio against djpeg:         %8.2f\n", ours / theirs);
    std::printf("ratio against its decode:    %8.2f (process start left out)\n", ours / decode);
    return 0;
}
