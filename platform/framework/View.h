#pragma once

#include "CommandTarget.h"

#include <QRect>
#include <QWidget>

#include <algorithm>

class QPainter;
class QPrinter;

namespace platform::framework {

class ChildFrame;
class Document;
class Object;

// What a print run tells the view and what the view tells the run: the page range, the page
// being printed and its drawing rectangle.
struct PrintInfo {
    QPrinter* m_pPrinter = nullptr;  // the device printed on
    int m_nMinPage = 1;              // first page of the document
    int m_nMaxPage = 0xFFFF;         // last page of the document (0xFFFF: not known yet)
    int m_nFromPage = 1;             // first page asked for
    int m_nToPage = 0xFFFF;          // last page asked for
    int m_nCurPage = 1;              // the page being printed
    bool m_bContinuePrinting = true; // cleared by the view to end the run early
    bool m_bPreview = false;         // printing into the preview
    bool m_bDirect = false;          // no print dialog
    QRect m_rectDraw;                // printable area of the page, device units

    void SetMinPage(int n) { m_nMinPage = n; m_nFromPage = std::max(m_nFromPage, n); }
    void SetMaxPage(int n) { m_nMaxPage = n; m_nToPage = std::min(m_nToPage, n); }
};

// A window that shows a document. Commands reach the view first, then its document.
class View : public QWidget, public CommandTarget {
    Q_OBJECT
public:
    explicit View(QWidget* parent = nullptr);
    ~View() override;

    Document* GetDocument() const { return m_pDocument; }
    ChildFrame* GetParentFrame() const;

    virtual void OnInitialUpdate();  // once, before the frame is first shown
    virtual void OnUpdate(View* pSender, LPARAM lHint, Object* pHint);  // default: repaint
    virtual void OnActivateView(bool activate, View* pActivateView, View* pDeactiveView) {}
    virtual void OnDraw(QPainter& painter) {}
    virtual void OnPrepareDC(QPainter& painter, PrintInfo* pInfo) {}

    // The print flow: OnPreparePrinting, OnBeginPrinting, per page OnPrepareDC and OnPrint,
    // OnEndPrinting. Returns false when the view refused or the device could not be opened.
    bool DoPrint(QPrinter& printer, PrintInfo& info);
    virtual bool OnPreparePrinting(PrintInfo& info) { return true; }
    virtual void OnBeginPrinting(QPainter& painter, PrintInfo& info) {}
    virtual void OnPrint(QPainter& painter, PrintInfo& info) { OnDraw(painter); }
    virtual void OnEndPrinting(QPainter& painter, PrintInfo& info) {}
    // The preview window closed. The preview runs the flow from OnBeginPrinting to
    // OnEndPrinting once per rendering of its pages, after one OnPreparePrinting; what that
    // set up for the whole preview ends here.
    virtual void OnEndPrintPreview() {}

    bool OnCmdMsg(unsigned id, CmdCode code, CmdUI* pUI) override;

    // The print preview window over the print flow; false when the view refused to print.
    bool PrintPreview();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

    void OnFilePrint();         // print dialog, then the print flow
    // Command 57609; a view that must set its frame up around the preview overrides it.
    virtual void OnFilePrintPreview() { PrintPreview(); }

private:
    friend class Document;
    Document* m_pDocument = nullptr;  // set while attached
};

}  // namespace platform::framework
