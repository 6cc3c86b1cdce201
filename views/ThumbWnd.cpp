/*
 * Paints a record's thumbnail, or a placeholder picture, in a child window and forwards double
 * clicks to another widget. Each paint asks GetImage again, so after a change of record a repaint
 * is enough. LoadImage is consulted only when there is nothing to draw.
 */
#include "ThumbWnd.h"

#include "app/KesApp.h"
#include "document/KesDoc.h"
#include "media/DIB.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

CThumbWnd::CThumbWnd(QWidget* parent) : QWidget(parent)
{
    // Qt no longer erases the background, so paintEvent must fill the whole rectangle or old
    // pixels may remain.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool CThumbWnd::Create(QWidget* parent, bool resizeParent, bool inset)
{
    setParent(parent);
    setObjectName(QString::number(kControlId));
    const int a = theApp.m_nThumbSize + 8;
    // With m_nThumbSize 100, a is 108: the parent becomes 108 square and the window 104, leaving 2
    // pixels around a full-size thumbnail.
    if (resizeParent) {
        parent->resize(a, a);
        m_rectCreate = QRect(2, 2, a - 4, a - 4);
    } else if (inset) {
        m_rectCreate = parent->rect().adjusted(2, 2, -2, -2);
    } else {
        m_rectCreate = QRect((parent->width() - a) / 2, (parent->height() - a) / 2, a, a);
    }
    setGeometry(m_rectCreate);
    // setParent hides the widget, so it has to be shown again.
    show();
    return true;
}

void CThumbWnd::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    dc.fillRect(rect(), theApp.m_bDarkBackground ? theApp.m_crFrame : palette().color(QPalette::Button));
    if (DIB* image = GetImage(); image && !image->IsEmpty()) {
        int w = 0, h = 0;
        ThumbDisplaySize(image->GetWidth(), image->GetHeight(), theApp.m_nThumbSize, theApp.m_bDontScaleThumbUp, &w, &h);
        image->Draw(dc, QRect((width() - w) / 2, (height() - h) / 2, w, h), nullptr, 0);
        return;
    }
    // An image that exists but is empty also gets here; for a record LoadImage then answers 0 and
    // only the background shows.
    const int which = LoadImage();
    if (which != 1 && which != 2)
        return;
    const QPixmap& picture = theApp.GetSharedBitmap(which == 1 ? IDB_NO_IMAGE : IDB_NO_RECORD);
    if (!picture.isNull())
        dc.drawPixmap((width() - picture.width()) / 2, (height() - picture.height()) / 2, picture);
}

DIB* CRecordThumbWnd::GetImage()
{
    if (!m_pDoc || m_nRecordID < 1)
        return nullptr;
    return m_pDoc->GetThumbnail(m_nRecordID, true);
}

int CRecordThumbWnd::LoadImage()
{
    return GetImage() ? 0 : 2;
}

void CRecordThumbWnd::CenterInParent()
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    const int side = std::min({theApp.m_nThumbSize, parent->width(), parent->height()});
    // m_rectCreate is not updated here.
    setGeometry((parent->width() - side) / 2, (parent->height() - side) / 2, side, side);
}

void CRecordThumbWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_pTarget) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    const QPointF global = event->globalPosition();
    const QPointF local = m_pTarget->mapFromGlobal(global);
    QMouseEvent passed(QEvent::MouseButtonDblClick, local, global, event->button(), event->buttons(), event->modifiers());
    // Delivery finishes before sendEvent returns, so the event can live on the stack.
    QApplication::sendEvent(m_pTarget, &passed);
}
