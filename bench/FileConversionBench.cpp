// The batch conversion of large JPEGs to 640 x 480 JPEGs, beside the image object's own load,
// resize and save of the same files.
//
//   kes_bench_fileconversion [count]      (default 50 files)
//
// Makes `count` different 4000 x 3000 (12-megapixel) JPEGs in a temporary folder, converts
// each with ConvertImageFile (fit into 640 x 480, quality 90), then times DIB::Load,
// DIB::Resize and DIB::SaveAs of the same files to other targets. Prints milliseconds per file
// and the ratio (the aim is under 1.15).

#include "BenchPictures.h"
#include "BenchSupport.h"

#include "document/FileConversion.h"
#include "media/DIB.h"
#include "platform/imaging/Imaging.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    kes::bench::PrepareEnvironment(dir);
    QGuiApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    const QStringList files = kes::bench::MakePictures(dir.filePath(QStringLiteral("pictures")), count, count);
    if (files.isEmpty())
        return 1;
    BatchConversionSettings settings;
    settings.nFormat = platform::imaging::kFormatJpeg;
    settings.nJpegQuality = 90;
    settings.nResizeMode = 1;
    settings.nWidth = 640;
    settings.nHeight = 480;
    settings.bResizeAlways = false;

    const auto direct = [&](const QString& file, const QString& target) {
        DIB dib;
        return dib.Load(file, 0) && dib.Resize(640, 480, true) && dib.SaveAs(target, 90, platform::imaging::kFormatJpeg);
    };
    QString error;
    // Warm the page cache and both paths once.
    ConvertImageFile(settings, files.first(), dir.filePath(QStringLiteral("warm.jpg")), error);
    direct(files.first(), dir.filePath(QStringLiteral("warm2.jpg")));

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i)
        if (!ConvertImageFile(settings, files[i], dir.filePath(QStringLiteral("c%1.jpg").arg(i)), error))
            std::printf("conversion failed: %s %s\n", qPrintable(files[i]), qPrintable(error));
    const double ours = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    for (int i = 0; i < count; ++i)
        if (!direct(files[i], dir.filePath(QStringLiteral("d%1.jpg").arg(i))))
            std::printf("load, resize, save failed: %s\n", qPrintable(files[i]));
    const double bare = double(timer.nsecsElapsed()) / 1e6;
    std::printf("ConvertImageFile to 640 x 480:  %8.2f ms per file\n", ours / count);
    std::printf("DIB load, resize, save:         %8.2f ms per file\n", bare / count);
    std::printf("ratio:                          %8.2f\n", ours / bare);
    return 0;
}
