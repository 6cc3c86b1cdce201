#pragma once

#include "platform/framework/Object.h"
#include "platform/imaging/Imaging.h"

#include <QRect>
#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

class QIODevice;
class QImage;
class QPainter;
class QPixmap;

// The one in-memory image of the program, over one imaging-library handle.
//
// Invariants: m_image is kNoImage or a handle this object owns (deleted when replaced or
// destroyed); an object without a valid handle is empty, and every operation on it fails
// (FALSE, 0, or -1) without calling the library, except the loads and creations. m_rotation is
// the turn (0, 90, 180, 270) of the pixels held against the file's stored orientation, EXIF
// turn included; m_exifRotation is the part of it that came from the file's EXIF orientation.
// Every load empties g_imageErrorText; every failure leaves the reason there.
class DIB : public platform::framework::Object {
public:
    DIB();
    ~DIB() override;
    DIB(const DIB&) = delete;
    DIB& operator=(const DIB&) = delete;

    virtual bool Draw(QPainter& dc, const QRect& destination, const QRect* source, int angle);
    virtual const unsigned char* GetBits();
    virtual int GetWidth();
    virtual int GetHeight();
    virtual int GetNumColors();          // 2, 16 or 256 for 1, 4 or 8 bits; else 0
    virtual unsigned short GetBitsPerPixel();
    virtual bool CopyToClipboard(const QRect* area);
    virtual bool CopyFrom(const DIB* source);
    virtual bool RecompressJpeg(int quality);
    virtual bool Load(const QString& path, int angle);
    virtual bool LoadFromMemory(const void* data, std::size_t length, int angle);
    virtual bool LoadThumbnail(const QString& path, int boxWidth, int boxHeight);
    virtual bool LoadThumbnailFromMemory(const void* data, std::size_t length, int boxWidth, int boxHeight);
    virtual int GetSaveBufferSize();     // twice the BMP file size; -1 when empty
    virtual bool WriteBmp(QIODevice& file);
    virtual int SaveToMemory(void* buffer, std::size_t length);   // BMP bytes written or -1
    virtual bool CreateFromCBitmap(const QPixmap& bitmap);
    virtual bool CreateFromBitmap(const QImage& bitmap);
    virtual bool CreateFromPackedDib(const void* dib, std::size_t length);
    virtual QImage CreateScaledBitmap(int width, int height);     // null on failure
    virtual bool SaveToFile(QIODevice& file, int format, int quality);
    virtual bool SaveAs(const QString& path, int quality, int format);
    virtual bool SaveAsJpeg(const QString& path, int quality);
    virtual bool GetExifOrientation(int& angle, bool& mirrored);
    virtual bool ConvertColors(int type);
    virtual bool Resize(int width, int height, bool keepAspect);
    virtual bool Sharpen(int amount);

    bool Rotate(int angle);                       // turns the pixels to an absolute angle
    // Turns the held pixels clockwise by any angle (quarter turns exactly, others with white
    // corners); m_rotation keeps counting quarter turns only.
    bool TurnFree(int degrees);
    // Scales to exactly width x height by area averaging: faster than Resize, for reductions.
    bool Shrink(int width, int height);
    const platform::imaging::BitmapInfoHeader* GetInfoHeader();
    int GetPaletteSize();
    // `result`, when given, receives the library's result of the read.
    bool LoadFile(const QString& path, int page, int& angle, int* result = nullptr);
    // The same from the file's bytes read already.
    bool LoadFileBytes(const std::vector<unsigned char>& bytes, const QString& path, int page, int& angle);
    bool LoadViaPicture(const QString& path, int& format, int& compression,
                        platform::imaging::BitmapInfoHeader& header, int& angle);
    // A file the imaging library could not describe: after its error stack is read, loaded
    // through the picture reader, which fills `info`. False when that fails too.
    bool LoadUndescribed(const QString& path, platform::imaging::FileInformation& info, int& angle);
    int GrabMovieFrame(const QString& path, int boxWidth, int boxHeight);

    bool IsEmpty() const;

    // Results of the movie frame grab.
    static constexpr int GRAB_OK = 1;
    static constexpr int GRAB_CANCELLED = 2;
    static constexpr int GRAB_CANNOT_PLAY = 4;
    // The frame-grab dialog, installed by the layer that owns it: fills `target` with the
    // chosen frame and returns a GRAB_ result. Without one, movies count as not playable.
    using FrameGrabber = std::function<int(DIB& target, const QString& path)>;
    static void SetFrameGrabber(FrameGrabber grabber);

    QString m_path;              // file of the last Load; empty otherwise
    double m_brightness = 0.0;   // display brightness offset (Draw only)
    double m_contrast = 1.0;     // display contrast factor (Draw only)
    double m_gamma = 1.0;        // display gamma factor (Draw only)
    int m_rotation = 0;          // turn of the held pixels from the file's stored orientation
    int m_exifRotation = 0;      // the EXIF part of m_rotation at the last file load
    int m_format = 0;            // format code of the file last given to Load
    platform::imaging::Handle m_image = platform::imaging::kNoImage;   // the pixels
    // What the last LoadThumbnail of a picture file read of the file (format, header), and
    // whether it came through the picture reader; format 0 before one.
    platform::imaging::FileInformation m_fileInfo;
    bool m_bFileInfoFromPicture = false;

private:
    void Replace(platform::imaging::Handle image);
    bool Turn(int degrees);      // quarter turns of the held pixels
    bool LoadSoundPicture();
    bool TakeFileImage(platform::imaging::Handle image, int& angle);   // a file's image, EXIF turn applied
};

// The file-kind and angle helpers the image object shares with its callers.
int NormaliseAngle(int angle);   // 0..359
