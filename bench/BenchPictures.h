#pragma once

#include <QString>
#include <QStringList>

// The large pictures some benchmarks work on.
namespace kes::bench {

// How many different pictures a benchmark's files are made of, unless it needs each different.
constexpr int kDistinctPictures = 16;

// `count` 4000 x 3000 JPEGs named IMG_00000.jpg on in `folder`: at most `distinct` different
// pictures, the others copies of them under their own names. Empty when one cannot be made.
QStringList MakePictures(const QString& folder, int count, int distinct);
// Reads every file once, so that the page cache holds them for the timed passes.
void WarmFiles(const QStringList& files);
// Seconds to make every file's thumbnail in a `box`-pixel square with `DIB::LoadThumbnail`,
// after one warming call; negative (and a line on stderr) when one fails.
double TimeThumbnails(const QStringList& files, int box);

}  // namespace kes::bench
