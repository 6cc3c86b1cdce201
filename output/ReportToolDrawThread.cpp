/*
 * Lays out and paints a preview page of the row report into an image, on a single background
 * thread shared by the workers. Start queues InitInstance there; it calls RenderPage, which has
 * DrawPreview turn the settings into lists of lines and texts in paper units and PaintPage put
 * these on the image. A queued call then tells the view to fetch m_image. Cancelling is
 * cooperative: Stop raises a flag that layout and painting check between steps, and a cancelled
 * page is not announced. Settings, background and serial must be set before Start.
 */
#include "ReportToolDrawThread.h"

#include "database/KesSet.h"
#include "views/ReportTemplate.h"
#include "views/TextFit.h"

#include "platform/framework/PoolJob.h"

#include <QFontMetrics>
#include <QMetaObject>
#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <thread>

std::atomic<bool> CReportToolDrawThread::s_bHoldForTest{false};

namespace {

constexpr int kSingle = Qt::TextSingleLine;
constexpr int kTallest = 1 << 24;  // room below a box when measuring

// The one thread the previews are drawn on, kept while the application object lives (and
// ended with it, before Qt's own per-thread data goes).
QThreadPool& PreviewThread()
{
    // The QPointer turns null when the application object deletes the pool, so a later application
    // object gets a new one. The check is not locked: call this from the user-interface thread, as
    // Start does.
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        // A worker started while another view's page is being drawn waits its turn, and its Join
        // waits that long too.
        pool->setMaxThreadCount(1);
        pool->setExpiryTimeout(-1);
    }
    return *pool;
}

// A painter's text measures with the four preview fonts.
class PainterMeasure : public ReportTextMeasure {
public:
    PainterMeasure(QPainter& dc, const QFont* fonts) : m_dc(dc), m_fonts(fonts) {}
    int LineHeight(int font) override { return QFontMetrics(m_fonts[font], m_dc.device()).height(); }
    QSize TextSize(int font, const QRect& rect, int flags, const QString& text) override
    {
        m_dc.setFont(m_fonts[font]);
        // The box keeps its width, which decides where wrapped text breaks, but gets a height of
        // 2^24 units, so the result is the text's full height and FitText can compare it with the
        // real box.
        return m_dc.boundingRect(QRect(rect.x(), rect.y(), std::max(0, rect.width()), kTallest), flags, text).size();
    }

private:
    QPainter& m_dc;
    const QFont* m_fonts;
};

// The values of ReportPreviewFont are the indexes, so the array needs room for four. Measuring and
// painting both take their fonts from here; otherwise fitted texts could overrun their boxes.
void PreviewFonts(const ReportPreviewSettings& s, QFont* fonts)
{
    fonts[PREVIEW_FONT_TITLE] = CReportTemplate::ReportFont(s.fontFace, std::max(1, s.titleSize));
    fonts[PREVIEW_FONT_HEADING] = CReportTemplate::ReportFont(s.fontFace, std::max(1, s.colSize));
    fonts[PREVIEW_FONT_DATA] = CReportTemplate::ReportFont(s.fontFace, std::max(1, s.dataSize));
    fonts[PREVIEW_FONT_HF] = CReportTemplate::ReportFont(s.fontFace, std::max(1, s.hfSize));
}

// The cut mark at (sx, y): two slanted strokes and a short upright one below.
void CutMark(ReportPreviewPage& out, int sx, int y, int t)
{
    out.lines.push_back({QLine(sx - t, y - t, sx + t, y + t), 1});
    out.lines.push_back({QLine(sx - t, y, sx + t, y + 2 * t), 1});
    out.lines.push_back({QLine(sx, y + t, sx, y + 2 * t), 1});
}

}  // namespace

CReportToolDrawThread::CReportToolDrawThread(QObject* view, const QRect& client, std::atomic<int>* page,
                                             std::atomic<int>* pageCount)
    : m_pView(view), m_rcClient(client), m_pPage(page), m_pPageCount(pageCount)
{
}

CReportToolDrawThread::~CReportToolDrawThread()
{
    Stop();
}

