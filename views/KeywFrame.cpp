/*
 * Gives a keywords window its icon, its smallest size, its first place and its title.
 * PreCreateWindow measures the client area and passes it to CreationRect, which works out the
 * rectangle from the thumbnail size and the cascade position shared by these frames. The title is
 * built anew on each update from the active document and view.
 */
#include "KeywFrame.h"

#include "KeywordsView.h"

#include "app/KesApp.h"
#include "document/KesDoc.h"

#include <QMdiArea>
#include <QStyle>

#include <algorithm>

int CKeywFrame::s_nCascadeX = 16;
int CKeywFrame::s_nCascadeY = 16;

CKeywFrame::CKeywFrame()
{
    const QIcon& icon = theApp.GetSharedIcon(KEYWORDS_TEMPLATE_ID);
    if (!icon.isNull())
        setWindowIcon(icon);
    setMinimumSize(MinTrackSize(theApp.m_nThumbSize));
}

CKeywordsView* CKeywFrame::GetKeywordsView() const
{
    return dynamic_cast<CKeywordsView*>(GetActiveView());
}

QRect CKeywFrame::CreationRect(int thumbSize, QPoint requested, QSize available)
{
    const int s = thumbSize + 4;
    QRect r(requested, QSize((4 * (3 * s + 8)) / 3 + 8, (4 * (2 * s + 8)) / 3 + 16));
    if (requested.x() < 0 || requested.y() < 0)
        r.moveTopLeft(QPoint(s_nCascadeX, s_nCascadeY));
    // The cascade moves on even when a position was requested; it runs through 16, 32, 48, 0 and
    // then 16 again.
    s_nCascadeX = (s_nCascadeX + 16) % 64;
    s_nCascadeY = (s_nCascadeY + 16) % 64;
    const QSize smallest(3 * s + 16, 2 * s + 24);
    // The full size for a thumbnail of 96 is 418 x 293. In an area 400 wide a frame at x = 16
    // would end at 434, so it becomes 316 x 224 at x = 84; the height check then works with the
    // reduced size.
    if (r.x() + r.width() > available.width()) {
        r.setSize(smallest);
        r.moveLeft(std::max(0, available.width() - smallest.width()));
    }
    if (r.y() + r.height() > available.height()) {
        r.setSize(smallest);
        r.moveTop(std::max(0, available.height() - smallest.height()));
    }
    return r;
}

QSize CKeywFrame::MinTrackSize(int thumbSize)
{
    const int b = std::max(thumbSize, 96);
    return QSize(3 * b + 28, 2 * b + b / 4 + 32);
}

void CKeywFrame::PreCreateWindow()
{
    if (m_bPlaced)
        return;
    m_bPlaced = true;
    QSize client(1024, 768);
    if (const QMdiArea* area = mdiArea())
        client = area->viewport()->size();
    // Room for the frame's own borders and a caption, as a frame needs it in the client area.
    const int frameWidth = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const QSize available(client.width() - 2 * frameWidth, client.height() - 2 * caption - 4 * frameWidth);
    setGeometry(CreationRect(theApp.m_nThumbSize, QPoint(-1, -1), available));
}

void CKeywFrame::OnUpdateFrameTitle()
{
    auto* doc = dynamic_cast<CKesDoc*>(GetActiveDocument());
    QString title = QLatin1String(KES_KEYWORDS_TITLE);
    if (doc) {
        const CKeywordsView* view = GetKeywordsView();
        bool sound = false, video = false;
        title += doc->GetCaption(view ? view->GetRecordID() : -1, &sound, &video);
    }
    setWindowTitle(title);
}
