/*
 * Builds an image card: one executable file made of a player program followed by a header,
 * captions, a text and recompressed JPEG pictures. Recompress shrinks and sharpens the records'
 * pictures into one temporary file and notes where each begins; EstimateKB and WriteCard both work
 * from that file and those offsets. MakeCard runs the whole sequence, lowering the quality when a
 * size limit asks for it, and replaces the old card only once the new one is complete. Pictures
 * may be made on worker threads, while the record set is read on the calling thread alone.
 * Settings are loaded from the profile by the constructor and stored again by the destructor.
 */
#include "MavEngine.h"

#include "StatusProgress.h"
#include "app/KesApp.h"
#include "database/KesSet.h"
#include "database/RecordIDList.h"
#include "document/KesDoc.h"
#include "media/DIB.h"
#include "media/MediaFile.h"
#include "platform/framework/FormatMessage.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/PoolJob.h"
#include "platform/imaging/Imaging.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QThread>
#include <QThreadPool>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>

namespace fw = platform::framework;

namespace {

// The sizes follow from the layout in WriteCard: the last header field starts at 98 and takes 4
// bytes, which makes 102. An entry is three 32-bit offsets: first caption, second caption,
// picture. A packed font is 10 bytes of words, 8 single bytes and 32 for the face name.
constexpr qsizetype kHeaderSize = 102;
constexpr qsizetype kEntrySize = 12;
constexpr qsizetype kFontSize = 50;
constexpr qsizetype kFaceSize = 32;
// The length is stored in one byte, so a counted string cannot be longer.
constexpr int kCountedMax = 255;
constexpr int kJpegFormat = 21;
constexpr qint64 kCopyBlock = 8192;
constexpr char kDefaultText[] = "This is an Mavlet produced by Kestrela Pro.";
constexpr char kDefaultTitle[] = "Kestrela Image Card";
const QByteArray kMarker = QByteArrayLiteral("MAV_DATA");

QString Name(const char* s)
{
    return QString::fromLatin1(s);
}

// Writes the low byte first whatever the processor's order. The array must already hold four bytes
// at that position; it is not grown.
void PutU32(QByteArray* b, qsizetype at, std::uint32_t v)
{
    qToLittleEndian(v, b->data() + at);
}

// The result is a length byte and then the text, without a terminator: "Cat" becomes 03 43 61 74.
QByteArray Counted(const QByteArray& text)
{
    const QByteArray cut = CMavEngine::CutUtf8(text, kCountedMax);
    return char(quint8(cut.size())) + cut;
}

} // namespace

// ---- fonts -----------------------------------------------------------------------------------

CMavFont CMavFont::FromQFont(const QFont& font)
{
    CMavFont f;
    const QFontInfo info(font);
    // QFontInfo gives pixels even for a font set in points. The height is stored negative, as
    // Windows does for a character height; ToQFont drops the sign.
    f.height = -long(info.pixelSize());
    f.weight = font.weight();
    f.italic = font.italic();
    f.underline = font.underline();
    f.strikeOut = font.strikeOut();
    f.faceName = CMavEngine::CutUtf8(font.family().toUtf8(), kFaceSize - 1);
    return f;
}

QFont CMavFont::ToQFont() const
{
    QFont font(QString::fromUtf8(faceName));
    // A height of 0 keeps Qt's default size, and a weight of 0 its default weight. A height of -13
    // gives 13 pixels.
    if (height != 0)
        font.setPixelSize(int(qBound(1L, height < 0 ? -height : height, 1000L)));
    if (weight > 0)
        font.setWeight(QFont::Weight(qBound(1L, weight, 1000L)));
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
    return font;
}

QString CMavEngine::FontToString(const CMavFont& f)
{
    QByteArray face = CutUtf8(f.faceName, kFaceSize - 1);
    // A double quote ends the name when StringToFont reads it, so one inside the name would cut it
    // short.
    face.replace('"', '\'');
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%ld %ld %ld %ld %ld %d %d %d %d %d %d %d %d \"%s\"", f.height, f.width,
                  f.escapement, f.orientation, f.weight, f.italic, f.underline, f.strikeOut, f.charSet,
                  f.outPrecision, f.clipPrecision, f.quality, f.pitchAndFamily, face.constData());
    return QString::fromUtf8(buffer);
}

