#pragma once

#include <QString>

// Camera facts from a file's EXIF block: a TIFF file, or a JPEG file with an EXIF segment
// before its image data (most often right after the start-of-image marker, its TIFF header at
// byte 12; after a JFIF segment in many cameras' and phones' files). Directories and values
// may lie at odd offsets.

// Results of ReadCameraTags.
constexpr int CAMERA_TAGS_FOUND = 0;       // an EXIF block was found; the texts hold what was read
constexpr int CAMERA_TAGS_NO_FILE = 1;     // the file cannot be opened
constexpr int CAMERA_TAGS_NO_EXIF = 3;     // no EXIF block

// The texts of the last call, emptied at its start.
extern QString g_cameraDateTaken;   // "YYYY:MM:DD HH:MM:SS", at most 19 characters
extern QString g_cameraQuality;     // BASIC, NORMAL, FINE or HI
extern QString g_cameraShutter;     // "1/8" .. "1/2000"
extern QString g_cameraAperture;    // "F/6.7" .. "F/38"

int ReadCameraTags(const QString& path);

// The same texts as one value, for a caller on any thread; the globals stay as they were.
struct CameraTags {
    QString dateTaken, quality, shutter, aperture;
};
int ReadCameraTags(const QString& path, CameraTags& tags);
