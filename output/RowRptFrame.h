#pragma once

#include "platform/framework/ChildFrame.h"

#include <QRect>

class CRowRptView;
class QToolBar;

// The row report window: its page tool bar (previous and next page) above the report view,
// the caption with the collection's title, a minimum size, and the placement remembered for
// the collection ("ReportViewPos", applied at the first activation).
class CRowRptFrame : public platform::framework::ChildFrame {
    Q_OBJECT
public:
    static constexpr const char* PLACEMENT_ENTRY = "ReportViewPos";
    static constexpr int kMinWidth = 400, kMinHeight = 300;

    CRowRptFrame();

    // The tool bar and the client area that holds it above the view; false when the tool bar
    // cannot be made. Once.
    bool OnCreate();
    void ActivateFrame() override;
    void OnDestroy() override;
    void OnUpdateFrameTitle() override;

    CRowRptView* GetReportView() const;
    QToolBar* GetToolBar() const { return m_pToolBar; }

    bool m_bFirstActivation = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceChildren();
    QToolBar* m_pToolBar = nullptr;
    QWidget* m_pClient = nullptr;
    QRect m_normalRect;
};

inline constexpr unsigned IDS_REPORT_CAPTION = 30400;
inline constexpr unsigned ROW_REPORT_TEMPLATE_ID = 31;  // the document template of the window