void CReportToolDrawThread::Start()
{
    if (m_bStarted)
        return;
    m_bStarted = true;
    // Join takes the same mutex, which also makes m_image and m_bCancelled, neither of them
    // atomic, visible to the joining thread.
    platform::framework::StartPoolJob(PreviewThread(), [this] {
        InitInstance();
        // Told under the lock: once Join has seen it, nothing here touches the worker again.
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_bDone = true;
        m_done.notify_all();
    });
}

void CReportToolDrawThread::Stop()
{
    // Relaxed order is enough: the flag carries no data with it, and the results are handed over
    // under the mutex.
    m_bCancel.store(true, std::memory_order_relaxed);
    Join();
}

void CReportToolDrawThread::Join()
{
    if (!m_bStarted)
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [this] { return m_bDone; });
}

bool CReportToolDrawThread::InitInstance()
{
    while (s_bHoldForTest.load() && !m_bCancel.load(std::memory_order_relaxed))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ReportPreviewPage page;
    // The page number is read when the drawing begins, not at Start. The image is stored even for
    // a cancelled page, so check m_bCancelled before using it.
    m_image = RenderPage(m_settings, m_rcClient.size(), m_background, m_pPage ? m_pPage->load() : 1, &page, &m_bCancel);
    m_bCancelled = page.cancelled;
    // A cancelled layout may not have finished counting, so the view's numbers stay as they are.
    // Otherwise the drawn page goes back too: a view on page 5 of a report that now has 2 pages
    // gets 2.
    if (!page.cancelled) {
        if (m_pPage)
            m_pPage->store(page.page);
        if (m_pPageCount)
            m_pPageCount->store(page.pageCount);
    }
    // Released after m_bCancelled is written, to match the acquire in Finished. It comes before
    // the hand-back and m_bDone, so a finished worker may still be in use by its job until Join
    // returns.
    m_bFinished.store(true, std::memory_order_release);
    // By name, so that Qt itself makes and delivers the call (its hand-over between threads is
    // its own), and the view learns which worker is done.
    if (!page.cancelled && m_pView)
        QMetaObject::invokeMethod(m_pView, "OnPreviewDone", Qt::QueuedConnection, Q_ARG(quint64, m_nSerial));
    return false;
}

// ---- layout -----------------------------------------------------------------------------------

QString CReportToolDrawThread::ExpandMacros(const QString& text, const QString& docTitle, const QString* supplied)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') {
            out += text[i];
            continue;
        }
        const char16_t letter = i + 1 < text.size() ? text[i + 1].unicode() : 0;
        QString replacement;
        bool known = true;
        switch (letter) {
        case 'C':
        case 'c': replacement = docTitle; break;
        case 'F': replacement = QStringLiteral("[Sample 1st rec/pg]"); break;
        case 'f': replacement = QStringLiteral("[Sample last rec/pg]"); break;
        case 'N': replacement = QStringLiteral("[1st rec/pg]"); break;
        case 'n': replacement = QStringLiteral("[Last rec/pg]"); break;
        case 'P':
        case 'p': replacement = QStringLiteral("[Page# here]"); break;
        case 'X':
        case 'x':
            known = supplied != nullptr;
            if (known)
                replacement = *supplied;
            break;
        default: known = false; break;
        }
        // A '%' at the end has letter 0 and lands here: "100%" gives "100 ". "%%C" gives a blank
        // and then the title.
        if (!known) {
            out += u' ';  // the next character is read as it comes
            continue;
        }
        out += replacement;
        // Moves onto the macro letter, which the loop's own increment then passes. Replacements
        // skip this scan, so a title containing "%P" stays as typed.
        ++i;
    }
    return out;
}

QString CReportToolDrawThread::FitText(ReportTextMeasure& measure, int font, const QString& text, const QRect& rect, int flags,
                                       const QString& ellipsis)
{
    const bool single = (flags & Qt::TextSingleLine) != 0;
    // The shortening is left to FitTextWith; this is its test. Wrapped text is tested for width as
    // well, since one long word can be wider than the box.
    return FitTextWith(text, ellipsis, single, [&](const QString& t) {
        const QSize size = measure.TextSize(font, rect, flags, t);
        return size.width() <= rect.width() && (single || size.height() <= rect.height());
    });
}

