#pragma once

#include "media/DIB.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

// The thumbnail cache of a document: KES_THUMB_CACHE_SIZE entries in sets of
// KES_THUMB_CACHE_WAYS, keyed by record identifier (CKesDoc::FindCacheSlot and the other
// cache operations of CKesDoc).
//
// Invariants: a free entry has nRecordId -1 and nothing else set; an entry that holds a record
// has its image; the display bitmap, when made, is the image at the displayed thumbnail size
// of the time it was made. A record lives only in the set ThumbCacheSet gives it, so a lookup
// touches at most one set.
inline constexpr int KES_THUMB_CACHE_SIZE = 96;
inline constexpr int KES_THUMB_CACHE_WAYS = 4;
inline constexpr int KES_THUMB_CACHE_SETS = KES_THUMB_CACHE_SIZE / KES_THUMB_CACHE_WAYS;

struct ThumbCacheEntry {
    std::int32_t nRecordId = -1;   // the record; -1 free
    std::unique_ptr<DIB> pImage;   // the decoded thumbnail, turned by the record's rotation
    bool bFilePresent = false;     // the record's file was found when filled or refreshed
    QString strCaption;            // the caption field's text; empty without caption field
    QImage hBitmap;                // display bitmap at "ThumbSize"; null until first drawn
    bool bSound = false;           // the record's file is a sound file
    bool bVideo = false;           // the record's file is a video file

    void Clear();  // back to a free entry
};

// The index of the first entry of an identifier's set: 4 x (id mod 24), the remainder taken
// as 0..23 for every identifier (negative ones included).
inline int ThumbCacheSet(std::int32_t id)
{
    const int r = int(std::int64_t(id) % KES_THUMB_CACHE_SETS);
    return (r < 0 ? r + KES_THUMB_CACHE_SETS : r) * KES_THUMB_CACHE_WAYS;
}

// A record's stored thumbnail decoded on another thread for the cache: the image turned by the
// record's rotation and its display bitmap at the size asked for. Made there, then owned by
// the thread that takes it.
struct PrefetchedThumb {
    bool stored = true;            // false: the record has no thumbnail bytes (nothing decoded)
    std::unique_ptr<DIB> image;    // null when the bytes could not be decoded
    QImage bitmap;                 // at thumbSize / dontScaleUp
    int thumbSize = 0;
    bool dontScaleUp = false;
};

// The display size of a w x h image in a box of `size`: the longer side becomes `size`, the
// other in proportion (rounded down); with dontScaleUp an image within the box keeps its size.
// 0 x 0 for a zero height.
void ThumbDisplaySize(int w, int h, int size, bool dontScaleUp, int* outW, int* outH);
