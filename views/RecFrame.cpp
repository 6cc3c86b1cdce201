/*
 * Sizes, places and titles the window around one record's sheet. The thumbnail size fixes the
 * minimum in the constructor and the opening size at the first activation, when the shared cascade
 * position also moves on for the next sheet. Later activations go straight to the base class. When
 * the frame is destroyed, it asks its view to save, unless the document is closing.
 */
#include "RecFrame.h"

#include "RecView.h"

#include "app/KesApp.h"
#include "document/KesDoc.h"

#include "platform/framework/FormatMessage.h"
#include "platform/framework/MainFrame.h"

#include <QMdiArea>
#include <QStyle>

#include <algorithm>

int CRecFrame::s_nCascadeX = 16;
int CRecFrame::s_nCascadeY = 16;

CRecFrame::CRecFrame()
{
    setWindowIcon(theApp.GetSharedIcon(INFOSHEET_TEMPLATE_ID));
    const QSize track = MinimumTrackSize(theApp.m_nThumbSize);
    setMinimumSize(track);
}

QSize CRecFrame::CreationSize(int thumbSize)
{
    // A thumbnail size of 96 gives 418 by 293, with the divisions rounding down: 1232 / 3 is 410,
    // plus 8.
    return QSize((12 * thumbSize + 80) / 3 + 8, (8 * thumbSize + 64) / 3 + 16);
}

QSize CRecFrame::MinimumSize(int thumbSize)
{
    return QSize(3 * thumbSize + 28, 2 * thumbSize + 32);
}

QSize CRecFrame::MinimumTrackSize(int thumbSize)
{
    return MinimumSize(std::max(thumbSize, 96));
}

void CRecFrame::ActivateFrame()
{
    if (m_bFirstActivation) {
        m_bFirstActivation = false;
        const int t = theApp.m_nThumbSize;
        QSize size = CreationSize(t);
        const QSize least = MinimumSize(t);
        int x = s_nCascadeX, y = s_nCascadeY;
        // The offsets run 16, 32, 48, 0 and then 16 again.
        s_nCascadeX = (s_nCascadeX + 16) % 64;
        s_nCascadeY = (s_nCascadeY + 16) % 64;
        if (QMdiArea* area = mdiArea()) {
            const int frameWidth = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
            const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
            const int roomX = area->viewport()->width() - 2 * frameWidth;
            const int roomY = area->viewport()->height() - 2 * caption - 4 * frameWidth;
            // With 400 pixels of room, x at 16 and a width of 418, the sheet shrinks to 316 at
            // thumbnail size 96 and moves to x = 84. The height shrinks too, before the test below
            // looks at it.
            if (x + size.width() > roomX) {
                size = least.expandedTo(minimumSize());
                x = std::max(0, roomX - size.width());
            }
            if (y + size.height() > roomY) {
                size = least.expandedTo(minimumSize());
                y = std::max(0, roomY - size.height());
            }
        }
        setGeometry(x, y, std::max(size.width(), minimumWidth()), std::max(size.height(), minimumHeight()));
    }
    ChildFrame::ActivateFrame();
}

void CRecFrame::OnUpdateFrameTitle()
{
    auto* doc = dynamic_cast<CKesDoc*>(GetActiveDocument());
    if (!doc) {
        setWindowTitle(QLatin1String(kInfoSheetTitle) + platform::framework::FormatString(IDS_INFO_SHEET_NO_DOC, long(m_nRecordID)));
        return;
    }
    setWindowTitle(QLatin1String(kInfoSheetTitle) + [&] { bool sound = false, video = false; return doc->GetCaption(m_nRecordID, &sound, &video); }());
}

void CRecFrame::OnDestroy()
{
    // The last chance to keep what the user typed; a document that is closing has had its
    // windows save already, and its connection may be gone.
    auto* view = dynamic_cast<CRecView*>(GetActiveView());
    auto* doc = view ? view->GetDocument() : nullptr;
    if (doc && !doc->IsClosing())
        view->SaveRecord();
}
