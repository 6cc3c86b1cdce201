// The document's thumbnail cache: lookup, filling, the display bitmaps, captions and file state.

#include "KesDoc.h"
#include "ThumbCache.h"

#include "app/KesApp.h"
#include "database/RecordOperations.h"
#include "media/MediaFile.h"

#include "platform/framework/PoolJob.h"
#include "platform/framework/WaitCursor.h"

#include "database/ThumbSet.h"

#include <QFileInfo>
#include <QThreadPool>

#include <set>

// The record id -1 is what marks the entry as free for FindCacheSlot; the image and its scaled
// bitmap are released with it.
void ThumbCacheEntry::Clear()
{
    nRecordId = -1;
    bFilePresent = false;
    strCaption.clear();
    bSound = false;
    bVideo = false;
    pImage.reset();
    hBitmap = QImage();
}

// Fits w by h into a square of side size, keeping the proportions: 400 x 300 at size 120 gives 120
// x 90, and 300 x 400 gives 90 x 120. With dontScaleUp an image that already fits keeps its own
// size. Integer division can bring the short side to 0, as 1000 x 1 does at 120, so callers check
// both results before scaling.
void ThumbDisplaySize(int w, int h, int size, bool dontScaleUp, int* outW, int* outH)
{
    int dw = 0, dh = 0;
    if (dontScaleUp && w <= size && h <= size) {
        dw = w;
        dh = h;
    } else if (w > h) {
        dw = size;
        // The product is taken in 64 bits, since height times size could overflow an int.
        dh = int(std::int64_t(h) * size / w);
    } else if (h > 0) {
        dw = int(std::int64_t(w) * size / h);
        dh = size;
    }
    *outW = dw;
    *outH = dh;
}

namespace {

// An empty path, as left by a volume that is not mounted, counts as missing without asking the
// disk.
bool FileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).exists();
}

}  // namespace

// False means that no stored path could be read. True does not promise a usable file: resolved may
// be empty while stored still holds the name, which is enough to tell the kind of file.
bool CKesDoc::ResolveRecordPath(std::int32_t id, QString& stored, QString& resolved)
{
    QString volume;
    stored.clear();
    resolved.clear();
    try {
        if (!m_mainSet.IsOpen() || !m_mainSet.ReadPath(id, stored, volume) || stored.isEmpty())
            return false;
    } catch (...) {
        return false;
    }
    // A volume that is not mounted empties the path: the file counts as missing.
    resolved = stored;
    theApp.ResolveVolumePath(resolved, volume, this);
    return true;
}

// Looks only in the group of entries that the id maps to. Without allocate it returns a hit or
// null and changes nothing. With allocate it always returns an entry: the hit, a free one, or a
// victim cleared for reuse. The caller tells a hit from an entry still to be filled by comparing
// nRecordId with the id.
ThumbCacheEntry* CKesDoc::FindCacheSlot(std::int32_t id, bool allocate)
{
    ThumbCacheEntry* set = &m_thumbCache[ThumbCacheSet(id)];
    ThumbCacheEntry* freeEntry = nullptr;
    for (int way = 0; way < KES_THUMB_CACHE_WAYS; ++way) {
        ThumbCacheEntry& e = set[way];
        // A hit needs an image as well as the id, so callers may use pImage of a found entry
        // without a test.
        if (e.nRecordId == id && e.pImage)
            return &e;
        if (!freeEntry && e.nRecordId < 0)
            freeEntry = &e;
    }
    if (!allocate)
        return nullptr;
    if (freeEntry)
        return freeEntry;
    // One victim counter for the whole table: evictions take ways 1, 2, 3, 0, ... in turn.
    m_nCacheVictim = (m_nCacheVictim + 1) % KES_THUMB_CACHE_WAYS;
    ThumbCacheEntry& victim = set[m_nCacheVictim];
    victim.Clear();
    return &victim;
}

