#include "BenchPictures.h"

#include "BenchSupport.h"

#include "database/CollectionDatabase.h"
#include "document/KesDoc.h"
#include "media/DIB.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace kes::bench {

QStringList MakePictures(const QString& folder, int count, int distinct)
{
    QDir().mkpath(folder);
    std::printf("making %d JPEGs of 4000 x 3000 (%d different pictures)...\n", count, distinct);
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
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

std::unique_ptr<CKesDoc> CollectionOf(const QTemporaryDir& dir, const QString& fileName, const QStringList& files, CRecordIDList& ids)
{
    auto doc = std::make_unique<CKesDoc>();
    doc->m_db.m_strDataSource = QStringLiteral("Orn Access");
    doc->m_db.m_strDriver = QStringLiteral("SQLite3");
    if (!doc->OpenNewDatabase(dir.filePath(fileName))) {
        std::fprintf(stderr, "the collection could not be made: %s\n", qPrintable(CCollectionDatabase::LastError()));
        return nullptr;
    }
    std::printf("adding them to a collection...\n");
    for (const QString& file : files) {
        const long id = doc->AddImageFile(file, -1, false, false, true);
        if (id <= 0) {
            std::fprintf(stderr, "%s not added: %s\n", qPrintable(file), qPrintable(doc->m_strAddError));
            return nullptr;
        }
        ids.Add(std::int32_t(id));
    }
    if (!doc->m_mainSet.Open())
        return nullptr;
    return doc;
}

}  // namespace kes::bench
