/*
 * Drives a scanner through SANE: initialises the library, lists and opens devices, reads and sets
 * the scan mode and resolution, and reads a page into a Raster. The option methods look their
 * option up by name through FindOption on each call. ReadPage runs the blocking scan calls on a
 * worker thread while the calling thread pumps, then gives the collected frames to JoinFrames. A
 * successfully initialised SaneLibrary must exist before a device is opened and must outlive it.
 */
#include "SaneDevice.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace platform::scanner {

namespace {

// The first holder calls sane_init and the last one sane_exit. The count has no lock, so holders
// must not be created or destroyed concurrently.
int g_nInitCount = 0;  // holders of SaneLibrary that initialised successfully

// Lies 2048 bytes under the bitmap limit in Raster.cpp, more than the header (40 bytes) and a
// 256-entry palette (1024 bytes) take. Row padding or widening to 24 bits can still exceed that
// limit, which MakePackedDib checks itself.
constexpr qint64 kLargestPage = 0x7FFF0000 - 2048;  // raw bytes of a page kept in one block
constexpr int kPumpIntervalMs = 15;

QString StatusText(SANE_Status status)
{
    return QString::fromLocal8Bit(sane_strstatus(status));
}

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Whole resolutions a device with a free range is offered.
constexpr int kCommonResolutions[] = {50, 75, 100, 150, 200, 300, 400, 600, 1200, 2400, 4800};

// One frame of a page as SANE delivered it.
struct Frame {
    SANE_Parameters params{};
    QByteArray bytes;

