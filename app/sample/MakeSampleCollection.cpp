// Makes the sample collection the welcome window offers: a few pictures drawn here, added to a
// new collection by the program's own adding code, as a user adding a folder would.
//
//     kes_make_sample <resource folder> <sample folder>
//
// Writes <sample folder>/sample.kes with its database beside it and the pictures below
// <sample folder>/pictures/, one folder per theme (the theme is the record's keyword). A sample
// already there is replaced. Runs offscreen with its settings in a temporary folder, so that a
// build never touches the settings of whoever builds.

#include "app/KesApp.h"
#include "database/CollectionDatabase.h"
#include "document/KesDoc.h"
#include "media/DIB.h"

#include "platform/framework/EventHost.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/ResourceManager.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Sky and Ridge measure by this size, but suns, moon and waves stand at fixed coordinates chosen
// for it.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// A small generator of its own, so that every build draws the same pictures.
struct Dice {
    // The seed is the starting state; equal seeds give equal sequences.
    quint32 state;
    int Next(int n)
    {
        // Unsigned arithmetic wraps at 32 bits, which the generator relies on.
        state = state * 1664525u + 1013904223u;
        // The lowest 8 bits are dropped because they repeat in short cycles in this kind of
        // generator. The result is 0 to n - 1, and n must be above zero. With seed 42 the first
        // state is 1083814273, shifted 4233649, so Next(136) gives 105.
        return int((state >> 8) % quint32(n));
    }
};

// Fills only down to the horizon; the caller has to paint what lies below it.
void Sky(QPainter& p, const QColor& top, const QColor& bottom, int horizon)
{
    QLinearGradient g(0, 0, 0, horizon);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(0, 0, kWidth, horizon, g);
}

// Draws a hill line as a random walk in steps of 32 pixels and fills everything below it. Since
// each ridge covers all beneath its line, callers draw the farthest first. The height must be
// above zero.
void Ridge(QPainter& p, int base, int height, int seed, const QColor& colour)
{
    Dice dice{quint32(seed)};
    QPainterPath path(QPointF(0, kHeight));
    double y = base - dice.Next(height);
    for (int x = 0; x <= kWidth; x += 32) {
        // The step is centred on zero: for height 260 it is -65 to 65. The clamp keeps the line
        // between base - height and base.
        y = std::clamp(y + dice.Next(height / 2 + 1) - height / 4.0, double(base - height), double(base));
        path.lineTo(x, y);
    }
    path.lineTo(kWidth, kHeight);
    path.closeSubpath();
    p.fillPath(path, colour);
}

