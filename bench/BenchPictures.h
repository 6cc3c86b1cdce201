#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class CKesDoc;
class CRecordIDList;
class QTemporaryDir;

// The large pictures some benchmarks work on, and a collection of them.
namespace kes::bench {

// `count` 4000 x 3000 JPEGs named IMG_00000.jpg on in `folder`: at most `distinct` different
// pictures, the others copies of them under their own names. Empty when one cannot be made.
QStringList MakePictures(const QString& folder, int count, int distinct);
// Reads every file once, so that the page cache holds them for the timed passes.
void WarmFiles(const QStringList& files);
// Seconds to make every file's thumbnail in a `box`-pixel square with `DIB::LoadThumbnail`,
// after one warming call; negative (and a line on stderr) when one fails.
double TimeThumbnails(const QStringList& files, int box);
// A new SQLite collection `fileName` in `dir` holding a record for each file (fast add), the
// records' identifiers in `ids`; null (and a line on stderr) when it cannot be made.
std::unique_ptr<CKesDoc> CollectionOf(const QTemporaryDir& dir, const QString& fileName, const QStringList& files, CRecordIDList& ids);

}  // namespace kes::bench
