#pragma once

#include <QString>

// The shared image error text and the imaging constants the program tests.
//
// g_imageErrorText is emptied by every load of an image object and, after an imaging call
// failed, holds the text of the first error on the library's error stack (or the system's
// message of a failed file open); callers read it after a DIB operation reported failure. Each
// thread has its own.

constexpr int IMG_FORMAT_BMP = 2;
constexpr int IMG_FORMAT_GIF = 14;
constexpr int IMG_FORMAT_JPEG = 21;
constexpr int IMG_FORMAT_PHOTOCD = 29;
constexpr int IMG_FORMAT_PICT = 30;
constexpr int IMG_FORMAT_TIFF = 40;
constexpr int IMG_CTRL_JPEG_QUALITY = 277;
constexpr int IMG_ERR_PICTURE_FALLBACK = -500;   // the library does not take the file

constexpr unsigned IDS_FRAME_GRAB_CANCELLED = 108;   // text of a cancelled movie frame grab
constexpr unsigned IDS_PCD_NO_RESOLUTION = 31050;    // a Photo CD file without the resolution asked for

extern thread_local QString g_imageErrorText;

// Walks the error stack: the first entry's code gives g_imageErrorText; the stack is cleared.
// True when the last entry's code is IMG_ERR_PICTURE_FALLBACK.
bool ReadImageErrorStack();
// The same, for callers that only want the text.
void ImageErrorStackToText();
// g_imageErrorText := the text of a library error code ("Unknown Accusoft Error" for a code
// the table does not hold).
void ImageErrorCodeText(int code);
// g_imageErrorText := the system's message for errno (empty when errno is 0); errno is reset.
void SetImageErrorFromLastError();
// The string id of a library error code, 0 when the table does not hold it.
unsigned ImageErrorStringId(int code);
