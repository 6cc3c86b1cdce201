#include "BenchSupport.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>


namespace kes::bench {

double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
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
        const int x = (i * 7919 + seed * 104729) % 4000;
        const int y = (i * 6271 + seed * 1299709) % 3000;
        p.setBrush(QColor::fromHsv((i * 13 + seed) % 360, 180, 60 + i % 190));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint(x, y), 20 + i % 180, 15 + (i * 3) % 120);
    }
    p.end();
    return image;
}

void PrepareEnvironment(const QTemporaryDir& dir)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ODBCINI", dir.filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toLocal8Bit());
}

}  // namespace kes::bench
