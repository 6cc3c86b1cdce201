// Copying, then moving, the files of catalogued records as the file commands do it file by
// file (CKesDoc::CopyOrMoveFile: the file found through the volume table, the same-file check,
// a complete temporary copy put in place without replacing, the record's location and system
// fields for a move), beside std::filesystem::copy_file of the same files in the same run.
// Run by hand:
//
//     QT_QPA_PLATFORM=offscreen kes_bench_fileops [count] [megabytes]
//
// (default 1000 records of 1 MB files, in a temporary folder). The passes take turns batch by
// batch, so that a shared machine's changing speed weighs on them alike, and print seconds
// per pass and the ratios. The figures to aim at: the copy under 1.3 times copy_file; a move
// on one file system under 0.2 of the copy.
//
// Closing note (Release, 1000 files of 1 MB, a shared 15-core machine at a load of 14 to 17):
//   copy: with the bytes through a 128 KB buffer 3.6 times copy_file on disk; with the kernel
//   copying (copy_file_range) 1.11 in /dev/shm and 0.4 to 0.9 on disk (the disk is shared and
//   its figures swing by a factor of 3 between runs).
//   move on one file system: 0.26 ms a file in /dev/shm (0.38 of the copy); on disk 1.5 to
//   4.5 ms a file, all of it the commit of the record's own transaction (location and system
//   fields together, synced). The aim of 0.2 of the copy is met only where that commit is
//   cheap; the image facts of a moved file are kept from its record, not read again.

#include "BenchProgram.h"
#include "BenchSupport.h"

#include "app/KesApp.h"
#include "database/RecordOperations.h"
#include "document/KesDoc.h"

#include "platform/framework/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using kes::bench::Clock;
using kes::bench::Seconds;

constexpr int kBatch = 50;

struct Record {
    std::int32_t id;
    QString path;
};

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    kes::bench::Program program(dir, argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int megabytes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    int boxes = 0;
    platform::framework::SetMessageBoxHandler([&boxes](const platform::framework::MessageBoxRequest& r) {
        ++boxes;
        std::fprintf(stderr, "box: %s\n", qPrintable(r.text));
        return platform::framework::IDIGNORE;
    });

    auto doc = std::make_unique<CKesDoc>();
    if (!kes::bench::OpenNewCollection(*doc, dir.filePath(QStringLiteral("files.kes"))))
        return 1;

    const QString source = dir.filePath(QStringLiteral("source"));
    const QString copies = dir.filePath(QStringLiteral("copies"));
    const QString plain = dir.filePath(QStringLiteral("plain"));
    const QString moved = dir.filePath(QStringLiteral("moved"));
    for (const QString& folder : {source, copies, plain, moved})
        QDir().mkpath(folder);
    std::printf("making %d files of %d MB and their records...\n", count, megabytes);
    QByteArray bytes(megabytes << 20, Qt::Uninitialized);
    QRandomGenerator random(7);
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    std::vector<Record> records;
    CKesSet& set = doc->m_mainSet;
    for (int i = 0; i < count; ++i) {
        const QString path = source + QStringLiteral("/file%1.bin").arg(i, 5, 10, QLatin1Char('0'));
        QFile f(path);
        bytes[0] = char(i);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return 1;
        f.close();
        std::int32_t id = 0;
        if (!AddNewRecords(set, &id, false, 1, false) || !set.WritePath(id, path))
            return 1;
        records.push_back({id, path});
    }

    double ours = 0, library = 0, moving = 0;
    for (int from = 0; from < count; from += kBatch) {
        const int to = std::min(count, from + kBatch);
        const auto copyOurs = [&] {
            const auto start = Clock::now();
            for (int i = from; i < to; ++i)
                doc->CopyOrMoveFile(false, false, records[i].path, QString(), records[i].id, copies);
            ours += Seconds(start);
        };
        const auto copyPlain = [&] {
            const auto start = Clock::now();
            for (int i = from; i < to; ++i)
                std::filesystem::copy_file(QFile::encodeName(records[i].path).constData(),
                                           QFile::encodeName(plain).toStdString() + "/" +
                                               QFile::encodeName(FileNameOfPath(records[i].path)).toStdString());
            library += Seconds(start);
        };
        // Each goes first every other batch: the file system's state after the one before
        // weighs on both alike.
        if ((from / kBatch) % 2 == 0) {
            copyOurs();
            copyPlain();
        } else {
            copyPlain();
            copyOurs();
        }
    }
    for (int from = 0; from < count; from += kBatch) {
        const int to = std::min(count, from + kBatch);
        const auto start = Clock::now();
        for (int i = from; i < to; ++i)
            doc->CopyOrMoveFile(true, false, records[i].path, QString(), records[i].id, moved);
        moving += Seconds(start);
    }
    std::printf("copy (records' files):  %.3f s\n", ours);
    std::printf("copy_file:              %.3f s\n", library);
    std::printf("move (one file system): %.3f s\n", moving);
    std::printf("copy / copy_file = %.2f (aim: under 1.3); move / copy = %.3f (aim: under 0.2); %d boxes\n",
                ours / library, moving / ours, boxes);
    return boxes == 0 ? 0 : 1;
}