QRect CReportToolDrawThread::PageRect(const QSize& client, int paperWidth)
{
    // The margin is a fortieth of the client on each side, in whole pixels; Scale and RenderPage
    // repeat this sum and have to change with it. A client of 800 x 600 leaves 760 x 570, so a
    // paper width of 8500 gives a height of 570 * 8500 / 760 = 6375.
    const int w = std::max(1, client.width() - 2 * (client.width() / 40));
    const int h = std::max(1, client.height() - 2 * (client.height() / 40));
    return QRect(0, 0, paperWidth, int(qint64(h) * paperWidth / w));
}

double CReportToolDrawThread::Scale(const QSize& client, int paperWidth)
{
    const int w = std::max(1, client.width() - 2 * (client.width() / 40));
    return double(w) / std::max(1, paperWidth);
}

bool CReportToolDrawThread::IsFieldEntry(const ReportPreviewSettings& s, int entry)
{
    // Index 0 is refused, and so is the page break, -1. With 5 fields the valid entries are 1 to
    // 4.
    return entry >= 1 && entry < int(s.fields.size());
}

int CReportToolDrawThread::ColumnWidth(const ReportPreviewSettings& s, int field)
{
    if (IsFieldEntry(s, field) && s.fields[std::size_t(field)].sqlType == CKesSet::TYPE_VARCHAR)
        return std::max(1, s.columnWidth);
    // Other types grow with the data font: size 12 gives 12 * 91 = 1092 units. The minimum of 1
    // makes each column move x on.
    return std::max(1, s.dataSize * 91);
}

QString CReportToolDrawThread::SampleValue(const ReportPreviewSettings& s, int field)
{
    if (!IsFieldEntry(s, field))
        return QString();
    const ReportPreviewField& f = s.fields[std::size_t(field)];
    switch (f.sqlType) {
    case CKesSet::TYPE_CHAR: return QStringLiteral("Y");
    case CKesSet::TYPE_DATE: return QStringLiteral("05/16/97");
    case CKesSet::TYPE_TIME:
    case CKesSet::TYPE_TIMESTAMP: return QStringLiteral("12:37:22PM");
    case CKesSet::TYPE_VARCHAR:
    case CKesSet::TYPE_LONGVARCHAR: return ExpandMacros(s.sampleText, s.docTitle, &f.label);
    case CKesSet::TYPE_NUMERIC: return QStringLiteral(".02");
    case CKesSet::TYPE_DECIMAL: return QStringLiteral(".63");
    case CKesSet::TYPE_INTEGER:
    case CKesSet::TYPE_SMALLINT: return QStringLiteral(" ");
    default: return QStringLiteral("unknown");
    }
}