// The font is changed only when all 14 items are read, so the caller's font survives a missing or
// damaged value. An empty face name gives 13 items and is refused too, since the last pattern
// needs at least one character.
bool CMavEngine::StringToFont(const QString& text, CMavFont* font)
{
    const QByteArray bytes = text.toUtf8();
    CMavFont f;
    char face[kFaceSize] = {};
    // The face name is read bounded: a long stored value must not run past the name's room.
    const int items = std::sscanf(bytes.constData(), "%ld %ld %ld %ld %ld %d %d %d %d %d %d %d %d \"%31[^\"]",
                                  &f.height, &f.width, &f.escapement, &f.orientation, &f.weight, &f.italic,
                                  &f.underline, &f.strikeOut, &f.charSet, &f.outPrecision, &f.clipPrecision,
                                  &f.quality, &f.pitchAndFamily, face);
    if (items != 14)
        return false;
    f.faceName = CutUtf8(QByteArray(face), kFaceSize - 1);
    *font = f;
    return true;
}

// The layout is fixed: five 16-bit words at 0 to 9, eight bytes at 10 to 17, the face name at 18
// to 49. The block starts zeroed and at most 31 name bytes are copied, so the name ends in a zero.
// A height of -13 is stored as F3 FF.
QByteArray CMavEngine::PackFont(const CMavFont& f)
{
    QByteArray b(kFontSize, '\0');
    const long words[] = {f.height, f.width, f.escapement, f.orientation, f.weight};
    for (int i = 0; i < 5; ++i)
        qToLittleEndian<std::int16_t>(std::int16_t(words[i]), b.data() + 2 * i);
    const int bytes[] = {f.italic, f.underline, f.strikeOut, f.charSet, f.outPrecision, f.clipPrecision,
                         f.quality, f.pitchAndFamily};
    for (int i = 0; i < 8; ++i)
        b[10 + i] = char(quint8(bytes[i]));
    const QByteArray face = CutUtf8(f.faceName, kFaceSize - 1);
    std::memcpy(b.data() + 18, face.constData(), size_t(face.size()));
    return b;
}

QByteArray CMavEngine::CutUtf8(const QByteArray& text, int maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    // This is the first byte to be dropped. If it continues a character, the whole character goes:
    // "é" (C3 A9) cut to one byte gives an empty string.
    qsizetype end = maxBytes;
    // Step back over continuation bytes so that no character is cut in half.
    while (end > 0 && (quint8(text[end]) & 0xC0) == 0x80)
        --end;
    return text.first(end);
}

// ---- settings --------------------------------------------------------------------------------

QString CMavEngine::DefaultPath()
{
    QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty() || !QFileInfo(desktop).isDir())
        desktop = QDir::homePath();
    // The two digits before the extension are the place where the counter goes.
    return QDir(desktop).filePath(QStringLiteral("Mavlet00.exe"));
}

QString CMavEngine::DefaultTextPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/kestrela/mavinfo.txt");
}