void Sunset(QPainter& p)
{
    Sky(p, QColor(70, 40, 110), QColor(250, 150, 70), 470);
    QRadialGradient sun(QPointF(620, 430), 90);
    sun.setColorAt(0, QColor(255, 240, 190));
    // Fully transparent at the rim, so the sun melts into the sky without an edge.
    sun.setColorAt(1, QColor(255, 170, 60, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(QPointF(620, 430), 90, 90);
    QLinearGradient sea(0, 470, 0, kHeight);
    sea.setColorAt(0, QColor(200, 110, 70));
    sea.setColorAt(1, QColor(30, 30, 70));
    p.fillRect(0, 470, kWidth, kHeight - 470, sea);
    for (int i = 0; i < 24; ++i) {
        // The square spreads the light strips farther apart towards the viewer, while they narrow
        // around x = 620 and fade. The last, i = 23, lies at y = 744, is 102 wide and has alpha
        // 35.
        const int y = 480 + i * i / 2;
        p.fillRect(QRect(620 - 120 + i * 3, y, 240 - i * 6, 3), QColor(255, 210, 150, 150 - i * 5));
    }
}

void Mountains(QPainter& p)
{
    Sky(p, QColor(60, 120, 200), QColor(190, 220, 245), 520);
    Ridge(p, 420, 260, 7, QColor(140, 150, 175));
    Ridge(p, 520, 200, 11, QColor(90, 105, 130));
    Ridge(p, 640, 150, 23, QColor(50, 80, 60));
    Ridge(p, 740, 80, 31, QColor(30, 60, 35));
}

void Lake(QPainter& p)
{
    // The hills above the shore, then their reflection on the water below it.
    const QColor hills(60, 110, 70);
    // The upper part gets an image of its own because it is used twice. Sky covers all 400 rows,
    // so no undefined pixels remain.
    QImage upper(kWidth, 400, QImage::Format_RGB32);
    {
        QPainter u(&upper);
        u.setRenderHint(QPainter::Antialiasing);
        Sky(u, QColor(110, 160, 220), QColor(225, 235, 240), 400);
        Ridge(u, 400, 140, 5, hills);
    }
    p.drawImage(0, 0, upper);
    // The reflection is drawn at 0.7 opacity, so this colour shows through and tints the water.
    p.fillRect(0, 400, kWidth, kHeight - 400, hills);
    p.setOpacity(0.7);
    p.drawImage(QRect(0, 400, kWidth, kHeight - 400), upper.mirrored(false, true), QRect(0, 400 - (kHeight - 400), kWidth, kHeight - 400));
    p.setOpacity(1);
    for (int y = 410; y < kHeight; y += 14)
        p.fillRect(QRect(0, y, kWidth, 2), QColor(255, 255, 255, 40));
}

void Night(QPainter& p)
{
    Sky(p, QColor(5, 8, 30), QColor(30, 40, 90), kHeight);
    Dice dice{42};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 400; ++i) {
        const int b = 120 + dice.Next(136);
        p.setBrush(QColor(b, b, 255));
        // About one star in ten is drawn larger.
        const double r = dice.Next(10) == 0 ? 2.2 : 1.1;
        p.drawEllipse(QPointF(dice.Next(kWidth), dice.Next(560)), r, r);
    }
    p.setBrush(QColor(245, 240, 210));
    p.drawEllipse(QPointF(800, 150), 60, 60);
    // A disc in a colour close to the night sky covers the upper right of the moon and leaves a
    // crescent.
    p.setBrush(QColor(12, 16, 45));
    p.drawEllipse(QPointF(825, 135), 55, 55);
    Ridge(p, 700, 120, 3, QColor(8, 10, 20));
}

void Clouds(QPainter& p)
{
    Sky(p, QColor(40, 110, 210), QColor(150, 200, 250), kHeight);
    Dice dice{9};
    p.setPen(Qt::NoPen);
    for (int c = 0; c < 7; ++c) {
        const QPointF at(dice.Next(kWidth), 80 + dice.Next(560));
        // Each cloud is 14 translucent ellipses scattered around one centre; where they overlap
        // the white grows denser.
        for (int i = 0; i < 14; ++i) {
            p.setBrush(QColor(255, 255, 255, 150 + dice.Next(100)));
            p.drawEllipse(at + QPointF(dice.Next(220) - 110, dice.Next(60) - 30), 40 + dice.Next(40), 25 + dice.Next(25));
        }
    }
}

void Flower(QPainter& p)
{
    QRadialGradient leaves(QPointF(kWidth / 2.0, kHeight / 2.0), 600);
    leaves.setColorAt(0, QColor(90, 150, 60));
    leaves.setColorAt(1, QColor(20, 60, 25));
    p.fillRect(0, 0, kWidth, kHeight, leaves);
    p.setPen(Qt::NoPen);
    const QPointF centre(kWidth / 2.0, kHeight / 2.0);
    for (int ring = 0; ring < 2; ++ring)
        for (int i = 0; i < 12; ++i) {
            // Without save and restore the shift and turn of each petal would add to those of the
            // next.
            p.save();
            p.translate(centre);
            // Twelve petals stand 30 degrees apart, and the second ring is turned by 15 to fall
            // into the gaps. Its petals are 170 long instead of 230, and both rings begin 30 from
            // the centre, under the disc drawn last.
            p.rotate(i * 30 + ring * 15);
            QLinearGradient petal(0, 0, 0, -260 + ring * 60);
            petal.setColorAt(0, QColor(250, 230, 120));
            petal.setColorAt(1, ring ? QColor(240, 120, 160) : QColor(200, 60, 110));
            p.setBrush(petal);
            p.drawEllipse(QRectF(-45, -260 + ring * 60, 90, 230 - ring * 60));
            p.restore();
        }
    p.setBrush(QColor(120, 70, 20));
    p.drawEllipse(centre, 55, 55);
}

struct Picture {
    // Serves both as the subfolder and as the record's keyword.
    const char* folder;
    const char* name;
    std::function<void(QPainter&)> draw;
};

// The order counts: the adding loop in main pairs files[i] with kPictures[i].
const Picture kPictures[] = {
    {"Landscapes", "Sunset.jpg", Sunset}, {"Landscapes", "Mountains.jpg", Mountains},
    {"Landscapes", "Lake.jpg", Lake},     {"Sky", "Night.jpg", Night},
    {"Sky", "Clouds.jpg", Clouds},        {"Garden", "Flower.jpg", Flower},
};

int Fail(const QString& what)
{
    std::fprintf(stderr, "kes_make_sample: %s\n", qPrintable(what));
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kes_make_sample <resource folder> <sample folder>\n");
        return 2;
    }
    // Lives until main returns, then removes the temporary settings with it.
    QTemporaryDir home;
    if (!home.isValid())
        return Fail(QStringLiteral("no temporary folder"));
    // Qt chooses its platform when the application object is created, so this comes before the
    // host. A value already set is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
        qputenv(name, home.path().toLocal8Bit());
    // Keeps ODBC's user data sources in the temporary folder as well.
    qputenv("ODBCINI", home.filePath(QStringLiteral("odbc.ini")).toLocal8Bit());

    platform::framework::EventHost host(argc, argv);
    const QString resources = QString::fromLocal8Bit(argv[1]);
    const QString out = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    platform::framework::ResourceManager::Instance().SetResourceFolder(resources);
    if (platform::framework::ResourceManager::Instance().LoadLanguageBundle(0, resources) < 0)
        return Fail(QStringLiteral("the English bundle was not found in ") + resources);
    QString said;
    // Message boxes are answered with OK at once, so an unattended build does not wait for a
    // click. Their texts collect in `said`, which the later failure messages append.
    platform::framework::SetMessageBoxHandler([&said](const platform::framework::MessageBoxRequest& r) {
        said += r.text + QLatin1Char('\n');
        return platform::framework::IDOK;
    });
    theApp.m_workDir = home.path();
    theApp.SetDefaultSettings();

    // A fresh folder: the pictures, then the collection.
    if (QDir(out).exists() && !QDir(out).removeRecursively())
        return Fail(QStringLiteral("the old sample in ") + out + QStringLiteral(" could not be removed"));
    QStringList files;
    for (const Picture& picture : kPictures) {
        const QString folder = out + QStringLiteral("/pictures/") + QLatin1String(picture.folder);
        QDir().mkpath(folder);
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            // The block ends the painter before the image is handed to the DIB.
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            picture.draw(p);
        }
        const QString path = folder + QLatin1Char('/') + QLatin1String(picture.name);
        DIB dib;
        if (!dib.CreateFromBitmap(image) || !dib.SaveAsJpeg(path, 88))
            return Fail(QStringLiteral("the picture ") + path + QStringLiteral(" could not be written"));
        files << path;
    }

    auto doc = std::make_unique<CKesDoc>();
    doc->m_db.m_strDataSource = QStringLiteral("Orn Access");
    doc->m_db.m_strDriver = QStringLiteral("SQLite3");
    const QString collection = out + QStringLiteral("/sample.kes");
    if (!doc->OpenNewDatabase(collection))
        return Fail(QStringLiteral("the collection could not be made: ") + CCollectionDatabase::LastError() + said);
    // Each picture is one record with its theme as its keyword.
    int added = 0;
    for (int i = 0; i < int(files.size()); ++i) {
        const std::int32_t id = doc->AddImageFile(files[i], -1, false, false, false);
        // The first failure ends the run and leaves the files written so far; the next run clears
        // them.
        if (id <= 0)
            return Fail(files[i] + QStringLiteral(" was not added: ") + doc->m_strAddError + said);
        if (!doc->AddKeywordToRecord(id, QLatin1String(kPictures[i].folder), false))
            return Fail(files[i] + QStringLiteral(": its keyword was not attached") + said);
        ++added;
    }
    // Destroys the document while the host and the temporary folder still exist, and before
    // success is reported.
    doc.reset();
    std::printf("kes_make_sample: %s with %d pictures\n", qPrintable(collection), added);
    return 0;
}