// Takes ownership of image. A given path serves as both stored and resolved name and saves reading
// it from the record set; otherwise both come from ResolveRecordPath. The scaled bitmap is left
// empty for GetThumbnail to make when it is asked for.
void CKesDoc::FillCacheEntry(ThumbCacheEntry* entry, std::int32_t id, DIB* image, const QString* path)
{
    // Whatever was decoding elsewhere for the record is older than this image.
    m_thumbPrefetch.erase(id);
    entry->nRecordId = id;
    entry->pImage.reset(image);
    entry->hBitmap = QImage();
    entry->strCaption.clear();
    entry->bFilePresent = entry->bSound = entry->bVideo = false;
    QString stored, resolved;
    bool havePath = false;
    if (path) {
        stored = resolved = *path;
        havePath = true;
    } else {
        havePath = ResolveRecordPath(id, stored, resolved);
    }
    if (havePath) {
        // The kind comes from the stored name, so that a record on an absent disk keeps it.
        entry->bFilePresent = FileExists(resolved);
        entry->bSound = IsSoundFile(stored);
        entry->bVideo = IsVideoFile(stored);
    }
    const int captionColumn = m_mainSet.m_nThumbLabelColumn;
    if (captionColumn >= 0 && m_mainSet.IsOpen()) {
        // A caption that cannot be read stays empty; the image and file state already entered are
        // kept.
        try {
            if (m_mainSet.MoveToID(id))
                entry->strCaption = m_mainSet.GetFieldText(captionColumn);
        } catch (...) {
        }
    }
}

// Returns the image, which the cache still owns, so the pointer lasts only until the entry is
// replaced or dropped. The sources are tried in order: the cache, a decoding started by
// PrefetchThumbnails, then the database. Without load only the cache is asked. The scaled bitmap
// is made on the first request for it and kept in the entry.
DIB* CKesDoc::GetThumbnail(std::int32_t id, bool load, QImage* outBitmap)
{
    if (outBitmap)
        *outBitmap = QImage();
    ThumbCacheEntry* entry = FindCacheSlot(id, load);
    if (!entry)
        return nullptr;
    if (entry->nRecordId != id) {
        std::unique_ptr<DIB> image;
        QImage bitmap;
        if (const auto ahead = m_thumbPrefetch.find(id); ahead != m_thumbPrefetch.end()) {
            PrefetchedThumb decoded;
            try {
                // Waits if the pool has not finished this thumbnail yet. An exception thrown while
                // decoding comes out here too, and the image is then read from the database below.
                decoded = ahead->second.get();
            } catch (...) {
                // read here instead
            }
            m_thumbPrefetch.erase(ahead);
            if (!decoded.stored)
                return nullptr;  // read a moment ago: nothing there
            image = std::move(decoded.image);
            // The size or scaling option may have changed since the decoding began. The full image
            // is still good then, and only the bitmap is made again further down.
            if (decoded.thumbSize == theApp.m_nThumbSize && decoded.dontScaleUp == theApp.m_bDontScaleThumbUp)
                bitmap = decoded.bitmap;
        }
        if (!image) {
            try {
                image = std::make_unique<DIB>();
                if (!m_mainSet.IsOpen() || !m_mainSet.ReadThumbnail(id, *image))
                    return nullptr;
            } catch (...) {
                return nullptr;
            }
        }
        if (image->GetWidth() == 0 || image->GetHeight() == 0)
            return nullptr;
        FillCacheEntry(entry, id, image.release(), nullptr);
        // Set after FillCacheEntry, which empties the bitmap.
        entry->hBitmap = bitmap;
    }
    if (outBitmap) {
        if (entry->hBitmap.isNull()) {
            int w = 0, h = 0;
            ThumbDisplaySize(entry->pImage->GetWidth(), entry->pImage->GetHeight(), theApp.m_nThumbSize,
                             theApp.m_bDontScaleThumbUp, &w, &h);
            if (w > 0 && h > 0)
                entry->hBitmap = entry->pImage->CreateScaledBitmap(w, h);
        }
        *outBitmap = entry->hBitmap;
    }
    return entry->pImage.get();
}

