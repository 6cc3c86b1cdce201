/*
 * Base of the windows attached to a document: it passes commands on to the document, hands
 * messages to their handlers, reports focus to the frame and runs printing. Print and preview both
 * end in DoPrint, which walks the pages and calls the view's virtual hooks; by default OnDraw
 * serves screen and paper alike.
 */
#include "View.h"

#include "Application.h"
#include "ChildFrame.h"
#include "Document.h"
#include "Messages.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace platform::framework {

View::View(QWidget* parent) : QWidget(parent)
{
    // Lets both a click and the Tab key give focus, on which focusInEvent relies to make this the
    // active view.
    setFocusPolicy(Qt::StrongFocus);
    OnCommand(ID_FILE_PRINT, [this] { OnFilePrint(); });
    OnCommand(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
}

View::~View()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

ChildFrame* View::GetParentFrame() const
{
    // Climbs the whole parent chain, since other widgets may lie between the view and its frame.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* f = dynamic_cast<ChildFrame*>(w))
            return f;
    return nullptr;
}

void View::OnInitialUpdate()
{
    // Runs the ordinary update with no sender and no hint, so an override of OnUpdate must accept
    // null for both pointers.
    OnUpdate(nullptr, 0, nullptr);
}

void View::OnUpdate(View*, LPARAM, Object*)
{
    update();
}

bool View::OnCmdMsg(unsigned id, CmdCode code, CmdUI* pUI)
{
    if (DispatchOwn(id, code, pUI))
        return true;
    return m_pDocument && m_pDocument->OnCmdMsg(id, code, pUI);
}

void View::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    OnPrepareDC(painter, nullptr);
    OnDraw(painter);
}

bool View::event(QEvent* event)
{
    if (event->type() == MessageEvent::EventType()) {
        bool taken = false;
        if (auto* app = Application::Current())
            app->Guarded([&] { taken = DispatchMessageEvent(event); });
        else
            taken = DispatchMessageEvent(event);
        return taken || QWidget::event(event);
    }
    return QWidget::event(event);
}

void View::focusInEvent(QFocusEvent* event)
{
    if (ChildFrame* f = GetParentFrame())
        f->SetActiveView(this);
    QWidget::focusInEvent(event);
}

bool View::DoPrint(QPrinter& printer, PrintInfo& info)
{
    info.m_pPrinter = &printer;
    QPainter painter;
    // Fails before OnBeginPrinting, so that hook and OnEndPrinting stay paired.
    if (!painter.begin(&printer))
        return false;
    OnBeginPrinting(painter, info);
    // The view may learn its last page while printing.
    bool first = true;
    // Pages 3 to 10 asked of a 5-page document print 3 to 5. The limits are read again each round,
    // so a maximum lowered during the run takes effect.
    for (int page = std::max(info.m_nFromPage, info.m_nMinPage); page <= std::min(info.m_nToPage, info.m_nMaxPage); ++page) {
        info.m_nCurPage = page;
        OnPrepareDC(painter, &info);
        // Checked before newPage, so a run ended by OnPrepareDC leaves no blank page behind.
        if (!info.m_bContinuePrinting)
            break;
        if (!first)
            printer.newPage();
        first = false;
        info.m_rectDraw = printer.pageLayout().paintRectPixels(printer.resolution());
        info.m_rectDraw.moveTo(0, 0);
        painter.save();
        OnPrint(painter, info);
        painter.restore();
    }
    OnEndPrinting(painter, info);
    painter.end();
    return true;
}

void View::OnFilePrint()
{
    PrintInfo info;
    if (!OnPreparePrinting(info))
        return;
    QPrinter printer(QPrinter::HighResolution);
    if (!info.m_bDirect) {
        QPrintDialog dialog(&printer, this);
        dialog.setMinMax(info.m_nMinPage, std::min(info.m_nMaxPage, 0xFFFF));
        if (dialog.exec() != QDialog::Accepted)
            return;
        // For other choices the range set in OnPreparePrinting stays.
        if (printer.printRange() == QPrinter::PageRange) {
            info.m_nFromPage = printer.fromPage();
            info.m_nToPage = printer.toPage();
        }
    }
    DoPrint(printer, info);
}

bool View::PrintPreview()
{
    PrintInfo info;
    info.m_bPreview = true;
    if (!OnPreparePrinting(info))
        return false;
    QPrintPreviewDialog preview(this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&](QPrinter* printer) {
        // Each rendering starts from a fresh copy, since a run changes the current page and may
        // clear m_bContinuePrinting.
        PrintInfo run = info;
        DoPrint(*printer, run);
    });
    preview.exec();
    OnEndPrintPreview();
    return true;
}

}  // namespace platform::framework
