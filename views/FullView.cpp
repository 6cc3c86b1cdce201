// The full-image view: loading the record's file in its mode, the reactions to update hints,
// drawing on screen and printer, the display adjustments and rotation (zoom, tools and
// commands are in FullViewTools.cpp).

#include "FullView.h"

#include "FullFrame.h"

#include "app/KesApp.h"
#include "app/MainFrm.h"
#include "document/KesDoc.h"
#include "document/RangeHint.h"
#include "media/DIB.h"
#include "media/ImageError.h"
#include "media/MciHelpers.h"
#include "media/MediaBar.h"
#include "media/MediaFile.h"

#include "platform/framework/CommandTarget.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/WaitCursor.h"
#include "platform/media/Player.h"
#include "platform/imaging/ErrorStack.h"
#include "platform/imaging/Imaging.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMetaObject>
#include <QPainter>
#include <QPrinter>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>
#include <cstring>

using platform::framework::ChildFrame;
using platform::framework::CmdUI;
using platform::framework::PrintInfo;
using platform::framework::View;

// When set, this function replaces the measured main window area, and the opening zoom of an image
// is worked out from the size it returns.
std::function<QSize()> CFullView::s_mainClientSize;

namespace {

const QColor kMiniatureBackground(0x7F, 0x7F, 0x7F);

// Compares the stored bytes rather than calendar values, so a difference in any byte counts as a
// changed record and leads to a reload.
bool SameStamp(const CDateTimeValue& a, const CDateTimeValue& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Tries the override, the MDI area, the primary screen and at last a fixed size, so that
// LoadImageMode has an area to work with even when there is no main window.
QSize MainClientSize()
{
    if (CFullView::s_mainClientSize)
        return CFullView::s_mainClientSize();
    if (CMainFrame* main = theApp.GetMainFrame())
        return main->MdiArea()->viewport()->size();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize(1024, 768);
}

}  // namespace

CFullView::CFullView()
{
    // Qt no longer clears the window before a paint event, so OnDraw has to fill the background
    // around the picture itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    m_pMediaBar = new CMediaBar;
    if (!m_pMediaBar->Create(this, FULL_MEDIA_BAR_ID)) {
        // Without a bar the pointer stays null and the code below tests it; movies and sounds then
        // end in MediaOpenFailed even if their file opens.
        delete m_pMediaBar;
        m_pMediaBar = nullptr;
    } else {
        m_pMediaBar->setCursor(Qt::ArrowCursor);
        m_pMediaBar->hide();
    }
    RegisterCommands();
    UpdateCursor();
    theApp.m_fullViews.push_back(this);
}

CFullView::~CFullView()
{
    theApp.m_fullViews.remove(this);
    CloseMedia();
}

CKesDoc* CFullView::GetDocument() const
{
    return dynamic_cast<CKesDoc*>(View::GetDocument());
}

CFullFrame* CFullView::GetFullFrame() const
{
    return dynamic_cast<CFullFrame*>(GetParentFrame());
}

// The active child counts as well as the view's own frame, so this is true while a different
// window is maximised. Callers then leave the frame's size alone.
bool CFullView::IsMdiMaximized() const
{
    if (const ChildFrame* own = GetParentFrame(); own && own->isMaximized())
        return true;
    CMainFrame* main = theApp.GetMainFrame();
    const ChildFrame* active = main ? main->MDIGetActive() : nullptr;
    return active && active->isMaximized();
}

// Counterpart of the hiding in OnInitialUpdate. A load can call it twice, so it shows the frame
// only when hidden and asks for a repaint either way.
void CFullView::ShowFrame()
{
    ChildFrame* frame = GetParentFrame();
    if (!frame)
        return;
    if (!frame->isVisible())
        frame->show();
    frame->update();
}

// ---- creation, caption and hints ------------------------------------------------------------------

void CFullView::OnInitialUpdate()
{
    CKesDoc* doc = GetDocument();
    if (!doc)
        return;
    m_nRecord = doc->m_nWindowRecord;
    // Hidden until the file is loaded and the frame fitted to it.
    if (ChildFrame* frame = GetParentFrame(); frame && !IsMdiMaximized()) {
        frame->hide();
        frame->resize(1, 1);
    }
    BuildCaption();
    m_rcSelection = QRect();
    CKesSet& set = doc->m_mainSet;
    // The empty date stays when the record is not found or the table has no modification time
    // column; CheckRecordStamp falls back to the same value when that column is missing.
    m_recordStamp = CDateTimeValue::EmptyDate();
    if (set.IsOpen() && set.MoveToID(m_nRecord)) {
        const int column = set.FindSystemColumn(SYSFIELD_RECMODTIME);
        if (column >= 0)
            m_recordStamp = set.GetFieldDate(column);
    }
    // The first load takes the same path as a later change: a range holding just this record makes
    // OnUpdate call LoadCurrentRecord.
    CRangeHint hint(HINT_RECORD_CHANGED, m_nRecord, m_nRecord);
    OnUpdate(nullptr, 0, &hint);
}

// Starts from the document title and replaces it when the record and a label column are usable.
// With full paths on, volume PHOTOS and location a/b.jpg give "[PHOTOS] a/b.jpg ", followed by the
// label field unless that field is the file name.
void CFullView::BuildCaption()
{
    CKesDoc* doc = GetDocument();
    if (!doc)
        return;
    m_strCaption = doc->GetTitle();
    CKesSet& set = doc->m_mainSet;
    const int captionField = set.m_nThumbLabelColumn;
    if (m_nRecord <= 0 || captionField < 0 || !set.IsOpen())
        return;
    m_strCaption.clear();
    if (theApp.m_bFullPathName) {
        QString location, volume;
        if (set.ReadPath(m_nRecord, location, volume)) {
            m_strCaption = QLatin1Char('[') + volume + QStringLiteral("] ");
            if (!location.isEmpty())
                m_strCaption += location + QLatin1Char(' ');
        }
    }
    const bool isFileName = captionField == set.FindSystemColumn(SYSFIELD_FILENAME);
    if (!(theApp.m_bFullPathName && isFileName) && set.MoveToID(m_nRecord))
        m_strCaption += set.GetFieldText(captionField);
}

// Reports a change once: the new stamp is stored before true is returned, so a second call gives
// false. False also comes back when the record cannot be reached, so a caller that must know
// whether it still exists has to test that separately.
bool CFullView::CheckRecordStamp()
{
    CKesDoc* doc = GetDocument();
    if (!doc || !doc->m_mainSet.IsOpen() || !doc->m_mainSet.MoveToID(m_nRecord))
        return false;
    const int column = doc->m_mainSet.FindSystemColumn(SYSFIELD_RECMODTIME);
    const CDateTimeValue stamp = column >= 0 ? doc->m_mainSet.GetFieldDate(column) : CDateTimeValue::EmptyDate();
    if (SameStamp(stamp, m_recordStamp))
        return false;
    m_recordStamp = stamp;
    return true;
}

void CFullView::OnUpdate(View*, platform::framework::LPARAM, platform::framework::Object* pHint)
{
    const auto* hint = dynamic_cast<const CRangeHint*>(pHint);
    CKesDoc* doc = GetDocument();
    if (!hint || !doc)
        return;
    // Handled ahead of the range check, so it works whatever range the hint carries. The loaded
    // image is kept and only painted again.
    if (hint->kind == HINT_DROP_BITMAPS) {
        update();
        return;
    }
    // The close is queued because this view is still handling the hint; closing at once could tear
    // down the frame and view underneath the running call.
    const auto closeFrame = [this] {
        if (ChildFrame* frame = GetParentFrame())
            QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
    };
    // Another user's change comes for all records (-1, -1).
    if (hint->kind == HINT_DATABASE_CHANGED) {
        // This has to come before the range check, which would drop -1. A vanished record closes
        // the window, and an unchanged stamp avoids reloading the picture for an edit made to some
        // other record.
        if (!doc->m_mainSet.IsOpen() || !doc->m_mainSet.MoveToID(m_nRecord))
            closeFrame();
        else if (CheckRecordStamp())
            LoadCurrentRecord();
        return;
    }
    if (hint->first < 0 || hint->last < 0 || hint->first > hint->last)
        return;
    switch (hint->kind) {
    case HINT_RECORD_CHANGED:
    case HINT_RECORD_THUMB_CHANGED:
        if (hint->first == m_nRecord)
            LoadCurrentRecord();
        break;
    case HINT_SHOW_RECORD:
        if (hint->last != m_nRecord) {
            m_nRecord = hint->last;
            if (hint->first == m_nRecord) {
                BuildCaption();
                // Called for its side effect: it stores the new record's stamp, so the next
                // database notice is compared with this record and not the previous one.
                CheckRecordStamp();
                LoadCurrentRecord();
                if (ChildFrame* frame = GetParentFrame())
                    frame->OnUpdateFrameTitle();
            }
        }
        break;
    case HINT_RECORD_DELETED:
        if (hint->first == m_nRecord)
            closeFrame();
        break;
    default:
        break;
    }
}

void CFullView::OnActivateView(bool activate, View*, View*)
{
    CKesDoc* doc = GetDocument();
    CMainFrame* main = theApp.GetMainFrame();
    if (!doc || theApp.IsBusy())
        return;
    if (!activate) {
        if (main)
            main->SetProgress(-1, -1, false, QString());
        return;
    }
    if (!doc->m_mainSet.IsOpen())
        return;
    // Positions count from zero and a negative one means the record is not in the set. The
    // progress display counts from one, so position 0 of 12 is passed as 1 and 12.
    const int position = doc->m_mainSet.FindID(m_nRecord);
    if (position < 0)
        return;
    doc->m_selection.SetCurrent(position);
    if (main)
        main->SetProgress(position + 1, doc->m_mainSet.GetCount(), false, QString());
}

// ---- loading --------------------------------------------------------------------------------------

void CFullView::CloseMedia()
{
    // Needs the mode flags and the path of the file that was opened, so it must run before
    // LoadCurrentRecord clears them.
    if ((m_bMovieMode || m_bSoundMode) && m_bMediaOpen)
        MciStopClose(m_strPath);
    m_bMediaOpen = false;
}

// Brings the view back to an empty state, then picks movie, sound or image mode from the resolved
// path. A failure is not reported to the caller: it leaves m_bFailed set, and perhaps a message,
// for OnDraw to show. The zoom is not reset, since LoadImageMode hands the last one to
// OpeningZoom.
void CFullView::LoadCurrentRecord()
{
    platform::framework::WaitCursor wait;
    m_pImage.reset();
    m_nDisplayRotation = 0;
    CloseMedia();
    m_bMovieMode = m_bSoundMode = false;
    if (m_pMediaBar) {
        m_pMediaBar->CloseMedia();
        m_pMediaBar->hide();
    }
    m_strPath.clear();
    m_strVolume.clear();
    m_strMessage.clear();
    m_bFailed = false;
    m_rcSelection = QRect();
    m_miniature = QPixmap();
    // Whatever happens below, the window comes out shown.
    struct ShowAtEnd {
        CFullView* view;
        ~ShowAtEnd() { view->ShowFrame(); }
    } showAtEnd{this};
    try {
        CKesDoc* doc = GetDocument();
        if (!doc || !doc->m_mainSet.IsOpen() || !doc->m_mainSet.ReadPath(m_nRecord, m_strPath, m_strVolume) ||
            m_strPath.isEmpty()) {
            m_bFailed = true;
            m_strMessage = LoadKesString(IDS_NO_RECORD_LOCATION);
            // No picture supplies a size here, so a fixed area leaves room for the message.
            SetScrollSizes(QSize(400, 300));
            if (!IsMdiMaximized())
                ResizeParentToFit();
            update();
            return;
        }
        theApp.ResolveVolumePath(m_strPath, m_strVolume, doc);
        const bool movie = IsVideoFile(m_strPath);
        const bool sound = !movie && IsSoundFile(m_strPath);
        // The format is probed only for image files and only when the setting asks for it. The
        // options command comes before LoadImageMode, so it has been carried out by the time the
        // picture is read.
        if (!movie && !sound && theApp.m_bPCDAskAlways && QFileInfo(m_strPath).isFile()) {
            platform::imaging::FileInformation info;
            if (platform::imaging::FileInfo(m_strPath, info) == 0 && info.format == IMG_FORMAT_PHOTOCD)
                if (CMainFrame* main = theApp.GetMainFrame())
                    platform::framework::ExecuteCommand(*main, ID_PCD_OPTIONS);
            // Drops any errors the probe left behind, so they are not mistaken for errors of the
            // load that follows.
            platform::imaging::ClearErrors();
        }
        if (movie)
            LoadMovieMode();
        else if (sound)
            LoadSoundMode();
        else
            LoadImageMode();
    } catch (...) {
        // An exception may come from any stage of the load. Dropping the image makes OnDraw take
        // its failure branch, with the general text if no message was set.
        m_pImage.reset();
        m_bFailed = true;
    }
    if (!m_bMovieMode)
        update();
}

void CFullView::LoadImageMode()
{
    if (m_pMediaBar)
        m_pMediaBar->hide();
    m_bMovieMode = m_bSoundMode = false;
    CKesDoc* doc = GetDocument();
    int w = 0, h = 0, bits = 0;
    // Only a regular file is read: a pipe or a device would block the window.
    const bool isFile = QFileInfo(m_strPath).isFile();
    // A failed or empty size becomes 200 x 200, so the zoom and the frame are still computed from
    // positive numbers. The method returns once the frame is shown, before any attempt to read
    // pixels.
    if (!isFile || !doc->m_mainSet.GetImageSize(m_nRecord, w, h, bits, doc, 0) || w <= 0 || h <= 0) {
        m_bFailed = true;
        w = h = 200;
    }
    m_zoom = fullview::OpeningZoom(w, h, MainClientSize(), m_zoom);
    const QSize zoomed = fullview::ClampedSize(fullview::ZoomedSize(w, h, m_zoom));
    if (!IsMdiMaximized()) {
        // The frame is fitted to one row more than the picture, and the scroll range is then set
        // one column narrower. A 640 x 480 picture is fitted as 640 x 481 and scrolled as 639 x
        // 480, which leaves a pixel to spare each way and calls for no scroll bars.
        SetScrollSizes(QSize(zoomed.width(), zoomed.height() + 1));
        ResizeParentToFit();
    }
    SetScrollSizes(QSize(std::max(0, zoomed.width() - 1), zoomed.height()));
    if (ChildFrame* frame = GetParentFrame())
        frame->OnUpdateFrameTitle();
    // Shown before the pixels are read, so the window already stands at its final size while a
    // large file loads.
    ShowFrame();
    if (m_bFailed)
        return;
    m_pImage = doc->m_mainSet.LoadRecordImage(m_nRecord, doc, 0);
    if (!m_pImage || m_pImage->IsEmpty()) {
        m_pImage.reset();
        m_bFailed = true;
        return;
    }
    // The angle the image arrives with is the base to which the display rotation is added, so a
    // display rotation of 0 means "as loaded".
    m_nLoadedRotation = m_pImage->m_rotation;
    // The next draw queues UpdateScrollSizes, which replaces the provisional range set above.
    m_bUpdateScroll = true;
}

void CFullView::LoadMovieMode()
{
    m_bMovieMode = true;
    m_bFailed = false;
    QRect source;
    // The file test comes first, so a missing file or a device never reaches the player and gets
    // the not-found error instead.
    const int rc = QFileInfo(m_strPath).isFile() ? MciOpenWindow(m_strPath, this, source) : platform::media::kErrFileNotFound;
    const int barHeight = CMediaBar::GetBarHeight();
    if (rc == 0 && m_pMediaBar) {
        // Set only when both the file and the bar are ready; from here on CloseMedia is
        // responsible for closing the device.
        m_bMediaOpen = true;
        m_pMediaBar->show();
        SetScrollSizes(QSize(source.width(), source.height() + barHeight));
        if (!IsMdiMaximized())
            ResizeParentToFit();
        m_zoom = {1, 1};
        m_pMediaBar->SetMedia(m_strPath, false);
        m_pMediaBar->LayoutMovie(source.width(), source.height() + barHeight);
        // One extra row keeps the content inside the client area: a 320 x 240 movie with a bar 28
        // high fills 320 x 268, and the frame is sized for 320 x 269.
        if (ChildFrame* frame = GetParentFrame(); frame && !IsMdiMaximized())
            frame->resize(FrameSizeFor(QSize(source.width(), source.height() + barHeight + 1)));
        return;
    }
    // A movie without a picture size is open all the same.
    MediaOpenFailed(rc);
}

void CFullView::LoadSoundMode()
{
    m_bSoundMode = true;
    const int rc = QFileInfo(m_strPath).isFile() ? MciOpen(m_strPath) : platform::media::kErrFileNotFound;
    const int barHeight = CMediaBar::GetBarHeight();
    if (rc == 0 && m_pMediaBar) {
        m_bMediaOpen = true;
        m_pMediaBar->show();
        // A sound has no picture, so the bar's height alone sets the height and the width is
        // fixed.
        SetScrollSizes(QSize(300, barHeight));
        if (!IsMdiMaximized())
            ResizeParentToFit();
        m_zoom = {1, 1};
        m_pMediaBar->SetMedia(m_strPath, true);
        m_pMediaBar->LayoutMovie(0, 0);
        return;
    }
    MediaOpenFailed(rc);
}

void CFullView::MediaOpenFailed(int rc)
{
    // Closes the file although m_bMediaOpen is still false: it may have opened with only the bar
    // missing, and CloseMedia would then skip it.
    MciStopClose(m_strPath);
    if (m_pMediaBar)
        m_pMediaBar->hide();
    // Besides choosing the message branch in OnDraw, this stops resizeEvent from laying out a bar
    // that is hidden.
    m_bFailed = true;
    SetScrollSizes(QSize(400, 300));
    if (!IsMdiMaximized())
        ResizeParentToFit();
    MciErrorText(m_strMessage, rc, MciDeviceName(m_strPath));
}

void CFullView::resizeEvent(QResizeEvent* event)
{
    ScrollView::resizeEvent(event);
    // For a sound the scroll range follows the client area, so there is nothing to scroll and the
    // layout call below receives the window's own size.
    if (m_bSoundMode)
        SetScrollSizes(GetClientRect().size());
    if (m_pMediaBar && (m_bMovieMode || m_bSoundMode) && !m_bFailed)
        m_pMediaBar->LayoutMovie(GetTotalSize().width(), GetTotalSize().height());
}

// ---- geometry -------------------------------------------------------------------------------------

QSize CFullView::ImageSize() const
{
    if (!m_pImage)
        return QSize();
    // The pixels are turned for the display rotation when next drawn; the size is known before.
    QSize s(m_pImage->GetWidth(), m_pImage->GetHeight());
    // Counts the turn still to be made. An image loaded at 90 with a display rotation of 90 has
    // pixels still at 90, so 90 + 90 - 90 leaves 90 pending, and 600 x 400 is reported as 400 x
    // 600.
    const int pending = NormaliseAngle(m_nLoadedRotation + m_nDisplayRotation - m_pImage->m_rotation);
    if (pending == 90 || pending == 270)
        s.transpose();
    return s;
}

fullview::Size64 CFullView::ZoomedImageSize() const
{
    const QSize s = ImageSize();
    fullview::Zoom zoom = m_zoom;
    // The factor is 1 on screen and is raised only while OnPrint runs. It multiplies the numerator
    // alone: zoom 1:2 with factor 6 becomes 6:2, three times the pixel size.
    zoom.num *= m_nPrintFactor;
    return fullview::ZoomedSize(s.width(), s.height(), zoom);
}

QPoint CFullView::ImageOrigin() const
{
    return fullview::ImageOrigin(GetClientRect(), ZoomedImageSize(), m_zoom);
}

bool CFullView::ZoomedLargerThanClient() const
{
    const fullview::Size64 z = ZoomedImageSize();
    const QRect client = GetClientRect();
    return z.w > client.width() || z.h > client.height();
}

void CFullView::UpdateScrollSizes()
{
    // Movies and sounds set their own ranges when they load and resize, and this must not
    // overwrite them.
    if (!IsImageMode())
        return;
    if (!m_pImage) {
        SetScrollSizes(QSize(100, 100));
        return;
    }
    SetScrollSizes(fullview::ClampedSize(ZoomedImageSize()));
}

// Turning waits until the pixels are needed, by OnDraw or MakeMiniature; SetDisplayRotation only
// notes the angle. True means the pixels now stand at the wanted angle.
bool CFullView::TurnForDisplay()
{
    if (!m_pImage)
        return false;
    const int target = NormaliseAngle(m_nLoadedRotation + m_nDisplayRotation);
    if (m_pImage->m_rotation == target)
        return true;
    if (m_pImage->Rotate(target))
        return true;
    // A turn that failed leaves the pixels as they were; the angle follows them.
    return false;
}

// ---- drawing --------------------------------------------------------------------------------------

void CFullView::OnDraw(QPainter& painter)
{
    const bool printing = painter.device() && painter.device()->devType() == QInternal::Printer;
    // Drawing uses scrolled coordinates: with the view scrolled down 200, a client area 300 high
    // covers rows 200 to 499.
    const QRect client = GetClientRect().translated(GetScrollPosition());
    const QColor background = theApp.m_crBackground;
    if (m_bMovieMode && !m_bFailed) {
        if (m_pMediaBar)
            m_pMediaBar->PaintMovie(painter);
        return;
    }
    if (!m_pImage || !IsImageMode()) {
        // A page without a picture stays blank; the background and the error text are for the
        // screen only.
        if (printing)
            return;
        painter.fillRect(GetClipBox().isEmpty() ? client : GetClipBox(), background);
        if (m_bFailed) {
            const QPixmap& missing = theApp.GetSharedBitmap(IDB_MISSING_PICTURE);
            if (!missing.isNull())
                painter.drawPixmap(client.left() + (client.width() - missing.width()) / 2,
                                   client.top() + (client.height() - missing.height()) / 2, missing);
            const QString text = m_strMessage.isEmpty() ? LoadKesString(IDS_CANNOT_SHOW_FILE) : m_strMessage;
            painter.setPen(Qt::red);
            painter.setBackgroundMode(Qt::TransparentMode);
            painter.drawText(client, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
        }
        return;
    }
    // A minimised frame shows its miniature as an icon, so painting the full picture would be
    // wasted work.
    if (const ChildFrame* frame = GetParentFrame(); !printing && frame && frame->isMinimized())
        return;
    // Must come before the size is taken. The result is ignored because a failed turn still leaves
    // a picture to draw, and the size below is read from the pixels as they really stand, not from
    // ImageSize.
    TurnForDisplay();
    fullview::Zoom zoom = m_zoom;
    QRect clip;
    if (printing) {
        zoom.num *= m_nPrintFactor;
        // OnPrint has set the drawing area to the whole page, which also serves as the clip.
        clip = m_rcDrawingArea;
    } else {
        m_rcDrawingArea = GetClientRect();
        clip = GetClipBox().isEmpty() ? client : GetClipBox();
    }
    const fullview::Size64 zoomed = fullview::ZoomedSize(m_pImage->GetWidth(), m_pImage->GetHeight(), zoom);
    const QPoint origin = fullview::ImageOrigin(m_rcDrawingArea, zoomed, zoom);
    const fullview::DrawRects rects = fullview::DrawRectsFor(clip, origin, zoomed, zoom);
    if (!rects.destination.isEmpty())
        m_pImage->Draw(painter, rects.destination, &rects.source, m_nDisplayRotation);
    if (!printing) {
        // The rest of what is painted: the background around the image.
        QRegion rest(clip);
        rest -= QRegion(rects.destination);
        if (!rects.destination.isEmpty()) {
            const QRect whole(origin, fullview::ClampedSize(zoomed));
            rest -= QRegion(whole.intersected(clip));
        }
        // When the clip misses the image altogether, nothing has been taken out of the region and
        // all of it is filled.
        for (const QRect& r : rest)
            painter.fillRect(r, background);
        DrawSelectionOutline(painter);
    }
    if (m_bUpdateScroll) {
        m_bUpdateScroll = false;
        // Changing the scroll range in the middle of a paint could move or resize the view being
        // painted, so it waits for the event loop. The flag is cleared first, so one request
        // queues one update.
        QMetaObject::invokeMethod(this, [this] { UpdateScrollSizes(); }, Qt::QueuedConnection);
    }
}

// The result is cached until a load, an adjustment or a rotation clears it. When there is no
// image, or it cannot be turned, the missing-picture bitmap is used.
QPixmap CFullView::MakeMiniature()
{
    if (!m_miniature.isNull())
        return m_miniature;
    QImage picture;
    if (m_pImage && TurnForDisplay())
        picture = m_pImage->CreateScaledBitmap(std::max(1, m_pImage->GetWidth()), std::max(1, m_pImage->GetHeight()));
    if (picture.isNull())
        picture = theApp.GetSharedBitmap(IDB_MISSING_PICTURE).toImage();
    // Shrunk by 3/4 at a time until both sides are at most 40.
    std::int64_t w = picture.width(), h = picture.height();
    // A 100 x 60 picture passes through 75 x 45, 56 x 33 and 42 x 24 and stops at 31 x 18. Both
    // sides shrink together, so a very thin picture can reach 0 on its short side; the scaling
    // below raises that to 1.
    while (w > 40 || h > 40) {
        w = w * 3 / 4;
        h = h * 3 / 4;
    }
    QPixmap whole(40, 40);
    whole.fill(kMiniatureBackground);
    if (!picture.isNull()) {
        picture = picture.scaled(int(std::max<std::int64_t>(1, w)), int(std::max<std::int64_t>(1, h)), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
        QPainter p(&whole);
        p.drawImage((40 - picture.width()) / 2, (40 - picture.height()) / 2, picture);
    }
    // Two pixels are cut from each edge, leaving 36 x 36, so a picture that fills the full 40
    // loses its rim.
    m_miniature = whole.copy(2, 2, 36, 36);
    return m_miniature;
}

// ---- printing -------------------------------------------------------------------------------------

bool CFullView::OnPreparePrinting(PrintInfo& info)
{
    info.SetMaxPage(1);
    return true;
}

void CFullView::OnPrint(QPainter& painter, PrintInfo& info)
{
    QPaintDevice* device = painter.device();
    // The page is measured in device pixels, falling back on the print rectangle when the painter
    // has no device.
    m_rcDrawingArea = QRect(0, 0, device ? device->width() : info.m_rectDraw.width(), device ? device->height() : info.m_rectDraw.height());
    m_nPrintFactor = fullview::PrinterZoomFactor(device ? device->logicalDpiX() : 96, logicalDpiX());
    OnDraw(painter);
    // Both values are put back because screen code shares them: a factor left raised would enlarge
    // the sizes that ZoomedImageSize gives for scrolling and placing the image.
    m_nPrintFactor = 1;
    m_rcDrawingArea = GetClientRect();
}

void CFullView::OnEndPrinting(QPainter&, PrintInfo& info)
{
    m_nPrintFactor = 1;
    if (!info.m_bPreview)
        OnEndPrintPreview();
}

void CFullView::OnEndPrintPreview()
{
    CKesApp::RemaximizeAfterPreview(this, m_bRestoreMaximized);
}

// ---- adjustments and rotation ---------------------------------------------------------------------

void CFullView::Adjust(unsigned command)
{
    if (!m_pImage)
        return;
    DIB& image = *m_pImage;
    switch (command) {
    case 27909: fullview::StepBrightness(image.m_brightness, true); break;
    case 27910: fullview::StepBrightness(image.m_brightness, false); break;
    case 27911: fullview::StepContrast(image.m_contrast, true); break;
    case 27912: fullview::StepContrast(image.m_contrast, false); break;
    case 27913: fullview::StepGamma(image.m_gamma, true); break;
    case 27914: fullview::StepGamma(image.m_gamma, false); break;
    // An unknown command leaves before the miniature is dropped, so it costs neither a rebuild nor
    // a repaint.
    default: return;
    }
    // The cached miniature was made with the old values. The adjustments live in the loaded image
    // and are discarded with it on the next load.
    m_miniature = QPixmap();
    update();
}

// The angle is the total to show relative to the loaded image, not a step added to the current
// one. The selection is dropped because it was marked on the picture in its old position.
void CFullView::SetDisplayRotation(int degrees)
{
    m_nDisplayRotation = degrees;
    m_rcSelection = QRect();
    m_miniature = QPixmap();
    m_bUpdateScroll = true;
    // Works before the pixels are turned because ImageSize allows for the pending turn; the flag
    // set above repeats the update after the next draw.
    UpdateScrollSizes();
    update();
}
