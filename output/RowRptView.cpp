/*
 * Shows the report preview as an image drawn by a worker, and runs a new worker when something the
 * image depends on has changed. OnDraw compares a key of settings counter, view size and page
 * number with the keys of the image it has and of the worker under way; handlers change one of
 * these and call update. A finished worker comes back through OnPreviewDone, which takes its image
 * and repaints. The view has at most one worker, and StopPreview ends it before another starts or
 * a button changes the page.
 */
#include "RowRptView.h"

#include "RowRptFrame.h"

#include "app/KesApp.h"
#include "app/KesMessages.h"
#include "database/KesSet.h"
#include "document/KesDoc.h"
#include "document/RangeHint.h"
#include "views/RowView.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/MenuBuilder.h"

#include <QAction>

#include <QGuiApplication>
#include <QMetaObject>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>

using platform::framework::LPARAM;
using platform::framework::LRESULT;
using platform::framework::WPARAM;

CRowRptView::CRowRptView() : m_sheet(QStringLiteral("Custom Report Dialog"))
{
    // Qt no longer clears the background with this attribute, which is why OnDraw fills it when
    // the image does not match the view's size.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
    OnCommand(ID_REPORT_PREV_PAGE, [this] { OnPrevPage(); });
    OnUpdateCommand(ID_REPORT_PREV_PAGE, [this](platform::framework::CmdUI& ui) { ui.Enable(CanPrevPage()); });
    OnCommand(ID_REPORT_NEXT_PAGE, [this] { OnNextPage(); });
    OnUpdateCommand(ID_REPORT_NEXT_PAGE, [this](platform::framework::CmdUI& ui) { ui.Enable(CanNextPage()); });
    OnMessage(WM_KES_REPORT_CHANGED, [this](WPARAM w, LPARAM l) { return OnReportChanged(w, l); });
}

CRowRptView::~CRowRptView()
{
    // The worker holds pointers to this view and its page numbers, so it must end before they go.
    StopPreview();
}

CKesDoc* CRowRptView::GetDocument() const
{
    return dynamic_cast<CKesDoc*>(View::GetDocument());
}

void CRowRptView::OnInitialUpdate()
{
    if (auto* frame = dynamic_cast<CRowRptFrame*>(GetParentFrame()); frame && !frame->OnCreate()) {
        frame->DestroyFrame();
        return;
    }
    View::OnInitialUpdate();
    m_pDocument = GetDocument();
    CReportTemplate& t = m_sheet.m_template;
    t.BindTo(*this, &m_nPaperWidth);
    t.m_pDoc = m_pDocument;
    m_sheet.m_pView = this;
    m_columns.clear();
    if (!m_sheet.Create(this))
        return;
    ++m_nSettingsChange;
    // Placed again once the frame has its own place (it is activated after this).
    const auto place = [this] {
        m_sheet.adjustSize();
        const QRect onScreen(mapToGlobal(QPoint(0, 0)), size());
        m_sheet.move(SheetPosition(onScreen, m_sheet.frameGeometry().size()));
    };
    place();
    QMetaObject::invokeMethod(this, place, Qt::QueuedConnection);
}

QPoint CRowRptView::SheetPosition(const QRect& viewOnScreen, const QSize& sheet)
{
    // Centred across, with the sheet's top at half the view's height: a view at (100, 100) of 800
    // x 600 and a sheet 400 wide give (300, 400).
    return QPoint(viewOnScreen.left() + (viewOnScreen.width() - sheet.width()) / 2, viewOnScreen.top() + viewOnScreen.height() / 2);
}

void CRowRptView::OnUpdate(platform::framework::View*, LPARAM, platform::framework::Object* pHint)
{
    // Labels and field layouts are what the preview shows of the collection.
    const auto* hint = dynamic_cast<const CRangeHint*>(pHint);
    // A call without a hint, or with one of another class, leaves the pointer null and counts as a
    // change.
    if (hint && hint->kind != HINT_FIELD_LAYOUT_CHANGED && hint->kind != HINT_RELOAD_ALL && hint->kind != HINT_DATABASE_CHANGED)
        return;
    ++m_nSettingsChange;
    update();
}

void CRowRptView::OnPrepareDC(QPainter& dc, platform::framework::PrintInfo* pInfo)
{
    m_rcClient = rect();
}

CRowRptView::PageKey CRowRptView::CurrentKey() const
{
    return {m_nSettingsChange, size(), m_nPage.load()};
}

void CRowRptView::OnDraw(QPainter& dc)
{
    const PageKey want = CurrentKey();
    // Until the new page comes, the last one stays (after a resize, on the background).
    if (m_page.isNull() || m_page.size() != size())
        dc.fillRect(rect(), palette().window());
    if (!m_page.isNull())
        dc.drawImage(0, 0, m_page);
    if (!m_page.isNull() && m_pageKey == want)
        return;
    if (m_pWorker && m_workerKey == want)
        return;  // that page is on its way
    StartPreview(want);
}