ReportPreviewPage CReportToolDrawThread::DrawPreview(const ReportPreviewSettings& s, int currentPage, const QRect& pageRect,
                                                     ReportTextMeasure& measure, const std::atomic<bool>* cancel)
{
    ReportPreviewPage out;
    out.pageRect = pageRect;
    const auto stop = [&] {
        if (cancel && cancel->load(std::memory_order_relaxed))
            out.cancelled = true;
        return out.cancelled;
    };
    const int left = s.leftMargin, right = RightLimit(s);
    const std::size_t n = s.columns.size();
    currentPage = std::max(1, currentPage);

    // Pagination, up to the start of the page after the current one. A break counts only
    // between two columns; a column that does not fit starts the next page, and one wider
    // than the room stands alone on its page.
    int page = 1, x = left;
    bool placed = false, broken = false;
    std::size_t first = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (stop())
            return out;
        const int e = s.columns[i];
        if (e == CReportTemplate::kPageBreak) {
            // Repeated breaks act as one, because placed stays true until a new page starts: {1,
            // -1, -1, 2} gives two pages. A trailing break adds none.
            broken = placed;
            continue;
        }
        if (!IsFieldEntry(s, e))
            continue;
        const int w = ColumnWidth(s, e);
        // With the default settings left is 300 and the right limit 8500 - 300 - 940 = 7260. Five
        // VARCHAR columns of 1200 end at 6300; a sixth would end at 7500 and opens a new page.
        if (broken || (placed && qint64(x) + w > right)) {
            ++page;
            x = left;
            placed = broken = false;
            // Left before first is moved, so first stays at the start of the page to draw while
            // page already counts the one after it.
            if (page > currentPage)
                break;
            first = i;
        }
        x += w;
        placed = true;
    }
    // With 2 pages, asking for 1 gives page 1 and count 2; asking for 5 gives page 2 and count 2,
    // and first already points at that last page.
    out.page = std::min(currentPage, page);
    out.pageCount = page;
    out.firstEntry = int(first);

    int y = s.topMargin;
    if (!s.header.isEmpty()) {
        const int h = measure.LineHeight(PREVIEW_FONT_HF);
        const int align = s.headerLoc == 0 ? Qt::AlignLeft : Qt::AlignRight;
        out.texts.push_back({QRect(QPoint(left, y), QPoint(right, y + h)), kSingle | align, PREVIEW_FONT_HF,
                             ExpandMacros(s.header, s.docTitle)});
        y += h;
    }
    if (stop())
        return out;
    const int band = measure.LineHeight(PREVIEW_FONT_TITLE) + kColumnGap;
    out.texts.push_back({QRect(QPoint(0, y), QPoint(right, y + band)), kSingle | Qt::AlignHCenter, PREVIEW_FONT_TITLE,
                         ExpandMacros(s.title, s.docTitle)});
    const int y0 = y + band + band / 2;

    const int rowHeight = std::max(1, s.lines) * measure.LineHeight(PREVIEW_FONT_DATA);
    const int headHeight = measure.LineHeight(PREVIEW_FONT_HEADING) + kColumnGap;
    const int pageHeight = pageRect.height();
    // Half way between the bottom of the sample row and the bottom of the page. With pageHeight =
    // 6375, y0 = 1000, headHeight = 300 and rowHeight = 400, the space left is 4675; half of it,
    // 2337, below 1700 gives 4037.
    const int markY = (pageHeight - rowHeight - headHeight - y0) / 2 + y0 + headHeight + rowHeight;
    const int t = pageHeight / 40;

    // The next entry that names a field or breaks, from i on; n when none.
    const auto nextEntry = [&](std::size_t i) {
        while (i < n && s.columns[i] != CReportTemplate::kPageBreak && !IsFieldEntry(s, s.columns[i]))
            ++i;
        return i;
    };
    x = left;
    bool drawn = false;
    for (std::size_t i = first; i < n; ++i) {
        if (stop())
            return out;
        const int e = s.columns[i];
        if (e == CReportTemplate::kPageBreak) {
            // Breaks ahead of the first drawn column are passed over, as in the pagination. Both
            // loops must agree on where a page ends, or columns would be lost or drawn twice.
            if (drawn)
                break;
            continue;
        }
        if (!IsFieldEntry(s, e))
            continue;
        int w = ColumnWidth(s, e);
        if (drawn && qint64(x) + w > right)
            break;
        const std::size_t next = nextEntry(i + 1);
        // The order of the tests matters: next must be a valid index before it is used, and a
        // break has no width to ask for.
        const bool last = next >= n || s.columns[next] == CReportTemplate::kPageBreak ||
                          qint64(x) + w + ColumnWidth(s, s.columns[next]) > right;
        // The last column reaches the right limit; one wider than the room is cut there.
        if (last || qint64(x) + w > right)
            w = std::max(0, right - x);
        if (x != left) {
            const int sx = x - kColumnGap;
            out.lines.push_back({QLine(sx, y0, sx, markY), 1});
            CutMark(out, sx, markY, t);
        }
        const QRect head(x, y0, w, headHeight);
        const int headFlags = kSingle | Qt::AlignLeft;
        const QString& label = s.fields[std::size_t(e)].label;
        out.texts.push_back({head, headFlags, PREVIEW_FONT_HEADING, FitText(measure, PREVIEW_FONT_HEADING, label, head, headFlags, s.ellipsis)});
        const QRect sample(x, y0 + headHeight, w, rowHeight);
        const int sampleFlags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;
        out.texts.push_back({sample, sampleFlags, PREVIEW_FONT_DATA,
                             FitText(measure, PREVIEW_FONT_DATA, SampleValue(s, e), sample, sampleFlags, s.ellipsis)});
        out.fields.push_back(e);
        x += w;
        drawn = true;
    }

    if (stop())
        return out;
    // Reached without a single column too, so an empty report still shows its heading and row
    // lines.
    out.lines.push_back({QLine(left, y0 + headHeight, right, y0 + headHeight), 15});
    out.lines.push_back({QLine(left, y0 + headHeight + rowHeight, right, y0 + headHeight + rowHeight), 1});
    CutMark(out, pageRect.left(), markY, t);
    // left() + width() is the paper's edge; QRect::right() would be one unit less.
    CutMark(out, pageRect.left() + pageRect.width(), markY, t);

    if (stop())
        return out;
    if (!s.footer.isEmpty()) {
        const int h = measure.LineHeight(PREVIEW_FONT_HF);
        const int bottom = pageRect.top() + pageRect.height();
        const int align = s.footerLoc == 0 ? Qt::AlignLeft : Qt::AlignRight;
        out.texts.push_back({QRect(QPoint(left, bottom - h - 10), QPoint(right, bottom - 5)), kSingle | align, PREVIEW_FONT_HF,
                             ExpandMacros(s.footer, s.docTitle)});
    }
    return out;
}

