/*
 * Supplies the timing, the generated pictures and the process settings that the benchmarks build
 * on. The pictures follow from their seed or id alone, so repeated runs work on the same content.
 * PrepareEnvironment only sets environment variables and so belongs before the code that reads
 * them.
 */
#include "BenchSupport.h"

#include "platform/framework/MessageBox.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace kes::bench {

double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

double Median(std::vector<double> figures)
{
    // Sorts its own copy, so the caller's order is kept. For 4, 1, 3, 2 the index is 4 / 2 = 2,
    // which gives 3.
    std::sort(figures.begin(), figures.end());
    return figures.empty() ? 0 : figures[figures.size() / 2];
}

QImage Scene(int seed)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 4000, 3000);
    sky.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((seed * 37 + 140) % 360, 200, 90));
    p.fillRect(image.rect(), sky);
    for (int i = 0; i < 400; ++i) {
        // The large factors scatter the ellipses without a random generator: with seed 0, ellipse
        // 1 lies at 7919 % 4000 = 3919 across and 6271 % 3000 = 271 down.
        const int x = (i * 7919 + seed * 104729) % 4000;
        const int y = (i * 6271 + seed * 1299709) % 3000;
        p.setBrush(QColor::fromHsv((i * 13 + seed) % 360, 180, 60 + i % 190));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint(x, y), 20 + i % 180, 15 + (i * 3) % 120);
    }
    // Painting has to end before the image is returned, while the painter is still attached to it.
    p.end();
    return image;
}

QByteArray ThumbnailJpeg(int id)
{
    QImage image(128, 96, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((id * 47) % 360, 200, 60 + id % 190));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

void PrepareEnvironment(const QTemporaryDir& dir)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ODBCINI", dir.filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toLocal8Bit());
}

void PrintMessageBoxes()
{
    platform::framework::SetMessageBoxHandler([](const platform::framework::MessageBoxRequest& r) {
        std::fprintf(stderr, "%s\n", qPrintable(r.text));
        return platform::framework::IDOK;
    });
}

}  // namespace kes::bench
