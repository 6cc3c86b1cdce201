/*
 * Places and paints a small child window that shows one picture, centred on a filled background.
 * Painting asks GetImage for the picture and, when there is none, LoadImage for the number of a
 * placeholder bitmap. The record variant looks its picture up in the document by record number and
 * hands double clicks on to another widget.
 */
#include "RecordThumbWnd.h"

#include "app/KesApp.h"
#include "document/KesDoc.h"
#include "document/ThumbCache.h"
#include "media/DIB.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

bool CThumbWnd::Create(QWidget* parent, bool resizeParent, bool inset)
{
    if (!parent)
        return false;
    setParent(parent);
    const int a = theApp.m_nThumbSize + 8;
    if (resizeParent) {
        parent->resize(a, a);
        // With a thumb size of 100 the parent becomes 108 by 108 and this window 104 by 104.
        setGeometry(QRect(QPoint(0, 0), parent->size()).adjusted(2, 2, -2, -2));
    } else if (inset) {
        setGeometry(QRect(QPoint(0, 0), parent->size()).adjusted(2, 2, -2, -2));
    } else {
        setGeometry((parent->width() - a) / 2, (parent->height() - a) / 2, a, a);
    }
    show();
    return true;
}

void CThumbWnd::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    dc.fillRect(rect(), theApp.m_bDarkBackground ? theApp.m_crFrame : palette().color(QPalette::Button));
    QImage bitmap;
    // The DIB is needed even when the QImage is the one drawn, because the size comes from it.
    if (DIB* image = GetImage(&bitmap)) {
        int w = 0, h = 0;
        ThumbDisplaySize(image->GetWidth(), image->GetHeight(), theApp.m_nThumbSize, theApp.m_bDontScaleThumbUp, &w, &h);
        const QRect target((width() - w) / 2, (height() - h) / 2, w, h);
        if (!bitmap.isNull())
            dc.drawImage(target, bitmap);
        else
            image->Draw(dc, target, nullptr, 0);
        return;
    }
    const int placeholder = LoadImage();
    if (placeholder == 0)
        return;
    const QPixmap& picture = theApp.GetSharedBitmap(placeholder == 1 ? IDB_THUMB_NONE : IDB_THUMB_UNAVAILABLE);
    if (!picture.isNull())
        dc.drawPixmap((width() - picture.width()) / 2, (height() - picture.height()) / 2, picture);
}

DIB* CRecordThumbWnd::GetImage(QImage* bitmap)
{
    if (!m_pDoc || m_nRecordID < 1)
        return nullptr;
    return m_pDoc->GetThumbnail(m_nRecordID, true, bitmap);
}

int CRecordThumbWnd::LoadImage()
{
    // A missing record and a missing thumbnail both give 2, so this class never asks for the
    // bitmap of 1.
    return GetImage(nullptr) ? 0 : 2;
}

void CRecordThumbWnd::CenterInParent()
{
    const QWidget* parent = parentWidget();
    if (!parent)
        return;
    const int side = std::min({theApp.m_nThumbSize, parent->width(), parent->height()});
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
    // Event positions are relative to the receiver, so the local point is worked out again for the
    // target.
    QMouseEvent passed(QEvent::MouseButtonDblClick, local, global, event->button(), event->buttons(), event->modifiers());
    QCoreApplication::sendEvent(m_pTarget, &passed);
}
