#pragma once

// Private to the imaging services: what stands behind a handle, and the helpers the service
// files share. Not for callers outside platform/imaging.

#include "platform/imaging/Imaging.h"

#include <magick/api.h>

#include <QRect>

#include <memory>
#include <string>
#include <vector>

namespace platform::imaging::detail {

// Drawing state of one image (set before each draw).
struct DisplayState {
    double contrast = 1.0;     // factor around the middle grey
    double brightness = 0.0;   // offset added to every channel
    double gamma = 1.0;        // exponent 1/gamma
    QRect deviceRect;          // where to draw, in painter coordinates
    QRect sourceRect;          // which image pixels; null = the whole image
    std::vector<QRgb> palette; // recorded only
    int option = 0;            // recorded only
    QRgb foreground = 0;       // recorded only
    QRgb background = 0;       // recorded only
    int angle = 0;             // recorded only
};

// One image. `image` is a single frame (never a list) and never null while the record lives;
// `bits` is 1, 4 or 8 only while the image is PseudoClass with at most 2^bits colours; the
// packed DIB cache is valid until the next change (Changed()).
struct ImageRecord {
    ImageRecord() = default;
    ImageRecord(const ImageRecord&) = delete;
    ImageRecord& operator=(const ImageRecord&) = delete;
    ~ImageRecord();

    void Replace(Image* next, int nextBits);   // takes `next`, drops the old image
    void Changed() { packed.clear(); }

    Image* image = nullptr;
    int bits = 24;                  // 1, 4, 8 or 24
    int exifOrientation = 0;        // 1..8 from the file it was read from, 0 none
    std::vector<unsigned char> packed;  // packed DIB cache; empty when stale
    DisplayState display;
};

// The record behind a handle, or null (and kErrInvalidImage pushed under `module`).
ImageRecord* Find(Handle image, const char* module, int line);
Handle Register(std::unique_ptr<ImageRecord> record);

// Starts the library once per process.
void EnsureLibrary();

// One long library operation (a read, a scaling): while it lasts the library's progress
// reports reach the progress handler (SetProgressHandler); Cancelled() tells whether the
// handler stopped it, in which case the caller drops what the library made and fails with
// kErrCancelled. Scopes nest; only the outermost one starts afresh.
class ProgressScope {
public:
    ProgressScope();
    ~ProgressScope();
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
    bool Cancelled() const;
};

// Owns an ExceptionInfo for one library call.
class Exception {
public:
    Exception() { GetExceptionInfo(&m_info); }
    ~Exception() { DestroyExceptionInfo(&m_info); }
    Exception(const Exception&) = delete;
    Exception& operator=(const Exception&) = delete;
    ExceptionInfo* operator&() { return &m_info; }
    const ExceptionInfo& Info() const { return m_info; }
    bool IsError() const { return m_info.severity >= ErrorException; }
    // Pushes the code that fits the exception (or `fallback` when it says nothing).
    void Push(const char* module, int line, int fallback) const;

private:
    ExceptionInfo m_info;
};

// Owns an ImageInfo.
struct ImageInfoPtr {
    ImageInfoPtr() : info(CloneImageInfo(nullptr)) {}
    ~ImageInfoPtr() { DestroyImageInfo(info); }
    ImageInfoPtr(const ImageInfoPtr&) = delete;
    ImageInfoPtr& operator=(const ImageInfoPtr&) = delete;
    ImageInfo* operator->() { return info; }
    ImageInfo* info;
};

// The depth of a freshly read or made image: 1, 4 or 8 for palette images, else 24.
int BitsOf(const Image* image);
// Makes sure the image is PseudoClass for bits <= 8 (quantising when it is not) or DirectClass
// for 24; returns false on failure (pushed).
bool NormaliseClass(ImageRecord& record, const char* module, int line);

}  // namespace platform::imaging::detail

#define KES_IMG_HERE __func__, __LINE__