// Order matters at the end: the application font comes first so that a stored font can replace it,
// and the text file is read once its path is known.
CMavEngine::CMavEngine(CKesDoc* pDoc) : m_pDoc(pDoc)
{
    const QString s = Name(kSection);
    m_strPath = theApp.GetProfileString(s, QStringLiteral("Mav Path"));
    if (m_strPath.isEmpty())
        m_strPath = DefaultPath();
    m_strCounter = theApp.GetProfileString(s, QStringLiteral("Mav Counter"), QStringLiteral("01"));
    m_strTitle = theApp.GetProfileString(s, QStringLiteral("Mav Title"), Name(kDefaultTitle));
    m_strTextPath = theApp.GetProfileString(s, QStringLiteral("Mav Text"), DefaultTextPath());
    // One table ties a profile name to a member and its default. Switches are kept as ints so that
    // they fit the same table.
    struct IntValue { const char* name; int CMavEngine::*member; int def; };
    const IntValue ints[] = {
        {"Vertical Caption", &CMavEngine::m_nVerticalCaption, 0},
        {"Horizontal Caption", &CMavEngine::m_nHorizontalCaption, 0},
        {"Resolution", &CMavEngine::m_nResolution, 0},
        {"Size", &CMavEngine::m_nSize, 0},
        {"Media", &CMavEngine::m_nMedia, 0},
        {"Custom Size", &CMavEngine::m_nCustomSize, 0},
        {"Thumb Grid Width", &CMavEngine::m_nGridWidth, 4},
        {"Thumb Grid Height", &CMavEngine::m_nGridHeight, 3},
        {"Full Image Width", &CMavEngine::m_nFullWidth, 800},
        {"Full Image Height", &CMavEngine::m_nFullHeight, 600},
        {"File Type", &CMavEngine::m_nFileType, 1},
        {"Thumb 3D Pads", &CMavEngine::m_b3DPads, 0},
        {"Decompress All", &CMavEngine::m_bDecompressAll, 0},
        {"Apply", &CMavEngine::m_bApply, 1},
        {"Grey Scale", &CMavEngine::m_bGreyScale, 0},
        {"Quality", &CMavEngine::m_nQuality, 100},
        {"Sharpness", &CMavEngine::m_nSharpness, 200},
        {"Launch", &CMavEngine::m_bLaunch, 0},
    };
    for (const IntValue& v : ints)
        this->*v.member = theApp.GetProfileInt(s, Name(v.name), v.def);
    // Profile values can be out of range. The lower bound of 1 also keeps them apart from the -1
    // that marks nothing as prepared.
    m_nQuality = qBound(1, m_nQuality, 100);
    m_nSharpness = qBound(1, m_nSharpness, 255);
    m_nFullWidth = qBound(1, m_nFullWidth, 32767);
    m_nFullHeight = qBound(1, m_nFullHeight, 32767);
    m_nGridWidth = qBound(1, m_nGridWidth, 64);
    m_nGridHeight = qBound(1, m_nGridHeight, 64);
    // The defaults are greys, 0xC0C0C0 for the text and 0x404040 behind it; with equal bytes the
    // order of the colour channels makes no difference.
    m_crText = std::uint32_t(theApp.GetProfileInt(s, QStringLiteral("Text Color"), 12632256));
    m_crBack = std::uint32_t(theApp.GetProfileInt(s, QStringLiteral("Back Color"), 4210752));
    // Without a GUI application there is no application font to ask for, and m_font keeps its
    // initial value.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        m_font = CMavFont::FromQFont(QGuiApplication::font());
    StringToFont(theApp.GetProfileString(s, QStringLiteral("Font")), &m_font);
    ReadTextFile();
}

// Settings are stored however the work ended, so with two engines alive the one destroyed last
// decides what remains in the profile.
CMavEngine::~CMavEngine()
{
    const QString s = Name(kSection);
    theApp.WriteProfileString(s, QStringLiteral("Mav Counter"), m_strCounter);
    theApp.WriteProfileString(s, QStringLiteral("Mav Path"), m_strPath);
    theApp.WriteProfileString(s, QStringLiteral("Mav Title"), m_strTitle);
    theApp.WriteProfileString(s, QStringLiteral("Mav Text"), m_strTextPath);
    WriteTextFile();
    // Quality, sharpness and full-image size are not in this list, so a quality that MakeCard
    // lowered to meet a limit is not stored here.
    const std::pair<const char*, int> ints[] = {
        {"Vertical Caption", m_nVerticalCaption}, {"Horizontal Caption", m_nHorizontalCaption},
        {"Resolution", m_nResolution}, {"Size", m_nSize}, {"Media", m_nMedia}, {"Custom Size", m_nCustomSize},
        {"File Type", m_nFileType}, {"Launch", m_bLaunch}, {"Text Color", int(m_crText)},
        {"Back Color", int(m_crBack)}, {"Thumb Grid Width", m_nGridWidth}, {"Thumb Grid Height", m_nGridHeight},
        {"Thumb 3D Pads", m_b3DPads}, {"Decompress All", m_bDecompressAll}, {"Grey Scale", m_bGreyScale},
        {"Apply", m_bApply},
    };
    for (const auto& [name, value] : ints)
        theApp.WriteProfileInt(s, Name(name), value);
    theApp.WriteProfileString(s, QStringLiteral("Font"), FontToString(m_font));
    DiscardPrepared();
}

// The document, the counter and the number of workers are not taken over. Prepared pictures are
// not shared either: they are dropped here, and the next use makes them from the new settings.
void CMavEngine::CopyFrom(const CMavEngine& o)
{
    m_strPath = o.m_strPath;
    m_strTitle = o.m_strTitle;
    m_strTextPath = o.m_strTextPath;
    m_strText = o.m_strText;
    m_nVerticalCaption = o.m_nVerticalCaption;
    m_nHorizontalCaption = o.m_nHorizontalCaption;
    m_nResolution = o.m_nResolution;
    m_nSize = o.m_nSize;
    m_nMedia = o.m_nMedia;
    m_nCustomSize = o.m_nCustomSize;
    m_nGridWidth = o.m_nGridWidth;
    m_nGridHeight = o.m_nGridHeight;
    m_nFullWidth = o.m_nFullWidth;
    m_nFullHeight = o.m_nFullHeight;
    m_nFileType = o.m_nFileType;
    m_b3DPads = o.m_b3DPads;
    m_bDecompressAll = o.m_bDecompressAll;
    m_bApply = o.m_bApply;
    m_bGreyScale = o.m_bGreyScale;
    m_nQuality = o.m_nQuality;
    m_nSharpness = o.m_nSharpness;
    m_bLaunch = o.m_bLaunch;
    m_crText = o.m_crText;
    m_crBack = o.m_crBack;
    m_font = o.m_font;
    DiscardPrepared();
}

