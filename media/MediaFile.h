#pragma once

#include <QString>

namespace platform::imaging {
struct FileInformation;
}

// What kind of file a catalogued file is, and its size, depth and format name.

constexpr unsigned IDS_MOVIE_FORMAT_NAME = 30293;   // format name of movies
constexpr unsigned IDS_SOUND_FORMAT_NAME = 30431;   // format name of sounds

// The extension (after the last '.') is AVI, MOV, MPG or RNR, in any case.
bool IsVideoFile(const QString& path);
// The extension is WAV, in any case.
bool IsSoundFile(const QString& path);
// The file name's extension (from its last '.', not its first character) is, in any case, one
// of the image extensions (".BMP", ".JPG", ".JPEG", ...).
bool IsImageExtension(const QString& path);

// What a file tells of itself: its size, depth and format name.
struct MediaFacts {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    QString formatName;
};

// Width, height, bits per pixel and format name of a file, without decoding it. False for a
// file that cannot be read (g_imageErrorText says why); callers then store 0, 0, 0 and "????".
bool GetMediaFileInfo(const QString& path, int& width, int& height, int& bitsPerPixel, QString& formatName);
// The same of a picture file from what reading it told (DIB::m_fileInfo after a thumbnail
// load), without reading it again; always true.
bool ImageFactsFromInfo(const platform::imaging::FileInformation& info, int& width, int& height, int& bitsPerPixel,
                        QString& formatName);
// A movie's size: 100 x 100 when it cannot be measured; always 24 bits; always true.
bool ProbeVideoSize(const QString& path, int& width, int& height, int& bitsPerPixel, QString& formatName);

// The name of a format code 0..59 (the table stored in collections), or an empty text.
QString FormatName(int code);
// The pixel size of a Photo CD image at a "PCD Page" setting.
void PhotoCdSize(int pcdPage, int& width, int& height);