    // Counts complete rows from the bytes that arrived, not from the announced height: 1000 bytes
    // at 300 per line give 3 rows, and the partial fourth is left out. SANE gives lines as -1 when
    // the height is unknown in advance; then the bytes alone decide.
    int Rows() const
    {
        if (params.bytes_per_line <= 0)
            return 0;
        const qint64 read = bytes.size() / params.bytes_per_line;
        return static_cast<int>(params.lines > 0 ? std::min<qint64>(read, params.lines) : read);
    }
};

// The sample of a one-channel row scaled to 8 bits (1-bit: a set bit is full intensity).
uchar Sample8(const uchar* row, int depth, int x)
{
    if (depth == 1)
        return (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
    if (depth == 16) {
        uint16_t v;
        std::memcpy(&v, row + qint64(x) * 2, 2);
        return static_cast<uchar>(v >> 8);
    }
    return row[x];
}

// Joins the frames of a page into one raster: a gray or colour frame stands alone; separate
// red, green and blue frames are interleaved into an 8-bit colour page.
bool JoinFrames(const std::vector<Frame>& frames, int dpi, Raster* page, QString* error)
{
    if (frames.empty()) {
        SetError(error, QStringLiteral("the scanner delivered no image"));
        return false;
    }
    const Frame& first = frames.front();
    // A lone red, green or blue frame does not qualify here; it goes on to the channel check and
    // fails as incomplete.
    if (frames.size() == 1 && (first.params.format == SANE_FRAME_GRAY || first.params.format == SANE_FRAME_RGB)) {
        page->kind = first.params.format == SANE_FRAME_GRAY ? Raster::Kind::Gray : Raster::Kind::Rgb;
        page->depth = first.params.depth;
        page->width = first.params.pixels_per_line;
        page->bytesPerLine = first.params.bytes_per_line;
        page->height = first.Rows();
        page->dpi = dpi;
        page->data = first.bytes;
        return true;
    }

    const Frame* channel[3] = {nullptr, nullptr, nullptr};
    for (const Frame& f : frames) {
        const int c = f.params.format == SANE_FRAME_RED ? 0 : f.params.format == SANE_FRAME_GREEN ? 1
                    : f.params.format == SANE_FRAME_BLUE ? 2 : -1;
        // Rejects a gray or RGB frame among several as well as a second frame of the same colour,
        // so at most three frames get through, in whatever order they came.
        if (c < 0 || channel[c]) {
            SetError(error, QStringLiteral("the scanner delivered frames that do not make one page"));
            return false;
        }
        channel[c] = &f;
    }
    if (!channel[0] || !channel[1] || !channel[2]) {
        SetError(error, QStringLiteral("the scanner delivered an incomplete colour page"));
        return false;
    }
    const int width = first.params.pixels_per_line;
    int rows = first.Rows();
    for (const Frame* f : channel) {
        if (f->params.pixels_per_line != width || f->params.depth != first.params.depth) {
            SetError(error, QStringLiteral("the colour frames of the page differ in size"));
            return false;
        }
        // The shortest channel sets the height: 100, 100 and 98 rows give a page of 98, so the
        // copy below stays inside each frame's data.
        rows = std::min(rows, f->Rows());
    }
    page->kind = Raster::Kind::Rgb;
    page->depth = 8;
    page->width = width;
    page->height = rows;
    page->bytesPerLine = width * 3;
    page->dpi = dpi;
    page->data = QByteArray(static_cast<qsizetype>(qint64(page->bytesPerLine) * rows), '\0');
    auto* out = reinterpret_cast<uchar*>(page->data.data());
    for (int c = 0; c < 3; ++c) {
        const Frame& f = *channel[c];
        for (int y = 0; y < rows; ++y) {
            // Input rows are stepped by the frame's own bytes_per_line, which may include padding;
            // output rows are packed at width * 3.
            const auto* in = reinterpret_cast<const uchar*>(f.bytes.constData()) + qint64(y) * f.params.bytes_per_line;
            uchar* o = out + qint64(y) * page->bytesPerLine;
            for (int x = 0; x < width; ++x)
                o[x * 3 + c] = Sample8(in, f.params.depth, x);
        }
    }
    return true;
}

// Sets one option of an open device; false with the backend's reason in *error.
bool SetOptionValue(void* handle, SANE_Int index, void* value, QString* error)
{
    // The null last argument discards SANE's note that the value was rounded or that other options
    // changed. Code that needs the value in effect has to read it back, as ReadPage does with
    // Resolution().
    const SANE_Status status =
        sane_control_option(static_cast<SANE_Handle>(handle), index, SANE_ACTION_SET_VALUE, value, nullptr);
    if (status != SANE_STATUS_GOOD) {
        SetError(error, StatusText(status));
        return false;
    }
    return true;
}

}  // namespace

// ---- SaneLibrary ----------------------------------------------------------------------------

SaneLibrary::SaneLibrary()
{
    if (g_nInitCount == 0) {
        SANE_Int version = 0;
        const SANE_Status status = sane_init(&version, nullptr);
        if (status != SANE_STATUS_GOOD) {
            // The count stays untouched on failure, so the next SaneLibrary tries sane_init again.
            m_strError = StatusText(status);
            return;
        }
    }
    ++g_nInitCount;
    m_bOk = true;
}

SaneLibrary::~SaneLibrary()
{
    // An object whose initialisation failed was not counted and must not release another holder's
    // share.
    if (!m_bOk)
        return;
    // sane_exit also closes handles that are still open, so a SaneDevice destroyed after this
    // point would use a dead handle.
    if (--g_nInitCount == 0)
        sane_exit();
}

// An empty result can mean no devices, a failed query or a failed initialisation; the query's
// status is not passed on.
std::vector<DeviceInfo> SaneLibrary::Devices() const
{
    std::vector<DeviceInfo> out;
    if (!m_bOk)
        return out;
    const SANE_Device** list = nullptr;
    // SANE_FALSE asks for network devices as well as local ones.
    if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list)
        return out;
    // The list ends with a null pointer and belongs to SANE, which may replace it on the next
    // query, so its strings are copied.
    for (const SANE_Device** d = list; *d; ++d) {
        out.push_back({QString::fromLocal8Bit((*d)->name), QString::fromLocal8Bit((*d)->vendor),
                       QString::fromLocal8Bit((*d)->model), QString::fromLocal8Bit((*d)->type)});
    }
    return out;
}

// ---- SaneDevice -----------------------------------------------------------------------------

struct SaneDevice::Option {
    int index = -1;
    const SANE_Option_Descriptor* desc = nullptr;
};

// Takes over the open handle; the destructor closes it.
SaneDevice::SaneDevice(void* handle, const QString& name) : m_handle(handle), m_strName(name) {}

SaneDevice::~SaneDevice()
{
    auto h = static_cast<SANE_Handle>(m_handle);
    sane_cancel(h);
    sane_close(h);
}

