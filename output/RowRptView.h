#pragma once

#include "ReportPropertySheet.h"
#include "ReportToolDrawThread.h"

#include "document/RecordWindows.h"

#include "platform/framework/View.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <atomic>
#include <memory>
#include <vector>

class CKesDoc;

// The view of the row report window: the report settings of its document, a schematic
// preview of one report page and the modeless settings sheet over it.
//
// A paint never draws the page itself: it shows the last finished page when that was drawn
// for the present settings, size and page, and otherwise replaces the running worker by a new
// one for them. The worker hands its image back through a queued call; showing it starts no
// worker, so an idle window stays idle. Every settings change (WM_KES_REPORT_CHANGED) counts
// up m_nSettingsChange, which the next paint sees.
class CRowRptView : public platform::framework::View, public IReportWindow {
    Q_OBJECT
public:
    CRowRptView();
    ~CRowRptView() override;

    CKesDoc* GetDocument() const;

    void OnInitialUpdate() override;
    void OnDraw(QPainter& dc) override;
    void OnPrepareDC(QPainter& dc, platform::framework::PrintInfo* pInfo) override;
    void OnUpdate(platform::framework::View* pSender, platform::framework::LPARAM lHint, platform::framework::Object* pHint) override;

    void OnPrevPage();
    void OnNextPage();
    bool CanPrevPage() const { return m_nPage.load() > 1; }
    bool CanNextPage() const { return m_nPage.load() < m_nPageCount.load(); }
    platform::framework::LRESULT OnReportChanged(platform::framework::WPARAM, platform::framework::LPARAM);
    // Keeps the settings as the collection's last ones and stops the worker.
    bool SaveAndStopPreview() override;
    // Stops the running worker and waits for it.
    void StopPreview();
    // A worker's hand-back (queued from its thread): its page is shown when it is still the
    // running one.
    Q_INVOKABLE void OnPreviewDone(quint64 serial);

    // The worker's copy of the present settings (made on this thread).
    ReportPreviewSettings PreviewSettings() const;
    // Where the sheet goes: centred across the view, its top at the view's middle.
    static QPoint SheetPosition(const QRect& viewOnScreen, const QSize& sheet);

    const QImage& ShownPage() const { return m_page; }
    bool PreviewRunning() const { return m_pWorker != nullptr; }
    int WorkersStarted() const { return m_nWorkersStarted; }
    int WorkersCancelled() const { return m_nWorkersCancelled; }

    // ---- the report settings, bound to the sheet's template store ---------------------------
    CKesDoc* m_pDocument = nullptr;
    QString m_strTitle, m_strFooter, m_strHeader, m_strFontFace;
    int m_nFooterLoc = 1, m_nHeaderLoc = 1;  // 0 left, otherwise right
    int m_nLinesPerRow = 2;
    int m_nColumnWidth = 1200;               // text columns, 1/1000 inch
    int m_nTitleSize = 20, m_nHFSize = 10, m_nColSize = 14, m_nDataSize = 12;  // points
    std::atomic<int> m_nPage{1};             // the page shown; the worker clamps it
    std::atomic<int> m_nPageCount{1000};     // pages known so far (the worker counts)
    int m_nPaperWidth = 8500;                // 1/1000 inch
    int m_nLeftMargin = 300, m_nTopMargin = 100;
    QRect m_rcClient;                        // client rectangle of the last paint
    std::vector<int> m_columns;              // field indexes, -1 a page break
    CReportPropertySheet m_sheet;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // What a page image was drawn for.
    struct PageKey {
        quint64 settings = 0;
        QSize size;
        int page = 0;
        bool operator==(const PageKey&) const = default;
    };
    PageKey CurrentKey() const;
    void StartPreview(const PageKey& key);
    void UpdatePageButtons();

    std::unique_ptr<CReportToolDrawThread> m_pWorker;  // the running worker, or none
    quint64 m_nWorkerSerial = 0;                       // of m_pWorker
    PageKey m_workerKey;                               // what m_pWorker draws
    QImage m_page;                                     // the last finished page
    PageKey m_pageKey;                                 // what m_page shows
    quint64 m_nSettingsChange = 1;
    bool m_bSettingsSaved = false;                     // saved since the last change
    int m_nWorkersStarted = 0, m_nWorkersCancelled = 0;
};

inline constexpr unsigned ID_REPORT_PREV_PAGE = 600;
inline constexpr unsigned ID_REPORT_NEXT_PAGE = 601;
