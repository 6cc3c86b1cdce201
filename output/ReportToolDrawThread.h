#pragma once

#include <QColor>
#include <QImage>
#include <QLine>
#include <QRect>
#include <QSize>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

class QObject;
class QPainter;

// One column of the collection as the preview needs it: copied from the document's main set
// on the user-interface thread, so the worker never reads the record set.
struct ReportPreviewField {
    int sqlType = 0;  // CKesSet::TYPE_...
    QString label;
};

// The worker's own copy of everything a preview page is drawn from. Units: thousandths of an
// inch for the measures, points for the sizes.
struct ReportPreviewSettings {
    QString title, header, footer, fontFace;
    int headerLoc = 1, footerLoc = 1;  // 0 left, otherwise right
    int titleSize = 20, colSize = 14, hfSize = 10, dataSize = 12;
    int paperWidth = 8500, leftMargin = 300, topMargin = 100, lines = 2, columnWidth = 1200;
    std::vector<int> columns;                 // field indexes, -1 a page break
    std::vector<ReportPreviewField> fields;   // the document's columns by index
    QString docTitle;                         // %C
    QString sampleText;                       // string 30440, %X the column's label
    QString ellipsis;                         // string 30268
};

// The four fonts of a preview page.
enum ReportPreviewFont { PREVIEW_FONT_TITLE, PREVIEW_FONT_HEADING, PREVIEW_FONT_DATA, PREVIEW_FONT_HF };

// How the layout measures text: in the page's logical units, with a font of ReportPreviewFont.
class ReportTextMeasure {
public:
    virtual ~ReportTextMeasure() = default;
    virtual int LineHeight(int font) = 0;
    // The size of text drawn with Qt alignment and text flags into a box of rect's width.
    virtual QSize TextSize(int font, const QRect& rect, int flags, const QString& text) = 0;
};

// What one preview page draws, in logical units (1/1000 inch of the paper, origin at the
// page's top-left corner), and what the pagination found.
struct ReportPreviewPage {
    struct Line {
        QLine line;
        int width = 1;
    };
    struct Text {
        QRect rect;
        int flags = 0;
        int font = PREVIEW_FONT_DATA;
        QString text;
    };
    int page = 1;               // the page drawn (the asked one, at most the last)
    int pageCount = 1;          // pages reached: one more than page while further pages exist
    int firstEntry = 0;         // the column list entry the page starts at
    QRect pageRect;             // the paper
    std::vector<Line> lines;
    std::vector<Text> texts;
    std::vector<int> fields;    // the fields whose columns are on the page, left to right
    bool cancelled = false;     // stopped at a cancel point; the rest is missing
};

// The worker that draws one preview page of the row report. Qt widgets are painted on the
// user-interface thread only, so the worker paints into an image of the view's client size,
// which the view shows when the worker has handed it back.
//
// Shared with the user-interface thread: the cancel flag, set by Stop; the view's page and page
// count, written through the two atomics given at construction; nothing else. The settings
// are the worker's own copy, made before Start. The image is read by the view only after the
// worker has been joined (Stop or Join).
//
// The drawing runs on one long-lived thread kept for the previews (a pool of one), not on a
// thread made for each page: text drawing off the user-interface thread keeps its fonts per
// thread, and a new thread would load them again for every page. Join waits for the end of
// this worker's page.
class CReportToolDrawThread {
public:
    // `view` receives the hand-back: a queued call of its invokable OnPreviewDone(quint64)
    // with m_nSerial; `client` is the view's client rectangle; page and pageCount are the
    // view's.
    CReportToolDrawThread(QObject* view, const QRect& client, std::atomic<int>* page, std::atomic<int>* pageCount);
    ~CReportToolDrawThread();  // Stop
    CReportToolDrawThread(const CReportToolDrawThread&) = delete;
    CReportToolDrawThread& operator=(const CReportToolDrawThread&) = delete;

