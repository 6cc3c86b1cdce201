// The full-image view's zoom, mouse tools, keys, selection, copy and size commands.

#include "FullView.h"

#include "FullFrame.h"

#include "app/KesApp.h"
#include "media/DIB.h"
#include "media/ImageError.h"
#include "media/MediaBar.h"

#include "platform/framework/Beep.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/WaitCursor.h"
#include "platform/imaging/ErrorStack.h"
#include "platform/imaging/Imaging.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

using platform::framework::ChildFrame;
using platform::framework::CmdUI;

// Binds each command to its action and, for most, to an update handler that sets the enabled and
// checked state from the view's current members. The update handlers only read state, so the
// actions that can run without one keep their own guards.
void CFullView::RegisterCommands()
{
    OnCommand(ID_FULL_ZOOM_IN_TOOL, [this] { SetTool(IDC_TOOL_ZOOM_IN); });
    OnUpdateCommand(ID_FULL_ZOOM_IN_TOOL, [this](CmdUI& ui) {
        // 8 is the top numerator of the zoom ladder, so the tool is disabled where a further step
        // in would change nothing; the zoom-out tool does the same with the denominator.
        ui.Enable(m_zoom.num < 8);
        ui.SetCheck(m_nTool == IDC_TOOL_ZOOM_IN);
    });
    OnCommand(ID_FULL_ZOOM_OUT_TOOL, [this] { SetTool(IDC_TOOL_ZOOM_OUT); });
    OnUpdateCommand(ID_FULL_ZOOM_OUT_TOOL, [this](CmdUI& ui) {
        ui.Enable(m_zoom.den < 8);
        ui.SetCheck(m_nTool == IDC_TOOL_ZOOM_OUT);
    });
    OnCommand(ID_FULL_PAN_TOOL, [this] { SetTool(IDC_TOOL_PAN); });
    OnUpdateCommand(ID_FULL_PAN_TOOL, [this](CmdUI& ui) {
        ui.Enable(ZoomedLargerThanClient());
        ui.SetCheck(m_nTool == IDC_TOOL_PAN);
    });
    // Works as a toggle: choosing it again goes back to the tool that was active before. The old
    // tool has to be saved before SetTool overwrites m_nTool, and either way the selection is
    // dropped.
    OnCommand(ID_FULL_SELECT_TOOL, [this] {
        if (m_nTool != IDC_TOOL_SELECT) {
            m_nPrevTool = m_nTool;
            SetTool(IDC_TOOL_SELECT);
        } else {
            SetTool(m_nPrevTool);
        }
        SetSelection(QRect());
    });
    OnUpdateCommand(ID_FULL_SELECT_TOOL, [this](CmdUI& ui) {
        ui.Enable(IsImageShown());
        ui.SetCheck(m_nTool == IDC_TOOL_SELECT);
    });

    OnCommand(ID_FULL_FIT_TO_WINDOW, [this] { FitToWindow(); });
    OnUpdateCommand(ID_FULL_FIT_TO_WINDOW, [this](CmdUI& ui) { ui.Enable(IsImageMode()); });
    // Shared by both commands that resize the frame; a maximised frame has no size of its own to
    // change.
    const auto sizable = [this](CmdUI& ui) {
        const ChildFrame* frame = GetParentFrame();
        ui.Enable(frame && !frame->isMaximized() && IsImageMode());
    };
    // The order matters: the frame is sized to the zoomed image, so the new zoom must be settled
    // first.
    OnCommand(ID_FULL_FIT_AND_SIZE, [this] {
        FitToWindow();
        SizeFrameToImage();
    });
    OnUpdateCommand(ID_FULL_FIT_AND_SIZE, sizable);
    OnCommand(ID_FULL_SIZE_TO_IMAGE, [this] { SizeFrameToImage(); });
    OnUpdateCommand(ID_FULL_SIZE_TO_IMAGE, sizable);

    OnCommand(ID_EDIT_COPY, [this] { CopySelection(); });
    OnUpdateCommand(ID_EDIT_COPY, [this](CmdUI& ui) { ui.Enable(IsImageShown()); });
    // Nothing is pasted into an image window.
    OnUpdateCommand(ID_EDIT_PASTE, [](CmdUI& ui) { ui.Enable(false); });

    // The offset in the id range gives the angle: 27848 - 27846 = 2, times 90 is 180 degrees.
    OnCommandRange(ID_FULL_ROTATE_0, ID_FULL_ROTATE_270, [this](unsigned id) { SetDisplayRotation(int(id - ID_FULL_ROTATE_0) * 90); });
    OnUpdateCommandRange(ID_FULL_ROTATE_0, ID_FULL_ROTATE_270, [this](CmdUI& ui) {
        ui.Enable(IsImageShown());
        ui.SetRadio(m_nDisplayRotation == int(ui.m_nID - ID_FULL_ROTATE_0) * 90);
    });
    OnCommandRange(ID_FULL_BRIGHTNESS_UP, ID_FULL_GAMMA_DOWN, [this](unsigned id) { Adjust(id); });
    OnCommand(ID_FULL_DISPLAY_TOGGLE, [this] {
        if (!m_pImage)
            return;
        int state = 0;
        // The second call is made only when the first returns 0 and leaves a non-zero state.
        // Errors from either call are cleared without being reported, and the view is repainted in
        // any case.
        if (platform::imaging::FullViewToggle(m_pImage->m_image, 0, 0, state) == 0 && state != 0)
            platform::imaging::FullViewToggle(m_pImage->m_image, 0, 1, state);
        platform::imaging::ClearErrors();
        update();
    });

    const auto printable = [this](CmdUI& ui) { ui.Enable(IsImageShown() && !theApp.IsBusy()); };
    OnUpdateCommand(platform::framework::ID_FILE_PRINT, printable);
    OnUpdateCommand(platform::framework::ID_FILE_PRINT_PREVIEW, printable);
}