// Only a file that cannot be opened brings the default text; an empty file gives an empty text.
void CMavEngine::ReadTextFile()
{
    QFile f(m_strTextPath);
    if (f.open(QIODevice::ReadOnly))
        m_strText = QString::fromUtf8(f.readAll());
    else
        m_strText = Name(kDefaultText);
}

bool CMavEngine::WriteTextFile() const
{
    // The folder may not exist on first use. QSaveFile then keeps the old text until the commit,
    // which also reports a failed write.
    QDir().mkpath(QFileInfo(m_strTextPath).absolutePath());
    QSaveFile f(m_strTextPath);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(m_strText.toUtf8());
    return f.commit();
}

// ---- preparation -----------------------------------------------------------------------------

bool CMavEngine::IsPrepared() const
{
    // Only settings that change the pictures are compared; the grid, colours, captions and
    // grey-scale switch go into the header and need no new pictures. The record list is not
    // compared either, so prepared pictures hold only for the list they were made from.
    return m_pTemp && m_nPreparedQuality == m_nQuality && m_nPreparedSharpness == m_nSharpness &&
           m_nPreparedWidth == m_nFullWidth && m_nPreparedHeight == m_nFullHeight;
}

void CMavEngine::DiscardPrepared()
{
    // The offsets and the file go together: once the file is gone nothing counts as prepared.
    m_pTemp.reset();
    m_offsets.clear();
    // -1 matches no setting that has passed the constructor's limits.
    m_nPreparedQuality = m_nPreparedSharpness = m_nPreparedWidth = m_nPreparedHeight = -1;
}

qint64 CMavEngine::TemporaryFileSize() const
{
    return m_pTemp ? m_pTemp->size() : 0;
}

// The larger ratio decides, so that both sides fit, and an image that already fits is never
// enlarged. 1600 x 1000 in a box of 800 x 600 has ratios 2 and 1.67 and becomes 800 x 500. The
// lower bound of 1 keeps a very thin image from losing a side.
QSize CMavEngine::FitIntoBox(QSize image, QSize box)
{
    if (image.isEmpty() || box.isEmpty())
        return image;
    const double e = double(image.width()) / box.width();
    const double g = double(image.height()) / box.height();
    if (e <= 1 && g <= 1)
        return image;
    const double m = std::max(e, g);
    return {std::max(1, int(image.width() / m)), std::max(1, int(image.height() / m))};
}

// Gathers what a worker needs from the record set and the settings, so that MakePicture needs
// neither. On failure the message id says why and the path names the file; on success the id is 0.
bool CMavEngine::PlanRecord(CKesSet& set, std::int32_t id, CardPicture* plan, unsigned* messageId, QString* path)
{
    QString volume;
    if (!set.ReadPath(id, *path, volume)) {
        *messageId = IDS_MAV_NO_IMAGE;
        return false;
    }
    theApp.ResolveVolumePath(*path, volume, m_pDoc);
    if (IsVideoFile(*path) || IsSoundFile(*path)) {
        *messageId = IDS_MAV_NOT_PICTURE;
        return false;
    }
    *messageId = 0;
    plan->path = *path;
    plan->angle = NormaliseAngle(set.GetRotation(id));
    int width = 0, height = 0, bits = 0;
    // An unknown size is not a failure: MakePicture then fits the picture into the box after
    // loading it.
    plan->measured = set.GetImageSize(id, width, height, bits, m_pDoc, 0) && width > 0 && height > 0;
    plan->shown = QSize(width, height);
    plan->box = QSize(m_nFullWidth, m_nFullHeight);
    plan->sharpness = m_nSharpness;
    plan->quality = m_nQuality;
    return true;
}

