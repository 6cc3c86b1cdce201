// What a record keeps outside KesData (thumbnail, location, long texts) and in its TAGS word:
// the members of CKesSet that reach them. Each opens a small record set for the one record and
// closes it again.

#include "KesSet.h"

#include "CollectionDatabase.h"
#include "LongTextSet.h"
#include "PathSet.h"
#include "ThumbSet.h"

#include "app/KesAppBase.h"
#include "media/DIB.h"
#include "media/MediaFile.h"
#include "platform/imaging/Imaging.h"

#include <QBuffer>

#include <cstring>

using platform::odbc::Error;

namespace {

constexpr qsizetype kBmpFileHeader = 14;   // "BM", file size, two reserved words, pixel offset
constexpr qsizetype kBmpInfoHeader = 40;   // the smallest information header we read

// The bytes up to the first NUL, or all of them.
QByteArray UpToNul(const QByteArray& bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

// A BMP file image: the "BM" mark and room for both headers.
bool IsBmpFileImage(const char* bytes, qsizetype count)
{
    return count >= kBmpFileHeader + kBmpInfoHeader && bytes[0] == 'B' && bytes[1] == 'M';
}

// The thumbnail as it is stored: a JPEG stream recompressed from a BMP file image at the
// "CompressRatio" quality, or the given bytes when they are no BMP or any step fails. The
// encoder sizes its own output, so no buffer is guessed.
QByteArray StoredThumbnail(const char* bytes, qsizetype count)
{
    const QByteArray given(bytes, count);
    const CKesAppBase& app = KesApp();
    if (!app.m_bCompressThumbs || !IsBmpFileImage(bytes, count))
        return given;
    DIB image;
    if (!image.CreateFromPackedDib(bytes + kBmpFileHeader, std::size_t(count - kBmpFileHeader)))
        return given;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    if (!buffer.open(QIODevice::WriteOnly)
        || !image.SaveToFile(buffer, platform::imaging::kFormatJpeg, app.m_nCompressRatio) || jpeg.isEmpty())
        return given;
    return jpeg;
}

// Runs one operation on a record's contents: an exception of the engine or of the library
// becomes false, with its text in `error`.
template <typename Operation>
bool Guarded(QString& error, Operation operation)
{
    try {
        return operation();
    } catch (const Error& e) {
        error = e.Message();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }
    return false;
}

}  // namespace

// ---- thumbnails ---------------------------------------------------------------------------------

bool CKesSet::WriteThumbnail(std::int32_t id, const void* bytes, qsizetype count)
{
    if (!m_pDatabase || !bytes || count <= 0)
        return false;
    return Guarded(m_strLastError, [&] {
        const QByteArray stored = StoredThumbnail(static_cast<const char*>(bytes), count);
        CThumbSet set(m_pDatabase, id, true);
        if (!set.IsOpen())
            return false;
        if (set.IsBOF() && set.IsEOF()) {
            set.AddNew();
            set.m_ID = id;
        } else {
            set.MoveFirst();
            set.Edit();
        }
        if (!set.SetLongBinary(&set.m_THUMBDATA, stored.constData(), stored.size()))
            return false;
        set.Update();
        return true;
    });
}

bool CKesSet::ReadThumbnail(std::int32_t id, DIB& image)
{
    if (!m_pDatabase)
        return false;
    return Guarded(m_strLastError, [&] {
        CThumbSet set(m_pDatabase, id, true);
        if (!set.IsOpen())
            return false;
        if (set.IsBOF() && set.IsEOF())
            return true;  // no thumbnail stored: the image is left as it was
        if (set.m_THUMBDATA.isEmpty())
            return false;
        const QByteArray bytes = set.m_THUMBDATA;
        set.Close();
        return image.LoadFromMemory(bytes.constData(), std::size_t(bytes.size()), GetRotation(id));
    });
}

// ---- location -----------------------------------------------------------------------------------

bool CKesSet::WritePath(std::int32_t id, const QString& path, const QString& volumeName)
{
    if (!m_pDatabase)
        return false;
    return Guarded(m_strLastError, [&] {
        CPathSet set(m_pDatabase, id, true);
        if (!set.IsOpen())
            return false;
        const QByteArray location = path.toUtf8();
        QString driveVolume;
        KesApp().GetDriveVolumeName(driveVolume, path);
        const bool exists = !(set.IsBOF() && set.IsEOF());
        if (exists && UpToNul(set.m_LOCATION) == location && set.m_VOLUMENAME == driveVolume)
            return true;  // already stored as it is
        if (exists) {
            set.Edit();
        } else {
            set.AddNew();
            set.m_ID = id;
        }
        if (!set.SetLongBinary(&set.m_LOCATION, location.constData(), location.size()))
            return false;
        set.m_VOLUMENAME = volumeName.isEmpty() ? driveVolume : volumeName;
        set.SetFieldNull(&set.m_VOLUMENAME, set.m_VOLUMENAME.isEmpty());
        set.SetFieldDirty(&set.m_VOLUMENAME, true);
        set.Update();
        return true;
    });
}

bool CKesSet::ReadPath(std::int32_t id, QString& location, QString& volumeName)
{
    if (id <= 0 || !m_pDatabase)
        return false;
    location.clear();
    volumeName.clear();
    try {
        CPathSet set(m_pDatabase, id, true);
        if (!set.IsOpen())
            return false;
        if (!(set.IsBOF() && set.IsEOF())) {
            location = QString::fromUtf8(UpToNul(set.m_LOCATION));
            volumeName = set.m_VOLUMENAME;
        }
        return true;
    } catch (...) {
        location.clear();
        volumeName.clear();
    }
    return false;
}

// ---- long texts ---------------------------------------------------------------------------------

bool CKesSet::ReadLongText(std::int32_t id, int table, QString& text)
{
    text.clear();
    if (!m_pDatabase)
        return false;
    try {
        CLongTextSetX set(m_pDatabase);
        set.SetTable(table);
        set.m_ID = id;
        if (!set.OpenRecord() || (set.IsBOF() && set.IsEOF()))
            return false;
        if (!set.IsFieldNull(&set.m_DESCTEXT))
            text = QString::fromUtf8(UpToNul(set.m_DESCTEXT));
        return true;
    } catch (...) {
        text.clear();
    }
    return false;
}

namespace {
// Adds or replaces the long text of one record in a long-text set opened on that record, and
// closes the set. False when the text could not be put into the row.
template <class LongTextSet>
bool PutLongText(LongTextSet& set, std::int32_t id, const QByteArray& bytes)
{
    if (set.IsBOF() && set.IsEOF()) {
        set.AddNew();
        set.m_ID = id;
    } else {
        set.Edit();
    }
    if (!set.SetLongBinary(&set.m_DESCTEXT, bytes.constData(), bytes.size()))
        return false;
    set.Update();
    set.Close();
    return true;
}
}  // namespace

bool CKesSet::WriteLongText(std::int32_t id, int table, const QString& text)
{
    if (!m_pDatabase)
        return false;
    return Guarded(m_strLastError, [&] {
        CLongTextSetX set(m_pDatabase);
        set.SetTable(table);
        set.m_ID = id;
        if (!set.OpenRecord())
            return false;
        QByteArray bytes = text.toUtf8();
        bytes.append('\0');
        if (!PutLongText(set, id, bytes))
            return false;
        return NotifyChange();
    });
}

bool CKesSet::ReadDescription(char* buffer, int size)
{
    if (!buffer || size < 1)
        return false;
    std::memset(buffer, 0, size_t(size));
    if (!m_pDatabase || !IsOpen() || IsBOF() || IsEOF())
        return false;
    try {
        CLongTextSet set(m_pDatabase, m_ID, true);
        if (!set.IsOpen() || (set.IsBOF() && set.IsEOF()))
            return false;
        const QByteArray text = UpToNul(set.m_DESCTEXT);
        std::memcpy(buffer, text.constData(), size_t(std::min<qsizetype>(text.size(), size - 1)));
        return true;
    } catch (...) {
        std::memset(buffer, 0, size_t(size));
    }
    return false;
}

bool CKesSet::WriteDescription(std::int32_t id, const char* buffer, int size)
{
    if (!m_pDatabase || !buffer || size < 1)
        return false;
    return Guarded(m_strLastError, [&] {
        // The caller's buffer is only read: its text ends at the first zero byte, or after
        // size - 1 bytes, where the last byte of the buffer is reserved for one.
        const QByteArray text = UpToNul(QByteArray(buffer, size - 1));
        CLongTextSet set(m_pDatabase, id, true);
        if (!set.IsOpen())
            return false;
        if (!PutLongText(set, id, text))
            return false;
        return NotifyChange();
    });
}

// ---- images -------------------------------------------------------------------------------------

std::unique_ptr<DIB> CKesSet::LoadRecordImage(std::int32_t id, platform::framework::Document* doc, int extraAngle)
{
    try {
        QString path;
        QString volume;
        if (!ReadPath(id, path, volume))
            return nullptr;
        KesApp().ResolveVolumePath(path, volume, doc);
        auto image = std::make_unique<DIB>();
        image->m_path = path;
        if (IsVideoFile(path) || IsSoundFile(path))
            return image;
        if (!image->Load(path, NormaliseAngle(GetRotation(id) + extraAngle)))
            return nullptr;
        return image;
    } catch (...) {
        return nullptr;
    }
}

bool CKesSet::GetImageSize(std::int32_t id, int& width, int& height, int& bitsPerPixel, platform::framework::Document* doc,
                           int extraAngle)
{
    try {
        if (!MoveToID(id))
            return false;
        auto number = [this](int field) {
            return GetFieldText(FindSystemColumn(field)).toInt();
        };
        width = number(SYSFIELD_IMAGEWIDTH);
        height = number(SYSFIELD_IMAGEHEIGHT);
        bitsPerPixel = number(SYSFIELD_BITSPERPIXEL);
        if (width <= 0 || height <= 0 || bitsPerPixel <= 0) {
            QString path;
            QString volume;
            if (!ReadPath(id, path, volume) || !KesApp().ResolveVolumePath(path, volume, doc))
                return false;
            QString format;
            if (!GetMediaFileInfo(path, width, height, bitsPerPixel, format))
                return false;
        }
        const int angle = NormaliseAngle(GetRotation(id) + extraAngle);
        if (angle == 90 || angle == 270)
            std::swap(width, height);
        return true;
    } catch (...) {
        return false;
    }
}

// ---- the TAGS word ------------------------------------------------------------------------------

CColumnInfo* CKesSet::TagsColumn() const
{
    return HeldAt(0) == Held::Long ? Column(0) : nullptr;
}

int CKesSet::GetRotation(std::int32_t id)
{
    try {
        if (!MoveToID(id))
            return 0;
        const CColumnInfo* tags = TagsColumn();
        if (!tags || IsFieldNull(&tags->m_lValue))
            return 0;
        const int rotation = tags->m_lValue & TAGS_ROTATION_MASK;
        return rotation == TAGS_NO_ROTATION ? 0 : rotation;
    } catch (...) {
        return 0;
    }
}

bool CKesSet::SetRotation(std::int32_t id, int degrees)
{
    try {
        if (!MoveToID(id))
            return false;
        CColumnInfo* tags = TagsColumn();
        if (!tags)
            return false;
        // A negative angle turns the other way round: -90 is 270. Only bits 0-8 change.
        const int v = NormaliseAngle(degrees);
        if ((tags->m_lValue & TAGS_ROTATION_MASK) == v)
            return true;
        Edit();
        tags->m_lValue = (tags->m_lValue & ~TAGS_ROTATION_MASK) | v;
        SetFieldNull(&tags->m_lValue, false);
        SetFieldDirty(&tags->m_lValue, true);
        Update();
        return true;
    } catch (const Error& e) {
        m_strLastError = e.Message();
        if (IsEditing())
            CancelUpdate();
    }
    return false;
}

void CKesSet::SetFlagBit9(std::int32_t id, bool on)
{
    try {
        if (!MoveToID(id))
            return;
        CColumnInfo* tags = TagsColumn();
        if (!tags || ((tags->m_lValue & TAGS_BIT9) != 0) == on)
            return;
        Edit();
        tags->m_lValue = on ? (tags->m_lValue | TAGS_BIT9) : (tags->m_lValue & ~TAGS_BIT9);
        SetFieldNull(&tags->m_lValue, false);
        SetFieldDirty(&tags->m_lValue, true);
        Update();
    } catch (const Error& e) {
        m_strLastError = e.Message();
        if (IsEditing())
            CancelUpdate();
    }
}

bool CKesSet::IsImageInfoKnown(std::int32_t id)
{
    try {
        if (!MoveToID(id))
            return true;
        const CColumnInfo* tags = TagsColumn();
        if (!tags || (tags->m_lValue & TAGS_BIT9) != 0)
            return true;
        return GetFieldText(FindSystemColumn(SYSFIELD_BITSPERPIXEL)).toInt() != 0;
    } catch (...) {
        return true;
    }
}