bool CReportToolDrawThread::PaintPage(QPainter& dc, const ReportPreviewPage& page, const ReportPreviewSettings& s,
                                      const std::atomic<bool>* cancel)
{
    QFont fonts[4];
    PreviewFonts(s, fonts);
    // Pens are at least one device pixel wide, whatever the scale; the paper is white.
    const double scale = std::max(1e-6, dc.transform().m11());
    // A cosmetic pen's width is in device pixels, so the scale is applied by hand: at 0.089 pixels
    // a unit, width 15 becomes about 1.3 and width 1 is raised to 1.
    const auto pen = [scale](int width) {
        QPen p(Qt::black, std::max(1.0, width * scale));
        p.setCosmetic(true);
        return p;
    };
    dc.setPen(pen(1));
    dc.setBrush(Qt::white);
    dc.drawRect(page.pageRect);
    dc.setBrush(Qt::NoBrush);
    for (const ReportPreviewPage::Line& line : page.lines) {
        dc.setPen(pen(line.width));
        dc.drawLine(line.line);
    }
    dc.setPen(pen(1));
    for (const ReportPreviewPage::Text& text : page.texts) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return false;
        dc.setFont(fonts[text.font]);
        dc.drawText(text.rect, text.flags, text.text);
    }
    return true;
}

QImage CReportToolDrawThread::RenderPage(const ReportPreviewSettings& s, const QSize& client, const QColor& background,
                                         int currentPage, ReportPreviewPage* result, const std::atomic<bool>* cancel)
{
    QImage image(client.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(background);
    QPainter dc(&image);
    dc.setRenderHint(QPainter::TextAntialiasing);
    // The shift comes before the scaling, so it counts in device pixels and matches the margin
    // that PageRect and Scale leave out.
    dc.translate(client.width() / 40, client.height() / 40);
    const double scale = Scale(client, s.paperWidth);
    dc.scale(scale, scale);
    QFont fonts[4];
    PreviewFonts(s, fonts);
    PainterMeasure measure(dc, fonts);
    const QRect pageRect = PageRect(client, s.paperWidth);
    ReportPreviewPage page = DrawPreview(s, currentPage, pageRect, measure, cancel);
    if (!page.cancelled && !PaintPage(dc, page, s, cancel))
        page.cancelled = true;
    dc.end();
    if (result)
        *result = std::move(page);
    return image;
}
