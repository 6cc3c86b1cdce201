#pragma once

#include "app/WindowPlacement.h"

#include "platform/framework/ChildFrame.h"

#include <QRect>
#include <QSize>

class CThumbView;

// The frame of a thumbnail view. It opens where it was last closed for its collection
// ("ThumbViewPos" in the collection's section), and its size always shows whole cells.
//
// Invariants: until the first activation is over the frame neither snaps nor fits; after it,
// every size change of a frame that is neither minimised nor maximised ends on a size whose
// client area is a whole number of cells, at least one in each direction (as far as the frame's
// own size limits allow). m_normalRect is the frame's rectangle when last neither minimised
// nor maximised.
class CThumbFrame : public platform::framework::ChildFrame {
    Q_OBJECT
public:
    static constexpr const char* PLACEMENT_ENTRY = "ThumbViewPos";
    static constexpr unsigned WPF_RESTORETOMAXIMIZED = 2;  // the placement's flag: maximised

    CThumbFrame();

    // First time: the stored placement (pulled into the main window's client area), or a
    // default one, applied before the frame is shown; a maximised placement maximises the
    // frame once it is shown.
    void ActivateFrame() override;
    // The placement is stored under the document's path, when it has one.
    void OnDestroy() override;
    // WM_KES_FIT_FRAME: once the first activation is over, the current size snapped.
    platform::framework::LRESULT OnFitFrame();

    // The caption: string 30396 with the document's title.
    void OnUpdateFrameTitle() override;

    CThumbView* GetThumbView() const;
    // The size of the frame nearest to `requested` whose view client shows whole cells.
    QSize SnappedSize(const QSize& requested) const;
    // The frame size whose client area is the nearest whole number of cells, at least one:
    // extra is what the frame adds around the client area.
    static QSize SnapToCells(const QSize& requested, const QSize& extra, int cellWidth, int cellHeight);
    // A stored placement's points that lie outside a client area of this size replaced: the
    // minimised position by (0, height - 32), the maximised one by (0, 0), the normal
    // rectangle's top-left corner by (0, 0) and its bottom-right corner by (width - 32,
    // height - 32). False when no usable normal rectangle is left.
    static bool PullIntoClient(WindowPlacement& wp, const QSize& client);
    // The rectangle of a frame that has no stored placement: three quarters of the client
    // area, cascaded below the frames already there.
    static QRect DefaultRect(const QSize& client, int framesBefore);
    // The first placement of one of a collection's windows: the placement stored under `entry`
    // for the frame's document, pulled into `client`, else the default one; applied before the
    // frame is shown, and a maximised placement maximises the frame once it is shown.
    static void PlaceAtFirstActivation(platform::framework::ChildFrame* frame, const char* entry, const QSize& client);
    // Stores the frame's placement under `entry` for its document (when it has a path): `normal`
    // as the normal rectangle when not empty, and whether the frame is maximised.
    static void StorePlacement(platform::framework::ChildFrame* frame, const char* entry, const QRect& normal);
    // The client area the frames of a main window live in (the screen outside one).
    static QSize ClientAreaOf(const platform::framework::ChildFrame* frame);

    bool m_bFirstActivation = true;  // set at creation, cleared by the first ActivateFrame
    QRect m_normalRect;              // the frame when last shown normally

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    QSize ClientAreaSize() const;  // the main window's client area (the MDI area's viewport)
    void RememberNormalRect();
    void Snap();

    bool m_bSnapQueued = false;  // a snap waits for the resize to be laid out
};

// Pixels a stored point keeps inside the client area's right and bottom edges.
inline constexpr int KES_FRAME_EDGE_KEEP = 32;