std::unique_ptr<SaneDevice> SaneDevice::Open(const QString& name, QString* error)
{
    SANE_Handle handle = nullptr;
    // Uses the same local 8-bit encoding with which Devices() decoded the name, so a listed name
    // can be passed back.
    const QByteArray local = name.toLocal8Bit();
    const SANE_Status status = sane_open(local.constData(), &handle);
    if (status != SANE_STATUS_GOOD || !handle) {
        SetError(error, StatusText(status));
        return nullptr;
    }
    return std::unique_ptr<SaneDevice>(new SaneDevice(handle, name));
}

// Returns the option's index and fills *option, or returns -1 and leaves *option alone when the
// option is absent or currently inactive. Results are not cached because setting one option can
// activate, deactivate or change others.
int SaneDevice::FindOption(const char* name, Option* option) const
{
    auto h = static_cast<SANE_Handle>(m_handle);
    SANE_Int count = 0;
    // Option 0 holds the number of options, itself included, so the search runs from 1 to count -
    // 1.
    if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return -1;
    for (SANE_Int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
        // Group headings may have no name, hence the null test before strcmp.
        if (!d || !d->name || std::strcmp(d->name, name) != 0)
            continue;
        if (!SANE_OPTION_IS_ACTIVE(d->cap))
            return -1;
        option->index = i;
        option->desc = d;
        return i;
    }
    return -1;
}

QStringList SaneDevice::Modes() const
{
    Option o;
    // Without a string list there is nothing to enumerate, so a mode option with another
    // constraint gives an empty list, though SetMode may still accept a text for it.
    if (FindOption(SANE_NAME_SCAN_MODE, &o) < 0 || !SANE_OPTION_IS_SETTABLE(o.desc->cap) ||
        o.desc->type != SANE_TYPE_STRING || o.desc->constraint_type != SANE_CONSTRAINT_STRING_LIST)
        return {};
    QStringList modes;
    for (const SANE_String_Const* s = o.desc->constraint.string_list; *s; ++s)
        modes << QString::fromLocal8Bit(*s);
    return modes;
}

QString SaneDevice::Mode() const
{
    Option o;
    // Being settable is not required here: a device with a fixed mode can still report it.
    if (FindOption(SANE_NAME_SCAN_MODE, &o) < 0 || o.desc->type != SANE_TYPE_STRING || o.desc->size <= 0)
        return {};
    // One byte more than the option's size keeps the text terminated even if the backend fills the
    // whole field.
    QByteArray value(o.desc->size + 1, '\0');
    if (sane_control_option(static_cast<SANE_Handle>(m_handle), o.index, SANE_ACTION_GET_VALUE, value.data(), nullptr) !=
        SANE_STATUS_GOOD)
        return {};
    return QString::fromLocal8Bit(value.constData());
}

bool SaneDevice::SetMode(const QString& mode, QString* error)
{
    Option o;
    if (FindOption(SANE_NAME_SCAN_MODE, &o) < 0 || !SANE_OPTION_IS_SETTABLE(o.desc->cap) ||
        o.desc->type != SANE_TYPE_STRING) {
        SetError(error, QStringLiteral("the scanner has no mode to choose"));
        return false;
    }
    const QByteArray local = mode.toLocal8Bit();
    // The option's size includes the terminating NUL, so a size of 8 admits at most 7 bytes of
    // text. The length is that of the encoded text, not of the QString.
    if (local.size() >= o.desc->size) {
        SetError(error, StatusText(SANE_STATUS_INVAL));
        return false;
    }
    // The buffer has the option's full size, since the backend may write the value it actually
    // chose back into it.
    QByteArray value(o.desc->size, '\0');
    std::memcpy(value.data(), local.constData(), static_cast<size_t>(local.size()));
    return SetOptionValue(m_handle, o.index, value.data(), error);
}