void CFullView::OnFilePrintPreview()
{
    // The preview may take the maximised state away: the frame is maximised again when the
    // preview ends (the flag is set before the modal preview starts).
    theApp.RunPrintPreview(this, m_bRestoreMaximized);
}

// ---- zoom -----------------------------------------------------------------------------------------

void CFullView::ZoomStep(bool in)
{
    fullview::ZoomStep(m_zoom, in);
    UpdateScrollSizes();
    if (ChildFrame* frame = GetParentFrame())
        frame->OnUpdateFrameTitle();
}

// Zooms one step while keeping the image point under (x, y) in place, as far as scrolling allows.
// From 2/1 to 3/1 with x = 100, scroll 200 and origin 0, the image point is 300 / 2 = 150; it
// moves to 450, so the new scroll position is 350.
void CFullView::ZoomAt(int x, int y, bool in)
{
    // Painting is held back until zoom and scroll position agree, so the steps between are not
    // shown.
    setUpdatesEnabled(false);
    // The image point under (x, y), the centring origin of a small image included.
    const QPoint point = fullview::ClientToImage(QPoint(x, y), ImageOrigin(), GetScrollPosition(), m_zoom);
    ZoomStep(in);
    // The origin is read again because centring depends on the zoomed size, which has just
    // changed. The image point above had to be taken with the old zoom and origin.
    const QPoint origin = ImageOrigin();
    const auto back = [this](int v) { return int(fullview::Zoomed(v, m_zoom)); };
    ScrollToPosition(QPoint(std::max(0, back(point.x()) + origin.x() - x), std::max(0, back(point.y()) + origin.y() - y)));
    UpdateScrollSizes();
    setUpdatesEnabled(true);
    update();
}

// The search starts from the current zoom rather than from 1/1. Does nothing for a movie or sound.
void CFullView::FitToWindow()
{
    if (!IsImageMode())
        return;
    const QSize image = ImageSize();
    m_zoom = fullview::FitZoom(image.width(), image.height(), size(), m_zoom);
    UpdateScrollSizes();
    if (ChildFrame* frame = GetParentFrame())
        frame->OnUpdateFrameTitle();
    update();
}

void CFullView::SizeFrameToImage()
{
    const ChildFrame* frame = GetParentFrame();
    if (!frame || frame->isMaximized())
        return;
    // The scroll sizes are brought up to date first so that the frame is fitted to the image at
    // its current zoom.
    UpdateScrollSizes();
    ResizeParentToFit();
}

// ---- tools and the mouse --------------------------------------------------------------------------

void CFullView::SetTool(unsigned tool)
{
    m_nTool = tool;
    UpdateCursor();
}

void CFullView::UpdateCursor()
{
    unsigned id = m_nTool;
    // Media modes override the tool. While the right button is held, the cursor shows the opposite
    // zoom, matching what RightButtonDown does; panning has no opposite and keeps its cursor.
    if (m_bMovieMode || m_bSoundMode)
        id = IDC_MEDIA;
    else if (m_bRightButton && m_nTool != IDC_TOOL_PAN)
        id = m_nTool == IDC_TOOL_ZOOM_IN ? IDC_TOOL_ZOOM_OUT : IDC_TOOL_ZOOM_IN;
    const QCursor& cursor = theApp.GetSharedCursor(id);
    // A shared cursor without a picture is not used; the view then falls back to the cursor it
    // inherits.
    if (cursor.shape() == Qt::BitmapCursor || !cursor.pixmap().isNull())
        setCursor(cursor);
    else
        unsetCursor();
}