// Starts decoding the given thumbnails on the thread pool, so that GetThumbnail later finds them
// ready. The cache itself is not filled here; results wait in m_thumbPrefetch until GetThumbnail
// collects them.
void CKesDoc::PrefetchThumbnails(const std::vector<std::int32_t>& ids)
{
    if (!m_mainSet.IsOpen() || !m_mainSet.m_pDatabase)
        return;
    // Copied once here, so the pool jobs work with fixed values and do not read theApp from
    // another thread. The values travel with the result for GetThumbnail to compare.
    const int size = theApp.m_nThumbSize;
    const bool dontScaleUp = theApp.m_bDontScaleThumbUp;
    // What is no longer asked for goes: the decodings waiting stay those of one screen.
    const std::set<std::int32_t> wanted(ids.begin(), ids.end());
    // Erasing an entry does not wait for its job: the job holds its own share of the task, runs to
    // its end, and the result is discarded.
    for (auto it = m_thumbPrefetch.begin(); it != m_thumbPrefetch.end();)
        it = wanted.count(it->first) ? std::next(it) : m_thumbPrefetch.erase(it);
    for (const std::int32_t id : ids) {
        // The lookup passes false so that asking ahead never evicts an entry; ids cached or
        // already being decoded are skipped.
        if (id < 1 || FindCacheSlot(id, false) || m_thumbPrefetch.count(id))
            continue;
        // The database is read here alone; the other thread gets the bytes.
        QByteArray bytes;
        int rotation = 0;
        try {
            CThumbSet set(m_mainSet.m_pDatabase, id, true);
            if (!set.IsOpen())
                continue;   // GetThumbnail finds out what there is
            if (set.IsEOF() || set.m_THUMBDATA.isEmpty()) {
                // Remembered until the cell is drawn, so that every idle pass does not read the
                // same absent thumbnail again; storing one drops the entry.
                std::promise<PrefetchedThumb> none;
                PrefetchedThumb absent;
                absent.stored = false;
                // The value is set before the future is stored, so GetThumbnail gets the answer
                // without waiting.
                none.set_value(std::move(absent));
                m_thumbPrefetch.emplace(id, none.get_future());
                continue;
            }
            bytes = set.m_THUMBDATA;
            rotation = m_mainSet.GetRotation(id);
        } catch (...) {
            continue;
        }
        // A packaged_task cannot be copied, so a shared pointer holds it for the job's lambda. The
        // task also catches exceptions from decoding and passes them to whoever calls get on the
        // future.
        auto task = std::make_shared<std::packaged_task<PrefetchedThumb()>>([bytes, rotation, size, dontScaleUp] {
            PrefetchedThumb decoded;
            decoded.thumbSize = size;
            decoded.dontScaleUp = dontScaleUp;
            auto image = std::make_unique<DIB>();
            if (!image->LoadFromMemory(bytes.constData(), std::size_t(bytes.size()), rotation) || image->GetWidth() == 0 ||
                image->GetHeight() == 0)
                return decoded;
            int w = 0, h = 0;
            ThumbDisplaySize(image->GetWidth(), image->GetHeight(), size, dontScaleUp, &w, &h);
            if (w > 0 && h > 0)
                decoded.bitmap = image->CreateScaledBitmap(w, h);
            // Moved out last, because the scaled bitmap above is made from it.
            decoded.image = std::move(image);
            return decoded;
        });
        m_thumbPrefetch.emplace(id, task->get_future());
        platform::framework::StartPoolJob(*QThreadPool::globalInstance(), [task] { (*task)(); });
    }
}

// Decodes the bytes with the record's rotation, or 0 when the set is closed, and replaces what the
// cache held for the record.
bool CKesDoc::CacheThumbnailData(std::int32_t id, const void* bytes, std::size_t count, const QString* path)
{
    ThumbCacheEntry* entry = FindCacheSlot(id, true);
    auto image = std::make_unique<DIB>();
    const int angle = m_mainSet.IsOpen() ? m_mainSet.GetRotation(id) : 0;
    if (!bytes || !image->LoadFromMemory(bytes, count, angle))
        return true;  // the entry stays as it was
    entry->pImage.reset();
    entry->hBitmap = QImage();
    FillCacheEntry(entry, id, image.release(), path);
    return true;
}

// Writes to the database first and touches the cache only after that succeeded. With factsStored
// only the location and thumbnail are written; otherwise the record is updated from the file, with
// a flag that is true for a rotation of 90 or 270.
bool CKesDoc::StoreThumbnail(std::int32_t id, const void* bytes, std::size_t count, const QString& path, int rotation,
                             const MediaFacts* facts, bool factsStored)
{
    const bool stored = factsStored
        ? WriteFileLocationAndThumbnail(m_mainSet, id, bytes, qsizetype(count), path)
        : ::UpdateRecordFromFile(m_mainSet, id, bytes, qsizetype(count), path, rotation == 90 || rotation == 270, facts);
    if (!stored)
        return false;
    // Without a thumbnail table nothing was stored, and the view shows what is stored.
    if (GetRootDatabase() && GetRootDatabase()->m_bThumbTable)
        CacheThumbnailData(id, bytes, count, &path);
    return true;
}

// False comes only from the database update. The path goes to the cache entry alone; the update is
// given an empty one.
bool CKesDoc::StoreAndCacheThumbnail(std::int32_t id, const void* bytes, std::size_t count, const QString* path)
{
    if (!::UpdateRecordFromFile(m_mainSet, id, bytes, qsizetype(count), QString(), nullptr))
        return false;
    return CacheThumbnailData(id, bytes, count, path);
}