std::vector<int> SaneDevice::Resolutions() const
{
    Option o;
    if (FindOption(SANE_NAME_SCAN_RESOLUTION, &o) < 0 || !SANE_OPTION_IS_SETTABLE(o.desc->cap) ||
        (o.desc->type != SANE_TYPE_INT && o.desc->type != SANE_TYPE_FIXED))
        return {};
    const bool fixed = o.desc->type == SANE_TYPE_FIXED;
    // SANE fixed-point words carry 16 fraction bits: 19660800 is 300.0. Adding 0.5 before the cast
    // rounds to the nearest whole value.
    auto toDpi = [fixed](SANE_Word w) { return fixed ? static_cast<int>(SANE_UNFIX(w) + 0.5) : static_cast<int>(w); };
    std::vector<int> out;
    if (o.desc->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
        const SANE_Word* list = o.desc->constraint.word_list;
        // Word 0 of a SANE word list is its length; the values start at 1.
        for (SANE_Word i = 1; i <= list[0]; ++i)
            out.push_back(toDpi(list[i]));
    } else {
        // With no constraint these bounds admit each common resolution. A range of 75 to 1200
        // leaves 75, 100, 150, 200, 300, 400, 600 and 1200.
        int low = 1, high = 1 << 16;
        if (o.desc->constraint_type == SANE_CONSTRAINT_RANGE) {
            low = toDpi(o.desc->constraint.range->min);
            high = toDpi(o.desc->constraint.range->max);
        }
        for (int dpi : kCommonResolutions)
            if (dpi >= low && dpi <= high)
                out.push_back(dpi);
        // Adds the value in effect, so that an unusual setting such as 240 also appears among the
        // choices.
        if (const int current = Resolution(); current > 0)
            out.push_back(current);
    }
    // Sorting has to come first: unique drops only neighbouring duplicates, such as a current
    // value that is also a common one.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    out.erase(std::remove_if(out.begin(), out.end(), [](int v) { return v <= 0; }), out.end());
    return out;
}

// Returns 0 when the resolution is unknown, which is also the meaning of 0 in Raster::dpi.
int SaneDevice::Resolution() const
{
    Option o;
    if (FindOption(SANE_NAME_SCAN_RESOLUTION, &o) < 0 ||
        (o.desc->type != SANE_TYPE_INT && o.desc->type != SANE_TYPE_FIXED) || o.desc->size < int(sizeof(SANE_Word)))
        return 0;
    // An option may hold several words, and the backend writes as many as its size says, so the
    // buffer covers them all; just the first is used.
    std::vector<SANE_Word> value(static_cast<size_t>(o.desc->size) / sizeof(SANE_Word) + 1, 0);
    if (sane_control_option(static_cast<SANE_Handle>(m_handle), o.index, SANE_ACTION_GET_VALUE, value.data(), nullptr) !=
        SANE_STATUS_GOOD)
        return 0;
    return o.desc->type == SANE_TYPE_FIXED ? static_cast<int>(SANE_UNFIX(value[0]) + 0.5) : static_cast<int>(value[0]);
}

bool SaneDevice::SetResolution(int dpi, QString* error)
{
    Option o;
    if (FindOption(SANE_NAME_SCAN_RESOLUTION, &o) < 0 || !SANE_OPTION_IS_SETTABLE(o.desc->cap) ||
        (o.desc->type != SANE_TYPE_INT && o.desc->type != SANE_TYPE_FIXED) || dpi <= 0) {
        SetError(error, QStringLiteral("the scanner has no resolution to choose"));
        return false;
    }
    // At least one word is allocated, so value[0] exists even if the option reports a smaller
    // size.
    std::vector<SANE_Word> value(static_cast<size_t>(std::max<int>(o.desc->size, sizeof(SANE_Word))) / sizeof(SANE_Word), 0);
    // 300 is stored as 300 * 65536 = 19660800 for a fixed-point option and as plain 300 for an
    // integer one.
    value[0] = o.desc->type == SANE_TYPE_FIXED ? SANE_FIX(dpi) : dpi;
    return SetOptionValue(m_handle, o.index, value.data(), error);
}

