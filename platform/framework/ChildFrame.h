#pragma once

#include "CommandTarget.h"

#include <QMdiSubWindow>

namespace platform::framework {

class DocTemplate;
class Document;
class View;

// A document window inside the main window. Commands reach its active view (and through it
// the document) first, then the frame. Closing the last frame of a document closes the
// document.
class ChildFrame : public QMdiSubWindow, public CommandTarget {
    Q_OBJECT
public:
    explicit ChildFrame(QWidget* parent = nullptr);
    ~ChildFrame() override;

    View* GetActiveView() const { return m_pActiveView; }
    void SetActiveView(View* view);
    Document* GetActiveDocument() const;
    DocTemplate* GetDocTemplate() const { return m_pTemplate; }

    virtual void OnUpdateFrameTitle();  // the document's title, ":n" when it has several frames
    virtual void ActivateFrame();       // shows, restores when minimised, brings to the front
    void DestroyFrame();                // OnDestroy, detaches the view and deletes the frame later
    // The frame is about to go, its view and document still attached (placements are saved
    // here).
    virtual void OnDestroy() {}

    bool OnCmdMsg(unsigned id, CmdCode code, CmdUI* pUI) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class DocTemplate;
    View* m_pActiveView = nullptr;        // the view that gets commands first
    DocTemplate* m_pTemplate = nullptr;   // the template that made the frame
    bool m_bDestroying = false;           // DestroyFrame has run
};

}  // namespace platform::framework