bool CKesDoc::StoreAndCacheThumbnailRaw(std::int32_t id, const void* bytes, std::size_t count, const QString* path)
{
    // The bytes already are a compressed image: stored as they are.
    const bool compress = theApp.m_bCompressThumbs;
    theApp.m_bCompressThumbs = false;
    const bool ok = StoreAndCacheThumbnail(id, bytes, count, path);
    // The setting belongs to the whole application, so its earlier value is put back also when
    // storing returned false.
    theApp.m_bCompressThumbs = compress;
    return ok;
}

// A negative id drops every entry and every waiting decoding; otherwise just those of the one
// record.
void CKesDoc::DropCacheEntry(std::int32_t id)
{
    // A thumbnail decoding elsewhere may be of bytes replaced meanwhile.
    if (id < 0)
        m_thumbPrefetch.clear();
    else
        m_thumbPrefetch.erase(id);
    try {
        for (ThumbCacheEntry& e : m_thumbCache)
            if (id < 0 || e.nRecordId == id)
                e.Clear();
    } catch (...) {
    }
}

// Checks the disk again for one cached record, or for all of them when id is negative. Where no
// stored path can be read, the entry keeps its previous state.
void CKesDoc::RefreshFileInfo(std::int32_t id)
{
    platform::framework::WaitCursor wait;
    for (ThumbCacheEntry& e : m_thumbCache) {
        if (e.nRecordId <= 0 || (id >= 0 && e.nRecordId != id))
            continue;
        QString stored, resolved;
        if (ResolveRecordPath(e.nRecordId, stored, resolved))
            e.bFilePresent = FileExists(resolved);
    }
}

void CKesDoc::RefreshCaptions(std::int32_t id)
{
    platform::framework::WaitCursor wait;
    const int captionColumn = m_mainSet.m_nThumbLabelColumn;
    for (ThumbCacheEntry& e : m_thumbCache) {
        if (e.nRecordId <= 0 || (id >= 0 && e.nRecordId != id))
            continue;
        // Cleared first, so a missing caption column, a closed set or a failed read leaves an
        // empty caption rather than an outdated one.
        e.strCaption.clear();
        if (captionColumn < 0 || !m_mainSet.IsOpen())
            continue;
        // Caught for each entry, so one unreadable record does not stop the rest.
        try {
            if (m_mainSet.MoveToID(e.nRecordId))
                e.strCaption = m_mainSet.GetFieldText(captionColumn);
        } catch (...) {
        }
    }
}

// For a change in how thumbnails are scaled: the full images stay cached, and GetThumbnail makes
// new bitmaps from them without reading the database. Portfolio documents have caches of their own
// and are handled in turn.
void CKesDoc::DropAllBitmaps()
{
    m_thumbPrefetch.clear();
    for (ThumbCacheEntry& e : m_thumbCache)
        e.hBitmap = QImage();
    for (CKesDoc* portfolio : m_portfolioDocs)
        portfolio->DropAllBitmaps();
}

// A cached record answers with the state found at its last fill or refresh; only a record outside
// the cache is checked on disk now.
bool CKesDoc::IsRecordFilePresent(std::int32_t id)
{
    if (ThumbCacheEntry* e = FindCacheSlot(id, false))
        return e->bFilePresent;
    QString stored, resolved;
    return ResolveRecordPath(id, stored, resolved) && FileExists(resolved);
}

// Both flag pointers must be valid. Without a caption column the flags stay false even for a sound
// or video record. A cached record is answered from its entry; others are read from the record set
// without being added to the cache.
QString CKesDoc::GetCaption(std::int32_t id, bool* sound, bool* video)
{
    *sound = *video = false;
    const int captionColumn = m_mainSet.m_nThumbLabelColumn;
    if (captionColumn < 0)
        return QString();
    if (ThumbCacheEntry* e = FindCacheSlot(id, false)) {
        *sound = e->bSound;
        *video = e->bVideo;
        return e->strCaption;
    }
    try {
        if (!m_mainSet.IsOpen() || !m_mainSet.MoveToID(id))
            return QString();
        const int nameColumn = m_mainSet.FindColumn(QStringLiteral("FileName"));
        // Here the kind comes from the FileName column, while a cached entry took it from the
        // stored path.
        if (nameColumn > 0) {
            const QString name = m_mainSet.GetFieldText(nameColumn);
            *sound = IsSoundFile(name);
            *video = !*sound && IsVideoFile(name);
        }
        return m_mainSet.GetFieldText(captionColumn);
    } catch (...) {
        // The flags may already be set at this point, when only reading the caption failed.
        return QString();
    }
}