// Blocks until the scan has ended, calling pump on the caller's thread in the meantime; without a
// pump the scan cannot be cancelled from here. *page is reset first and filled only on Done, and
// *error is left alone on Cancelled. The pump must not throw, since unwinding past the unjoined
// worker terminates the program.
SaneDevice::ReadResult SaneDevice::ReadPage(Raster* page, const std::function<bool()>& pump, QString* error)
{
    *page = Raster{};
    auto h = static_cast<SANE_Handle>(m_handle);
    // Read before the worker starts, because afterwards the handle is busy scanning.
    const int dpi = Resolution();

    // What the worker hands back; it touches nothing else of this object.
    struct Shared {
        // Guards finished and the wait on done. The worker fills frames and tooLarge without it;
        // this thread reads them after the join.
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        // Atomic because the worker polls it between reads without taking the mutex.
        std::atomic<bool> cancel{false};
        SANE_Status status = SANE_STATUS_GOOD;
        bool tooLarge = false;
        std::vector<Frame> frames;
    } shared;

    std::thread worker([h, &shared] {
        SANE_Status status = SANE_STATUS_GOOD;
        qint64 total = 0;
        std::vector<SANE_Byte> buffer(64 * 1024);
        while (status == SANE_STATUS_GOOD && !shared.cancel) {
            // Each pass fetches one frame; SANE wants a new sane_start for each frame of a page,
            // so a three-pass colour scan comes through here three times.
            status = sane_start(h);
            if (status != SANE_STATUS_GOOD)
                break;
            Frame frame;
            status = sane_get_parameters(h, &frame.params);
            if (status != SANE_STATUS_GOOD)
                break;
            // Reserving merely saves reallocations. It is skipped when the height is unknown or
            // the announced size, added to the earlier frames, exceeds the limit, so an absurd
            // announcement allocates nothing.
            if (frame.params.lines > 0 && frame.params.bytes_per_line > 0 &&
                qint64(frame.params.lines) * frame.params.bytes_per_line + total <= kLargestPage)
                frame.bytes.reserve(static_cast<qsizetype>(qint64(frame.params.lines) * frame.params.bytes_per_line));
            SANE_Int got = 0;
            while ((status = sane_read(h, buffer.data(), static_cast<SANE_Int>(buffer.size()), &got)) == SANE_STATUS_GOOD) {
                total += got;
                // The total runs across all frames of the page and is checked before appending, so
                // the kept bytes stay within the limit.
                if (total > kLargestPage) {
                    shared.tooLarge = true;
                    status = SANE_STATUS_NO_MEM;
                    break;
                }
                frame.bytes.append(reinterpret_cast<const char*>(buffer.data()), got);
                if (shared.cancel) {
                    status = SANE_STATUS_CANCELLED;
                    break;
                }
            }
            // SANE_STATUS_EOF is the normal end of a frame; with another status the unfinished
            // frame is dropped and the page fails or counts as cancelled.
            if (status != SANE_STATUS_EOF)
                break;
            // Back to good, so that the loop goes on to the next frame or, after the last one,
            // reports success.
            status = SANE_STATUS_GOOD;
            const bool last = frame.params.last_frame;
            shared.frames.push_back(std::move(frame));
            if (last)
                break;
        }
        std::lock_guard lock(shared.mutex);
        // A cancel outranks the scan's own result, even if the last frame had just been completed.
        shared.status = shared.cancel ? SANE_STATUS_CANCELLED : status;
        shared.finished = true;
        shared.done.notify_all();
    });

    {
        std::unique_lock lock(shared.mutex);
        while (!shared.finished) {
            if (pump && !shared.cancel) {
                // The pump runs unlocked so that a slow one does not keep the worker from
                // publishing its result.
                lock.unlock();
                const bool cancel = pump();
                lock.lock();
                // If the worker finished while the pump ran, its cancel request comes too late and
                // the page is kept. Once a cancel is accepted, the pump is not called again.
                if (cancel && !shared.finished) {
                    shared.cancel = true;
                    sane_cancel(h);  // SANE allows this while a read is in progress
                }
            }
            // Sets the pace of the pump at about 15 ms; the worker's notification ends the wait
            // early.
            shared.done.wait_for(lock, std::chrono::milliseconds(kPumpIntervalMs));
        }
    }
    // Must precede every return, since the worker uses shared, which lives on this stack frame.
    worker.join();
    sane_cancel(h);  // ends the scan, whatever its outcome

    if (shared.status == SANE_STATUS_CANCELLED)
        return ReadResult::Cancelled;
    if (shared.status != SANE_STATUS_GOOD) {
        // The worker's out-of-memory status for an oversized page is its own invention, so the
        // flag selects the fitting text over the backend's.
        SetError(error, shared.tooLarge ? QStringLiteral("the page is too large to be kept in memory")
                                        : StatusText(shared.status));
        return ReadResult::Failed;
    }
    Raster joined;
    if (!JoinFrames(shared.frames, dpi, &joined, error))
        return ReadResult::Failed;
    // A scan can end normally without one complete row, for example when fewer bytes than
    // bytes_per_line arrived.
    if (joined.height <= 0 || joined.width <= 0) {
        SetError(error, QStringLiteral("the scanner delivered an empty page"));
        return ReadResult::Failed;
    }
    *page = std::move(joined);
    return ReadResult::Done;
}

}  // namespace platform::scanner
