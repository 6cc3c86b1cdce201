#pragma once

#include <QString>

// Measures a movie file without playing it or opening a window.
namespace platform::media {

struct VideoFacts {
    int width = 0;               // pixels of the first video stream
    int height = 0;
    long long durationMs = -1;   // length in milliseconds, -1 when the file does not say
    double frameMs = 0.0;        // time of one frame in milliseconds, 0 when the file does not say
};

// True when the file opened as a movie with a video stream of known size. Only the local file
// is read: names are never taken as network addresses.
bool ProbeVideo(const QString& path, VideoFacts& facts);

}  // namespace platform::media
