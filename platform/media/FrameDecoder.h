#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Takes one decoded picture out of a movie file, without a window or a player.
namespace platform::media {

// The frame shown at `positionMs` (the last frame that starts at or before it; the first frame
// for 0 or less, the last one past the end), as an RGB32 image of `size` (the movie's own size
// when `size` is empty). False when the file holds no decodable video; `error` then says why.
// Only the local file is read: names are never taken as network addresses.
bool DecodeFrame(const QString& path, long long positionMs, const QSize& size, QImage& frame,
                 QString* error = nullptr);

}  // namespace platform::media