// Runs on worker threads and therefore uses only the plan. `loaded` tells a file that could not be
// read from a picture that failed later, because only the first has a message for the user.
bool CMavEngine::MakePicture(const CardPicture& plan, QByteArray* jpeg, bool* loaded)
{
    // The picture is read at about the card's size: the decoder scales a JPEG down while it
    // reads it. The wanted size is given the way the file lies, before the record's turn.
    QSize shown = plan.shown;
    QSize fit = FitIntoBox(shown, plan.box);
    if (plan.measured && fit != shown) {
        // A quarter turn swaps the sides. A picture shown as 600 x 1200 fits a box of 800 x 600 as
        // 300 x 600, but at 90 degrees its file lies on its side, so 600 x 300 is asked for.
        const bool across = plan.angle == 90 || plan.angle == 270;
        platform::imaging::SetWantedLoadSize(across ? fit.height() : fit.width(), across ? fit.width() : fit.height());
    }
    DIB image;
    *loaded = image.Load(plan.path, plan.angle) && !image.IsEmpty();
    // Cleared after a failed load as well, so that the wanted size does not outlast this picture.
    platform::imaging::SetWantedLoadSize(0, 0);
    if (!*loaded)
        return false;
    const QSize size(image.GetWidth(), image.GetHeight());
    // A picture its own orientation turned, which the record did not know.
    if (plan.measured && shown.width() != shown.height() && (size.width() > size.height()) != (shown.width() > shown.height())) {
        shown.transpose();
        fit = FitIntoBox(shown, plan.box);
    }
    bool sized = true;
    // Shrinking to the exact fit needs a picture at least that large. With an unknown size, or a
    // file smaller than its record says, the loaded picture is sized against the whole box
    // instead.
    if (plan.measured && size.width() >= fit.width() && size.height() >= fit.height()) {
        if (size != fit)
            sized = image.Shrink(fit.width(), fit.height());
    } else {
        sized = image.Resize(plan.box.width(), plan.box.height(), true);
    }
    // The setting 1 to 255 is centred on 128: the default 200 gives 72, 128 gives 0 and 1 gives
    // -127.
    if (!sized || !image.Sharpen(plan.sharpness - 128))
        return false;
    QBuffer buffer(jpeg);
    return buffer.open(QIODevice::WriteOnly) && image.SaveToFile(buffer, kJpegFormat, plan.quality);
}

// The way without workers: plan, make and write one record. A message id of 0 together with false
// means a failure that is not explained to the user.
bool CMavEngine::RecompressRecord(CKesSet& set, std::int32_t id, QIODevice& out, unsigned* messageId, QString* path)
{
    CardPicture plan;
    if (!PlanRecord(set, id, &plan, messageId, path))
        return false;
    QByteArray jpeg;
    bool loaded = false;
    if (!MakePicture(plan, &jpeg, &loaded)) {
        *messageId = loaded ? 0 : IDS_MAV_NO_IMAGE;
        return false;
    }
    return out.write(jpeg) == jpeg.size();
}