// Both points are client coordinates and are converted with the present origin, scroll position
// and zoom. The result is clipped to the image, so a drag may end outside it.
QRect CFullView::SelectionFrom(const QPoint& anchor, const QPoint& point) const
{
    const QPoint origin = ImageOrigin();
    const QPoint a = fullview::ClientToImage(anchor, origin, GetScrollPosition(), m_zoom);
    const QPoint b = fullview::ClientToImage(point, origin, GetScrollPosition(), m_zoom);
    return fullview::SelectionRect(a, b, ImageSize());
}

void CFullView::SetSelection(const QRect& selection)
{
    // Mouse moves that stay within the same image pixel yield the same rectangle and cause no
    // repaint.
    if (selection == m_rcSelection)
        return;
    m_rcSelection = selection;
    update();
}

void CFullView::DrawSelectionOutline(QPainter& painter)
{
    if (m_rcSelection.isEmpty() || !m_pImage)
        return;
    const QPoint origin = ImageOrigin();
    const auto zoomed = [this](int v) { return int(fullview::Zoomed(v, m_zoom)); };
    // The far edges are zoomed from one past the last pixel, then moved back by one, so that the
    // last image pixel is covered whole. Columns 2 to 4 at 3/1 give 6 to 14; zooming 4 itself
    // would end at 12.
    const QRect outline(QPoint(origin.x() + zoomed(m_rcSelection.left()), origin.y() + zoomed(m_rcSelection.top())),
                        QPoint(origin.x() + zoomed(m_rcSelection.right() + 1) - 1, origin.y() + zoomed(m_rcSelection.bottom() + 1) - 1));
    painter.save();
    // Inverts the pixels beneath, so the outline does not depend on one colour standing out from
    // the image.
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(outline);
    painter.restore();
}

void CFullView::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        LeftButtonDown(point);
    else if (event->button() == Qt::RightButton)
        RightButtonDown(point);
    else
        ScrollView::mousePressEvent(event);
}

void CFullView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers the second press of a quick pair as a double click; treating it as a press lets
    // two fast clicks zoom twice.
    mousePressEvent(event);
}

void CFullView::LeftButtonDown(const QPoint& point)
{
    // The right button may have been released where this view did not receive the event, so the
    // flag is checked against the real button state.
    if (!(QGuiApplication::mouseButtons() & Qt::RightButton))
        m_bRightButton = false;
    if (m_bMovieMode || m_bSoundMode) {
        // In the media modes a click rewinds, provided the media opened, and no drag is started.
        if (m_bMediaOpen && m_pMediaBar)
            m_pMediaBar->Rewind();
        return;
    }
    switch (m_nTool) {
    case IDC_TOOL_ZOOM_IN: ZoomAt(point.x(), point.y(), true); break;
    case IDC_TOOL_ZOOM_OUT: ZoomAt(point.x(), point.y(), false); break;
    // Pan and select only record where the drag starts; the work is done in mouseMoveEvent and
    // LeftButtonUp.
    default: m_ptAnchor = point; break;
    }
    UpdateCursor();
}

void CFullView::RightButtonDown(const QPoint& point)
{
    if (!IsImageMode())
        return;
    // With the select tool a right click cancels: it drops the selection and returns to the
    // previous tool, without zooming or setting m_bRightButton.
    if (m_nTool == IDC_TOOL_SELECT) {
        SetTool(m_nPrevTool);
        SetSelection(QRect());
        return;
    }
    m_bRightButton = true;
    if (m_nTool == IDC_TOOL_ZOOM_IN)
        ZoomAt(point.x(), point.y(), false);
    else if (m_nTool == IDC_TOOL_ZOOM_OUT)
        ZoomAt(point.x(), point.y(), true);
    UpdateCursor();
}

void CFullView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (!(event->buttons() & Qt::RightButton))
        m_bRightButton = false;
    if (m_ptAnchor != QPoint(-1, -1) && IsImageMode()) {
        // An anchor without the left button down means the release was missed, so the drag is
        // ended here as if it had arrived.
        if (!(event->buttons() & Qt::LeftButton)) {
            LeftButtonUp(point);
        } else if (m_nTool == IDC_TOOL_SELECT) {
            SetSelection(SelectionFrom(m_ptAnchor, point));
        } else {
            // Pan: the scroll position moves by the drag, in a direction only where the image is
            // larger than the window.
            const fullview::Size64 z = ZoomedImageSize();
            const QRect client = GetClientRect();
            // Anchor minus point makes the image follow the mouse: a drag from 100 to 70 adds 30
            // to the scroll position.
            const QPoint delta = m_ptAnchor - point;
            const QPoint pos = GetScrollPosition();
            ScrollToPosition(QPoint(z.w > client.width() ? pos.x() + delta.x() : 0, z.h > client.height() ? pos.y() + delta.y() : 0));
            UpdateScrollSizes();
            // The anchor moves along, so the next delta holds only the movement since this event.
            m_ptAnchor = point;
        }
    }
    UpdateCursor();
    ScrollView::mouseMoveEvent(event);
}

