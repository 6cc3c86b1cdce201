// The imaging budgets on files that are small on disk and huge in pixels. Run by hand:
//
//     kes_bench_image_budget
//
// 1. A 366 KB grey PNG of 29,000 x 13,000 pixels (377 million, beyond the pixel budget): the
//    time DIB::LoadThumbnail takes to refuse it, and the error text.
// 2. A grey PNG just inside the budget (12,600 x 12,600, 159 million pixels): the time for its
//    thumbnail and how often the progress handler (the program's pump) was called meanwhile.
// Prints the process's peak memory after each step. The figures to aim at: the refusal in well
// under a second with almost no memory; the decode inside the budget in seconds, the pump
// called about every 100 ms.

#include "media/DIB.h"
#include "media/ImageError.h"
#include "platform/framework/ResourceManager.h"
#include "platform/imaging/Imaging.h"
#include "tests/media/ImageFixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

void Thumbnail(const char* what, const QString& path)
{
    int pumps = 0;
    double longestGap = 0, last = 0;   // milliseconds between pump calls
    QElapsedTimer timer;
    platform::imaging::SetProgressHandler([&] {
        const double now = double(timer.nsecsElapsed()) / 1e6;
        longestGap = std::max(longestGap, now - last);
        last = now;
        ++pumps;
        return false;
    });
    timer.start();
    DIB dib;
    const bool ok = dib.LoadThumbnail(path, 128, 128);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    platform::imaging::SetProgressHandler({});
    std::printf("%-20s %s in %8.1f ms, %3d pump calls (longest gap %7.1f ms, %7.1f ms after the last),"
                " peak memory %7.1f MB%s%s\n", what, ok ? "made   " : "refused", ms, pumps, longestGap,
                pumps ? ms - last : 0.0, PeakMegabytes(), ok ? "" : ": ", ok ? "" : qPrintable(g_imageErrorText));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    platform::framework::ResourceManager::Instance().LoadLanguageBundle(0, QStringLiteral(KES_BUILD_RESOURCE_DIR));
    QTemporaryDir dir;
    const QString huge = dir.filePath(QStringLiteral("huge.png"));
    const QString inside = dir.filePath(QStringLiteral("inside.png"));
    const QByteArray hugeBytes = kes::test::HugePng(29000, 13000);
    if (!WriteFile(huge, hugeBytes) || !WriteFile(inside, kes::test::HugePng(12600, 12600)))
        return 1;
    std::printf("files written (the huge one %lld bytes), peak memory %.1f MB\n", static_cast<long long>(hugeBytes.size()),
                PeakMegabytes());
    Thumbnail("29000 x 13000 PNG:", huge);
    Thumbnail("12600 x 12600 PNG:", inside);
    return 0;
}