// The engine's members are set only after the last picture, so a failure or a stop leaves nothing
// prepared. The temporary file belongs to a local pointer until then and is removed on an early
// return.
bool CMavEngine::Recompress(CKesSet& set, CRecordIDList& list)
{
    if (IsPrepared())
        return true;
    DiscardPrepared();
    auto temp = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/mchXXXXXX"));
    if (!temp->open())  // created owner-only, read-write
        return false;
    CStatusProgress progress;
    progress.Begin(list.GetCount(), QStringLiteral("Recompressing Images..."));

    // Pictures are made ahead on a pool, a few per worker, and written here in list order; the
    // records are read here alone. Without workers each record goes through RecompressRecord.
    const int workers = m_nWorkers < 0 ? std::max(1, QThread::idealThreadCount()) : m_nWorkers;
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(1, workers));
    struct Ahead {
        QString path;
        std::future<std::pair<bool, QByteArray>> picture;  // {loaded, JPEG bytes or empty}
        unsigned messageId = 0;                             // the record could not be planned
    };
    std::deque<Ahead> ahead;
    int nextAhead = 0;
    auto planAhead = [&] {
        // The window limits how many finished JPEGs wait in memory: with 4 workers at most 12
        // records are ahead of the writer.
        while (workers > 0 && nextAhead < list.GetCount() && int(ahead.size()) < workers * 3) {
            Ahead a;
            CardPicture plan;
            if (PlanRecord(set, *list.GetAt(nextAhead++), &plan, &a.messageId, &a.path)) {
                // A packaged task can only be moved; the shared pointer lets a copyable job carry
                // it and keeps it alive until it has run.
                auto task = std::make_shared<std::packaged_task<std::pair<bool, QByteArray>()>>([plan] {
                    std::pair<bool, QByteArray> result;
                    // A failed save can leave part of a JPEG behind. Emptying it makes an empty
                    // array the sign of failure for the loop below.
                    if (!MakePicture(plan, &result.second, &result.first))
                        result.second.clear();
                    return result;
                });
                a.picture = task->get_future();
                fw::StartPoolJob(pool, [task] { (*task)(); });
            }
            const bool stops = a.messageId != 0;
            ahead.push_back(std::move(a));
            if (stops)
                break;  // nothing after a record that stops the preparation
        }
    };
    // Jobs not yet started are dropped and running ones are waited for, so no worker is still busy
    // when the function returns.
    auto stop = [&] {
        pool.clear();
        pool.waitForDone();
        return false;
    };

    QList<std::uint32_t> offsets;
    planAhead();
    for (int i = 0; i < list.GetCount(); ++i) {
        // Offsets are stored in 32 bits, so a picture may not begin beyond 4 GB.
        if (temp->pos() > 0xFFFFFFFFLL)
            return stop();
        offsets.append(std::uint32_t(temp->pos()));
        unsigned messageId = 0;
        QString path;
        bool ok = false;
        if (workers == 0) {
            ok = RecompressRecord(set, *list.GetAt(i), *temp, &messageId, &path);
        } else if (!ahead.empty()) {
            // Records enter the queue in list order and one leaves per turn, so the front belongs
            // to record i.
            Ahead a = std::move(ahead.front());
            ahead.pop_front();
            path = a.path;
            messageId = a.messageId;
            if (!messageId) {
                // The place just freed is filled before the wait, which keeps the workers busy
                // during it.
                planAhead();
                // The program keeps answering while a picture is made.
                while (a.picture.wait_for(std::chrono::milliseconds(platform::imaging::kProgressIntervalMs)) !=
                       std::future_status::ready)
                    if (theApp.PumpMessages())
                        return stop();
                const auto [loaded, jpeg] = a.picture.get();
                // A picture that loaded but could not be processed has no message id, and the
                // preparation then ends without a message.
                messageId = loaded ? 0 : IDS_MAV_NO_IMAGE;
                ok = !jpeg.isEmpty() && temp->write(jpeg) == jpeg.size();
            }
        }
        // One failed record ends the whole preparation: the header needs a picture offset for each
        // record of the list.
        if (!ok) {
            if (messageId)
                fw::MessageBox(nullptr, fw::LoadResourceString(messageId) + QLatin1Char('\n') + path);
            return stop();
        }
        if (theApp.PumpMessages())
            return stop();
        progress.Step(i + 1);
    }
    // File, offsets and settings are taken over together; IsPrepared relies on them describing the
    // same pictures.
    m_pTemp = std::move(temp);
    m_offsets = offsets;
    m_nPreparedQuality = m_nQuality;
    m_nPreparedSharpness = m_nSharpness;
    m_nPreparedWidth = m_nFullWidth;
    m_nPreparedHeight = m_nFullHeight;
    return true;
}

// Column 0 stands for no caption, and a stored number may exceed the columns of this collection.
bool CMavEngine::UsableColumn(const CKesSet& set, int column)
{
    return column >= 1 && column < set.GetColumnCount();
}

// Moves the set to the record, so the caller's current position is lost. A record that is not
// found gives an empty caption.
QByteArray CMavEngine::CaptionBytes(CKesSet& set, std::int32_t id, int column) const
{
    if (!set.MoveToID(id))
        return {};
    return CutUtf8(set.GetFieldText(column).toUtf8(), kCountedMax);
}

// Must count exactly what WriteCard puts into its string block: the title and the captions in use,
// each with its length byte. A 19-byte title without captions gives 20.
int CMavEngine::StringBlockSize(CKesSet& set, CRecordIDList& list) const
{
    qint64 size = CutUtf8(m_strTitle.toUtf8(), kCountedMax).size() + 1;
    for (int column : {m_nVerticalCaption, m_nHorizontalCaption}) {
        if (!UsableColumn(set, column))
            continue;
        for (int i = 0; i < list.GetCount(); ++i)
            size += CaptionBytes(set, *list.GetAt(i), column).size() + 1;
    }
    return int(size);
}

// Makes the pictures for real, so the result is the size of the card's actual parts and not a
// guess; a later MakeCard with the same settings reuses them. The 4 is the trailer, and the sum is
// rounded up: 1025 bytes give 2 KB. A failed or stopped preparation gives 0.
int CMavEngine::EstimateKB(CKesSet& set, CRecordIDList& list)
{
    if (!Recompress(set, list))
        return 0;
    const qint64 n = list.GetCount();
    const qint64 bytes = kHeaderSize + kEntrySize * n + StringBlockSize(set, list) + m_strText.toUtf8().size() +
                         TemporaryFileSize() + StubSize() + 4;
    return int((bytes + 1023) / 1024);
}