void CFullView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        if (!(event->buttons() & Qt::RightButton))
            m_bRightButton = false;
        LeftButtonUp(point);
    } else if (event->button() == Qt::RightButton) {
        m_bRightButton = false;
    }
    UpdateCursor();
}

void CFullView::LeftButtonUp(const QPoint& point)
{
    // The selection is computed before the anchor is cleared, since it needs both ends of the
    // drag. A click without movement on the image selects a single pixel.
    if (m_ptAnchor != QPoint(-1, -1) && m_nTool == IDC_TOOL_SELECT) {
        SetSelection(SelectionFrom(m_ptAnchor, point));
        // The select tool works for one drag.
        SetTool(m_nPrevTool);
    }
    m_ptAnchor = QPoint(-1, -1);
}

// ---- keys -----------------------------------------------------------------------------------------

void CFullView::keyPressEvent(QKeyEvent* event)
{
    // Auto-repeat is left to the base class, so holding a keypad key zooms one step only.
    if (!IsImageMode() || event->isAutoRepeat()) {
        ScrollView::keyPressEvent(event);
        return;
    }
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    if (keypad && (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Minus)) {
        // A key event carries no position, so the zoom is centred on the mouse pointer.
        const QPoint at = mapFromGlobal(QCursor::pos());
        ZoomAt(at.x(), at.y(), event->key() == Qt::Key_Plus);
        return;
    }
    // Only one modifier may borrow the tool at a time. If Ctrl could act while Shift has switched
    // to pan, it would save the temporary tool and bring back the wrong one.
    const bool temporary = m_nShiftTool != 0 || m_nControlTool != 0;
    if (event->key() == Qt::Key_Shift) {
        if (ZoomedLargerThanClient() && !temporary) {
            m_nShiftTool = m_nTool;
            SetTool(IDC_TOOL_PAN);
        }
        return;
    }
    if (event->key() == Qt::Key_Control) {
        if (m_nTool != IDC_TOOL_PAN && !temporary) {
            m_nControlTool = m_nTool;
            // Swaps the two zoom tools; from the select tool, Ctrl gives zoom in.
            SetTool(m_nTool == IDC_TOOL_ZOOM_IN ? IDC_TOOL_ZOOM_OUT : IDC_TOOL_ZOOM_IN);
        }
        return;
    }
    ScrollView::keyPressEvent(event);
}

void CFullView::keyReleaseEvent(QKeyEvent* event)
{
    // Some platforms send releases while a key is held down; acting on them would end the
    // temporary tool too early.
    if (event->isAutoRepeat()) {
        ScrollView::keyReleaseEvent(event);
        return;
    }
    // Restoring does not depend on the image mode, so a borrowed tool is returned even if the view
    // has since switched to a movie or sound.
    if (event->key() == Qt::Key_Shift && m_nShiftTool) {
        SetTool(m_nShiftTool);
        m_nShiftTool = 0;
        return;
    }
    if (event->key() == Qt::Key_Control && m_nControlTool) {
        SetTool(m_nControlTool);
        m_nControlTool = 0;
        return;
    }
    ScrollView::keyReleaseEvent(event);
}

// ---- copy -----------------------------------------------------------------------------------------

bool CFullView::CopySelection()
{
    if (!IsImageShown())
        return false;
    bool ok = false;
    {
        platform::framework::WaitCursor wait;
        // The selection is in pixels of the image as drawn, so the pixels must be turned the same
        // way before the rectangle is applied to them.
        TurnForDisplay();
        // A null rectangle stands for the whole image.
        ok = m_pImage->CopyToClipboard(m_rcSelection.isEmpty() ? nullptr : &m_rcSelection);
    }
    // The inner block has ended by now, so the wait cursor is gone before a message box opens.
    // Without an error text, the beep is the only sign of failure.
    if (!ok) {
        platform::framework::Beep();
        if (!g_imageErrorText.isEmpty())
            platform::framework::MessageBox(this, g_imageErrorText, QString(), platform::framework::MB_OK | platform::framework::MB_ICONEXCLAMATION);
    }
    return ok;
}