    void Start();   // runs InitInstance on the previews' thread
    void Stop();    // cancel, then wait for the end
    void Join();    // wait for the end (at once when never started)
    bool Finished() const { return m_bFinished.load(std::memory_order_acquire); }
    bool Cancelled() const { return m_bCancelled; }  // after Join: stopped before the end

    // Draws the page into m_image; false always (one page per worker).
    bool InitInstance();

    // The preview form of the report macros: %C/%c the document's title, %F, %f, %N, %n and
    // %P/%p their place-holder texts, %X/%x the supplied text when there is one. Replacements
    // are inserted as they are, never read again; any other '%' becomes a blank.
    static QString ExpandMacros(const QString& text, const QString& docTitle, const QString* supplied = nullptr);
    // The text shortened with the ellipsis until it fits rect (width, and height for wrapped
    // text); the ellipsis alone when no character fits.
    static QString FitText(ReportTextMeasure& measure, int font, const QString& text, const QRect& rect, int flags,
                           const QString& ellipsis);
    // The paper's logical units: the page rectangle inside a client area of this size.
    static QRect PageRect(const QSize& client, int paperWidth);
    // Device pixels per logical unit of the paper in a client area of this size (both axes).
    static double Scale(const QSize& client, int paperWidth);
    // The layout of one page: pagination up to the page after `currentPage`, then what the
    // page draws. Entries naming no field of the collection are skipped.
    static ReportPreviewPage DrawPreview(const ReportPreviewSettings& s, int currentPage, const QRect& pageRect,
                                         ReportTextMeasure& measure, const std::atomic<bool>* cancel = nullptr);
    // Paints a laid-out page with the settings' fonts on a painter set to logical units; false
    // when cancelled on the way (between two texts).
    static bool PaintPage(QPainter& dc, const ReportPreviewPage& page, const ReportPreviewSettings& s,
                          const std::atomic<bool>* cancel = nullptr);
    // The whole worker's job on the calling thread: an image of the client size.
    static QImage RenderPage(const ReportPreviewSettings& s, const QSize& client, const QColor& background, int currentPage,
                             ReportPreviewPage* result = nullptr, const std::atomic<bool>* cancel = nullptr);

    static int ColumnWidth(const ReportPreviewSettings& s, int field);
    static bool IsFieldEntry(const ReportPreviewSettings& s, int entry);  // 1 .. field count - 1
    static QString SampleValue(const ReportPreviewSettings& s, int field);
    static int RightLimit(const ReportPreviewSettings& s) { return s.paperWidth - s.leftMargin - kRightGap; }

    static constexpr int kRightGap = 940;     // between the right limit and the paper's edge
    static constexpr int kColumnGap = 20;     // separator before a column; band padding

    ReportPreviewSettings m_settings;         // the worker's own copy
    QColor m_background = Qt::white;          // the view's background
    QImage m_image;                           // the finished page (read after Join)
    quint64 m_nSerial = 0;                    // handed back to the view

    // For tests: while set, a started worker waits before drawing (still cancellable).
    static std::atomic<bool> s_bHoldForTest;

private:
    QObject* m_pView;                         // the view, for the hand-back (alive while this runs)
    QRect m_rcClient;                         // the view's client rectangle
    std::atomic<int>* m_pPage;                // the view's current page
    std::atomic<int>* m_pPageCount;           // the view's page count
    std::atomic<bool> m_bCancel{false};       // the cancel event
    std::atomic<bool> m_bFinished{false};     // InitInstance has returned
    bool m_bCancelled = false;                // written by the worker before m_bFinished
    bool m_bStarted = false;                  // Start ran (user-interface thread only)
    std::mutex m_mutex;                       // guards m_bDone
    std::condition_variable m_done;
    bool m_bDone = false;                     // the job has returned
};

inline constexpr unsigned IDS_REPORT_SAMPLE_TEXT = 30440;
