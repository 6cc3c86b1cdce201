#pragma once

#include "platform/framework/Object.h"
#include "platform/imaging/Imaging.h"

#include <QImage>
#include <QString>

// The reader of last resort: Qt's own image readers, for files the imaging library does not
// take. Empty after construction and after Clear.
class CPictureFile : public platform::framework::Object {
public:
    CPictureFile() = default;
    ~CPictureFile() override { Clear(); }

    // Reads the whole file and decodes it; false for a file that cannot be opened or read,
    // an empty one, or one no reader takes. The previous contents are kept on failure.
    bool Load(const QString& path);
    void Clear();

    QImage m_bitmap;                              // the picture (its colour table is the palette)
    platform::imaging::BitmapInfoHeader m_header; // its description: size, planes, bits per pixel
    int m_nFormat = 0;                            // format code of the reader that took it
};