ReportPreviewSettings CRowRptView::PreviewSettings() const
{
    ReportPreviewSettings s;
    s.title = m_strTitle;
    s.header = m_strHeader;
    s.footer = m_strFooter;
    s.fontFace = m_strFontFace;
    s.headerLoc = m_nHeaderLoc;
    s.footerLoc = m_nFooterLoc;
    s.titleSize = m_nTitleSize;
    s.colSize = m_nColSize;
    s.hfSize = m_nHFSize;
    s.dataSize = m_nDataSize;
    s.paperWidth = m_nPaperWidth;
    s.leftMargin = m_nLeftMargin;
    s.topMargin = m_nTopMargin;
    s.lines = m_nLinesPerRow;
    s.columnWidth = m_nColumnWidth;
    s.columns = m_columns;
    if (CKesDoc* doc = GetDocument()) {
        s.docTitle = doc->GetTitle();
        const CKesSet& set = doc->m_mainSet;
        for (int i = 0; set.IsOpen() && i < set.GetColumnCount(); ++i) {
            const CColumnInfo* c = set.Column(i);
            // A missing column still takes a place, because the entries of columns are indexes
            // into this list.
            s.fields.push_back(c ? ReportPreviewField{c->m_nSqlType, c->m_strLabel} : ReportPreviewField{});
        }
    }
    s.sampleText = LoadKesString(IDS_REPORT_SAMPLE_TEXT);
    s.ellipsis = LoadKesString(IDS_ROW_ELLIPSIS);
    return s;
}

void CRowRptView::StartPreview(const PageKey& key)
{
    StopPreview();
    m_rcClient = rect();
    auto worker = std::make_unique<CReportToolDrawThread>(this, m_rcClient, &m_nPage, &m_nPageCount);
    worker->m_settings = PreviewSettings();
    worker->m_background = palette().window().color();
    const quint64 serial = ++m_nWorkerSerial;
    worker->m_nSerial = serial;
    m_workerKey = key;
    m_pWorker = std::move(worker);
    ++m_nWorkersStarted;
    m_pWorker->Start();
}

void CRowRptView::StopPreview()
{
    if (!m_pWorker)
        return;
    // Read before Stop, so that a worker already done is not counted as cancelled. Cancelled is
    // not atomic and has to wait until Stop has joined.
    const bool finished = m_pWorker->Finished();
    m_pWorker->Stop();
    if (!finished && m_pWorker->Cancelled())
        ++m_nWorkersCancelled;
    m_pWorker.reset();
}

void CRowRptView::OnPreviewDone(quint64 serial)
{
    // A call queued by an earlier worker can arrive late: serial 4 is dropped once worker 5 has
    // started.
    if (!m_pWorker || serial != m_nWorkerSerial)
        return;
    // The worker queues this call before its job has ended, and the image may be taken only after
    // that end.
    m_pWorker->Join();
    m_page = std::move(m_pWorker->m_image);
    // The key the worker started with, not the current one: if the settings changed meanwhile, the
    // next paint sees the difference and draws again.
    m_pageKey = m_workerKey;
    // The worker may have moved the page back to the last one: that is the page it drew.
    m_pageKey.page = m_nPage.load();
    m_pWorker.reset();
    UpdatePageButtons();
    update();
}

void CRowRptView::UpdatePageButtons()
{
    if (platform::framework::ChildFrame* frame = GetParentFrame())
        for (QAction* action : frame->findChildren<QAction*>())
            if (const unsigned id = platform::framework::CommandIdOf(action); id == ID_REPORT_PREV_PAGE || id == ID_REPORT_NEXT_PAGE)
                action->setEnabled(id == ID_REPORT_PREV_PAGE ? CanPrevPage() : CanNextPage());
}

void CRowRptView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    update();
}

void CRowRptView::OnPrevPage()
{
    // Stopped first, or the worker could still store its own page number over the new one.
    StopPreview();
    if (m_nPage.load() > 1)
        m_nPage.store(m_nPage.load() - 1);
    UpdatePageButtons();
    update();
}

void CRowRptView::OnNextPage()
{
    StopPreview();
    // The count is at most one past the drawn page. From page 1 with count 2 a step leads to page
    // 2, and a further step has no effect until the worker has found page 3.
    if (m_nPage.load() < m_nPageCount.load())
        m_nPage.store(m_nPage.load() + 1);
    UpdatePageButtons();
    update();
}

LRESULT CRowRptView::OnReportChanged(WPARAM, LPARAM)
{
    ++m_nSettingsChange;
    m_bSettingsSaved = false;
    update();
    return 0;
}

bool CRowRptView::SaveAndStopPreview()
{
    // After a save nothing is written again until OnReportChanged clears the flag, so repeated
    // calls while closing do no extra work.
    if (!m_bSettingsSaved && m_sheet.m_template.IsBound())
        m_sheet.m_template.SaveLast();
    m_bSettingsSaved = true;
    StopPreview();
    return true;
}