// ---- the card file ---------------------------------------------------------------------------

QByteArray CMavEngine::Stub()
{
    QFile f(QStringLiteral(":/kes/program/data/MAV_FILESTUB"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

qint64 CMavEngine::StubSize()
{
    return QFileInfo(QStringLiteral(":/kes/program/data/MAV_FILESTUB")).size();
}

qsizetype CMavEngine::CounterDigitsAt(const QString& path)
{
    // The extension is the last '.' of the file name, not of a folder.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // "/a/Mavlet07.exe" gives 9, the position of the "0". "card7.exe" gives -1 for want of a
    // second digit, and "/a.b/card" because its dot belongs to a folder.
    if (dot <= slash || dot < 3 || !path[dot - 1].isDigit() || !path[dot - 2].isDigit() || dot - 2 <= slash)
        return -1;
    return dot - 2;
}

// The result has two digits and wraps around: "07" gives "08" and "99" gives "00". Text that is
// not a number counts as 0 and gives "01". Without digits in the path the counter stays as it was.
bool CMavEngine::NextCounter(const QString& path, const QString& counter, QString* next)
{
    if (CounterDigitsAt(path) < 0)
        return false;
    *next = QStringLiteral("%1").arg((counter.toInt() + 1) % 100, 2, 10, QLatin1Char('0'));
    return true;
}

// The file holds, in order, the player, the header with its entries, the strings, the text, the
// pictures and a 4-byte trailer. Offsets in the header count from the header's start, not the
// file's, so they do not depend on the size of the player. Recompress must have run for a list of
// the same length.
bool CMavEngine::WriteCard(QIODevice& file, CKesSet& set, CRecordIDList& list)
{
    const int n = list.GetCount();
    if (!m_pTemp || m_offsets.size() != n)
        return false;
    CStatusProgress progress;
    progress.Begin(6, QStringLiteral("Please Wait"));
    QByteArray player = Stub();
    const qsizetype marker = player.indexOf(kMarker);
    // A player without its marker record could not find its card: no card at all then.
    if (player.isEmpty() || marker < 0 || marker + 16 > player.size())
        return false;
    // The player's own length is where the card data begins. It is written into the marker record
    // before the player goes out.
    PutU32(&player, marker + 8, std::uint32_t(player.size()));
    PutU32(&player, marker + 12, 0);

    const bool first = UsableColumn(set, m_nVerticalCaption);
    const bool second = UsableColumn(set, m_nHorizontalCaption);
    // The header has its full size from the start, so its size plus that of the strings so far is
    // the offset of the next string. Two records make 102 + 24 = 126 bytes; after a 20-byte title
    // block the first caption is at 146.
    QByteArray head(kHeaderSize + kEntrySize * n, '\0');
    QByteArray strings = Counted(m_strTitle.toUtf8());
    for (int i = 0; i < n; ++i) {
        const std::int32_t id = *list.GetAt(i);
        const qsizetype e = kHeaderSize + kEntrySize * i;
        // A caption that is not used keeps offset 0 from the zeroed header.
        if (first) {
            PutU32(&head, e, std::uint32_t(head.size() + strings.size()));
            strings += Counted(CaptionBytes(set, id, m_nVerticalCaption));
        }
        if (second) {
            PutU32(&head, e + 4, std::uint32_t(head.size() + strings.size()));
            strings += Counted(CaptionBytes(set, id, m_nHorizontalCaption));
        }
    }
    progress.Step(1);
    const QByteArray text = m_strText.toUtf8();
    const qint64 textOffset = head.size() + strings.size();
    const qint64 imagesOffset = textOffset + text.size();
    // The end of the pictures is tested once here, so the 32-bit offsets written below cannot
    // overflow.
    if (imagesOffset + TemporaryFileSize() > 0xFFFFFFFFLL)
        return false;
    // The prepared offsets count from the start of the temporary file and are moved to where the
    // pictures begin in the card.
    for (int i = 0; i < n; ++i)
        PutU32(&head, kHeaderSize + kEntrySize * i + 8, std::uint32_t(imagesOffset + m_offsets[i]));
    std::memcpy(head.data(), "MAV_CARD", 8);
    PutU32(&head, 8, std::uint32_t(n));
    PutU32(&head, 12, std::uint32_t(m_nFullWidth));
    PutU32(&head, 16, std::uint32_t(m_nFullHeight));
    PutU32(&head, 20, std::uint32_t(m_nGridWidth));
    PutU32(&head, 24, std::uint32_t(m_nGridHeight));
    PutU32(&head, 28, std::uint32_t(textOffset));
    PutU32(&head, 32, std::uint32_t(text.size()));
    PutU32(&head, 36, m_crText);
    PutU32(&head, 40, m_crBack);
    const QByteArray font = PackFont(m_font);
    // The 50 bytes of the font end at 94, where the offset of the title follows.
    std::memcpy(head.data() + 44, font.constData(), size_t(font.size()));
    PutU32(&head, 94, std::uint32_t(kHeaderSize + kEntrySize * n));
    // One bit per switch: pads and both captions without the others give 1 + 2 + 4 = 7.
    PutU32(&head, 98, (m_b3DPads ? 1u : 0u) | (first ? 2u : 0u) | (second ? 4u : 0u) | (m_bDecompressAll ? 8u : 0u) |
                          (m_bGreyScale ? 0x10u : 0u));
    progress.Step(2);

    auto put = [&file](const QByteArray& b) { return file.write(b) == b.size(); };
    if (!put(player))
        return false;
    progress.Step(3);
    if (!put(head))
        return false;
    progress.Step(4);
    if (!put(strings) || !put(text))
        return false;
    progress.Step(5);
    // Writing or an earlier copy has left the position at the end of the file, so the copy must go
    // back to the start.
    if (!m_pTemp->seek(0))
        return false;
    for (qint64 left = m_pTemp->size(); left > 0;) {
        // Copying in blocks keeps the pictures out of memory: 20,000 bytes go as 8192, 8192 and
        // 3616. An empty read ends the copy as a failure; without that test the loop would not
        // end.
        const QByteArray block = m_pTemp->read(qMin(left, kCopyBlock));
        if (block.isEmpty() || !put(block))
            return false;
        left -= block.size();
    }
    progress.Step(6);
    // Repeats the player's length as the last four bytes, so the start of the card can also be
    // found from the end of the file.
    QByteArray trailer(4, '\0');
    PutU32(&trailer, 0, std::uint32_t(player.size()));
    return put(trailer);
}

// A given card path is used instead of the engine's own and leaves m_strPath unchanged. A limit of
// 0 or less means none. `interactive` governs the overwrite question and the success message; a
// failed write is reported either way.
bool CMavEngine::MakeCard(CKesSet& set, CRecordIDList& list, int limitKB, bool interactive, const QString& cardPath)
{
    const QString path = cardPath.isEmpty() ? m_strPath : cardPath;
    if (interactive && QFileInfo::exists(path) &&
        fw::MessageBoxId(IDS_MAV_OVERWRITE, fw::MB_YESNO | fw::MB_ICONQUESTION, path) != fw::IDYES)
        return false;
    if (!Recompress(set, list))
        return false;
    if (limitKB > 0) {
        int estimate = EstimateKB(set, list);
        int previous = 0;
        // Quality falls in steps of 10 with a floor of 1: 100, 90, down to 10, then 1. At 1 the
        // pictures stay as prepared, the estimate repeats and the loop ends, so a card still over
        // the limit is written at that quality. Each step makes the pictures anew, and the lowered
        // quality stays in the engine.
        while (m_nQuality > 0 && estimate != previous && estimate > limitKB) {
            previous = estimate;
            m_nQuality = qMax(1, m_nQuality - 10);
            if (!Recompress(set, list)) {
                fw::MessageBoxId(IDS_MAV_WRITE_FAILED, fw::MB_OK, path);
                return false;
            }
            estimate = EstimateKB(set, list);
        }
    }
    // Written beside the old card and renamed over it, so that a failed write keeps it.
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly) && WriteCard(file, set, list);
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();
    // A card is a program.
    if (ok)
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser |
                                        QFileDevice::ExeGroup | QFileDevice::ExeOther);
    if (!ok) {
        fw::MessageBoxId(IDS_MAV_WRITE_FAILED, fw::MB_OK, path);
        return false;
    }
    if (interactive)
        fw::MessageBoxId(IDS_MAV_WRITTEN, fw::MB_OK, path);
    // Reached only after a written card, so a failure does not use up a number. The stored path is
    // not changed here; the dialog puts the new counter into it.
    NextCounter(path, m_strCounter, &m_strCounter);
    return true;
}
