/*
 * Runs a full-screen show of a document's records inside a nested event loop. A timer tick, key or
 * tool bar button goes through Step, which asks StepSlide for a position and has ShowSlide load
 * it. ShowSlide treats the file as movie, sound or image and leaves the outcome in members that
 * paintEvent draws from and StartTimer reads to pick the interval; hence the commands stop the
 * timer, step, then start it again. m_bShowing guards against re-entry while a slide opens. The
 * show ends through EndModalLoop, after which Run cleans up.
 */
#include "SlideShowFrame.h"

#include "FullView.h"
#include "SlideShowRules.h"

#include "app/KesApp.h"
#include "app/MainFrm.h"
#include "app/ToolBarArt.h"
#include "document/KesDoc.h"
#include "media/DIB.h"
#include "media/ImageError.h"
#include "media/MciHelpers.h"
#include "media/MediaFile.h"

#include "platform/framework/FormatMessage.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/WaitCursor.h"
#include "platform/imaging/ErrorStack.h"
#include "platform/imaging/Imaging.h"
#include "platform/media/Player.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScreen>
#include <QToolBar>

#include <cstdlib>
#include <new>

namespace {
const QString kSettings = QStringLiteral("Settings");
constexpr int kRecordFirst = 59648, kRecordLast = 59649, kRecordNext = 59650, kRecordPrev = 59651;
}  // namespace

CSlideShowFrame::CSlideShowFrame(CKesDoc* doc, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_pDoc(doc)
{
    // paintEvent fills the whole window itself, so Qt need not erase the background first, which
    // could flicker between slides.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setCursor(Qt::BlankCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CSlideShowFrame::OnTimer);
    // Closing the document ends the show before the document goes.
    if (doc)
        connect(doc, &QObject::destroyed, this, [this] { EndModalLoop(0); });
}

CSlideShowFrame::~CSlideShowFrame()
{
    StopTimer();
    CloseSlide();
    HoldScreenSaver(false);
}

int CSlideShowFrame::Run()
{
    if (!m_pDoc || m_pDoc->m_mainSet.GetCount() <= 0) {
        platform::framework::MessageBoxId(IDS_SLIDESHOW_NO_RECORDS);
        return 0;
    }
    setWindowTitle(LoadKesString(IDS_SLIDESHOW_TITLE));
    QScreen* screen = QGuiApplication::primaryScreen();
    setGeometry(screen ? screen->geometry() : QRect(0, 0, 1024, 768));
    CreateToolBar();
    showFullScreen();
    HoldScreenSaver(true);
    StartTimer();
    if (m_timer.isActive() || m_bPaused) {
        // Stopped while the first slide loads; started again so that its kind (a movie, a
        // failure) sets the interval.
        StopTimer();
        // From -1 the forward step tries position 0 first.
        m_nPosition = -1;
        Advance(false);
        StartTimer();
    }
    // While the show runs, the main window closing ends it first.
    QPointer<CMainFrame> main = theApp.GetMainFrame();
    if (main)
        main->installEventFilter(this);
    activateWindow();
    m_loop.exec();
    StopTimer();
    hide();
    SaveToolBarState();
    HoldScreenSaver(false);
    if (main) {
        main->removeEventFilter(this);
        main->activateWindow();
    }
    return m_nLoopResult;
}

// Only asks the loop to stop: Run goes on to its cleanup once the current handler has returned. In
// this class 1 comes from the user's own ending or from running past the last slide, 0 from the
// main window or the document closing.
void CSlideShowFrame::EndModalLoop(int result)
{
    m_nLoopResult = result;
    m_loop.exit(result);
}

// ---- timer and steps -------------------------------------------------------------------

void CSlideShowFrame::StartTimer()
{
    if (m_bPaused)
        return;
    // The upper limit also keeps the milliseconds well inside an int: 3600 seconds become
    // 3,600,000.
    const int delay = std::clamp(theApp.GetProfileInt(kSettings, QStringLiteral("SlideShowDelay"), 4), 0, 3600);
    // A sound does not count as a movie here: it gets the configured delay, and the next slide
    // cuts it off.
    m_timer.start(SlideInterval(delay, m_bMovie && m_bMediaOpen, m_bFailed));
}

void CSlideShowFrame::StopTimer()
{
    m_timer.stop();
}

void CSlideShowFrame::OnTimer()
{
    // A tick can arrive while ShowSlide waits for a player; the slide is not yet ready to be
    // judged or replaced.
    if (m_bShowing)
        return;
    bool advance = true;
    if (m_bMovie && m_bMediaOpen && !m_bFailed) {
        // For a movie each tick is only a poll: while it plays, the timer runs on and no step is
        // made; once it has stopped, or its player is gone, the show moves on.
        platform::media::Player* player = MciDevice(m_strPath);
        advance = !player || player->Mode() != platform::media::PlayMode::Playing;
    }
    if (advance) {
        // Stopped during the step so that loading does not eat into the new slide's time, and
        // started afterwards because the interval depends on the new slide's kind.
        StopTimer();
        Advance(theApp.GetProfileInt(kSettings, QStringLiteral("SlideShowLoop"), 1) == 0);
        if (m_loop.isRunning() || !isHidden())
            StartTimer();
    }
    activateWindow();
}

void CSlideShowFrame::Step(bool back, bool stopAtEnd)
{
    // Opening a movie waits for the player: a step asked for meanwhile is dropped.
    if (!m_pDoc || m_bShowing)
        return;
    const CDocSelection& selection = m_pDoc->m_selection;
    // With nothing selected the test stays empty, which StepSlide takes as every position being
    // shown. The selection is read anew at each step, so a change to it counts from the next step
    // on.
    const bool any = selection.Count() > 0;
    const SlideStep step = StepSlide(m_nPosition, m_pDoc->m_mainSet.GetCount(), back, stopAtEnd,
                                     any ? std::function<bool(int)>([&](int p) { return selection.IsSelected(p); })
                                         : std::function<bool(int)>());
    if (step == SlideStep::Shown) {
        ShowSlide();
    } else if (step == SlideStep::AtEnd) {
        StopTimer();
        // After the loop is told to exit, OnTimer still finds the window visible and calls
        // StartTimer; being paused turns that call into nothing.
        m_bPaused = true;
        EndModalLoop(1);
    }
}

void CSlideShowFrame::Advance(bool stopAtEnd) { Step(false, stopAtEnd); }
void CSlideShowFrame::Previous() { Step(true, false); }

void CSlideShowFrame::OnFirst()
{
    StopTimer();
    m_nPosition = -1;
    Advance(false);
    StartTimer();
}

void CSlideShowFrame::OnLast()
{
    StopTimer();
    // One past the end, so that the step back lands on the last record: with 5 records, 5 gives 4.
    // With a selection the step goes on back to the last selected one.
    m_nPosition = m_pDoc ? m_pDoc->m_mainSet.GetCount() : 0;
    Previous();
    StartTimer();
}

void CSlideShowFrame::OnNext()
{
    StopTimer();
    // Wraps from the last slide to the first whatever the SlideShowLoop setting, which only
    // OnTimer reads.
    Advance(false);
    StartTimer();
}

void CSlideShowFrame::OnPrev()
{
    StopTimer();
    Previous();
    StartTimer();
}

// Pausing stops only the timer: a movie or sound plays on, and the step commands still work, since
// their StartTimer returns at once. Resuming gives the slide a fresh full interval.
void CSlideShowFrame::OnPause()
{
    m_bPaused = !m_bPaused;
    if (m_bPaused)
        StopTimer();
    else
        StartTimer();
    UpdatePauseButton();
}

void CSlideShowFrame::OnEnd()
{
    EndModalLoop(1);
}

// ---- slides ----------------------------------------------------------------------------

void CSlideShowFrame::CloseSlide()
{
    m_pImage.reset();
    m_bThumbnailShown = false;
    // Media is closed by its path, so this must run before m_strPath changes. The flags are
    // cleared afterwards, so a second call closes nothing twice.
    if ((m_bMovie || m_bSound) && m_bMediaOpen)
        MciStopClose(m_strPath);
    m_bMediaOpen = false;
    m_bMovie = m_bSound = false;
    m_movieRect = QRect();
}

void CSlideShowFrame::ShowSlide()
{
    platform::framework::WaitCursor wait;
    // Opening a movie may let events through; the flag keeps a tick or a step from starting a
    // second slide inside this one, and it is reset on every way out.
    const QScopedValueRollback showing(m_bShowing, true);
    CloseSlide();
    // Failure is assumed until a loader succeeds, so an early return there leaves a failed slide.
    m_bFailed = true;
    m_strMessage.clear();
    m_strPath.clear();
    if (m_pDoc && m_nPosition >= 0 && m_nPosition < m_pDoc->m_mainSet.GetCount()) {
        const std::int32_t id = m_pDoc->m_mainSet.GetIDAt(m_nPosition);
        m_nRotation = m_pDoc->m_mainSet.GetRotation(id);
        QString volume;
        if (m_pDoc->m_mainSet.ReadPath(id, m_strPath, volume) && !m_strPath.isEmpty())
            theApp.ResolveVolumePath(m_strPath, volume, m_pDoc);
        if (IsVideoFile(m_strPath))
            ShowMovieSlide();
        else if (IsSoundFile(m_strPath))
            ShowSoundSlide();
        else
            ShowImageSlide(id);
    }
    update();
}

void CSlideShowFrame::ShowImageSlide(std::int32_t id)
{
    std::unique_ptr<DIB> image;
    try {
        image = std::make_unique<DIB>();
    } catch (const std::bad_alloc&) {
        m_strMessage = LoadKesString(IDS_SLIDESHOW_NO_MEMORY);
        return;
    }
    // Only a regular file is read: a pipe or a device would block the show.
    const bool isFile = QFileInfo(m_strPath).isFile();
    // A JPEG larger than the screen is decoded only as large as it is shown (fitting, at
    // any turn): the picture on the screen is the same, and it comes much sooner.
    QSize decode;
    // With fitting off the image is drawn at its own size, so a reduced decode would show it too
    // small; it is then loaded in full.
    if (isFile && theApp.GetProfileInt(kSettings, QStringLiteral("SlideShowSmall"), 1) != 0) {
        platform::imaging::FileInformation info;
        // The header's height can be negative, for rows stored top down, hence the abs.
        if (platform::imaging::FileInfo(m_strPath, info) == 0 && info.format == IMG_FORMAT_JPEG)
            decode = SlideDecodeSize(size(), QSize(info.header.biWidth, std::abs(info.header.biHeight)));
        platform::imaging::ClearErrors();
    }
    // The wanted size is set just for this Load and put back to 0 by 0 whether or not the load
    // worked, so that later loads do not inherit it.
    if (!decode.isEmpty())
        platform::imaging::SetWantedLoadSize(decode.width(), decode.height());
    const bool loaded = isFile && image->Load(m_strPath, m_nRotation);
    if (!decode.isEmpty())
        platform::imaging::SetWantedLoadSize(0, 0);
    if (loaded && image->GetWidth() > 0 && image->GetHeight() > 0 && image->Rotate(m_nRotation)) {
        m_pImage = std::move(image);
        m_bFailed = false;
        return;
    }
    // This text lasts only when the thumbnail steps in, and is then read through Message();
    // without a thumbnail the last line replaces it.
    m_strMessage = !g_imageErrorText.isEmpty()
                       ? g_imageErrorText
                       : platform::framework::FormatString(IDS_SLIDESHOW_CANNOT_LOAD, m_strPath);
    // The stored thumbnail in its place: a copy, since the cache may replace its entry while
    // the slide shows.
    if (DIB* thumb = m_pDoc->GetThumbnail(id, true)) {
        auto copy = std::make_unique<DIB>();
        if (copy->CopyFrom(thumb)) {
            m_pImage = std::move(copy);
            m_bThumbnailShown = true;
            m_bFailed = false;
            return;
        }
    }
    m_strMessage = LoadKesString(IDS_SLIDESHOW_NO_PICTURE);
}

void CSlideShowFrame::ShowMovieSlide()
{
    m_bMovie = true;
    QRect source;
    int rc = QFileInfo(m_strPath).isFile() ? MciOpenWindow(m_strPath, this, source) : platform::media::kErrFileNotFound;
    platform::media::Player* player = rc == 0 ? MciDevice(m_strPath) : nullptr;
    if (rc == 0 && player) {
        // Set before the destination and play calls, so that FinishMediaSlide closes the device if
        // either fails.
        m_bMediaOpen = true;
        const QSize size = source.size();
        // The movie keeps its own size, centred: 640 by 480 in a 1920 by 1080 window starts at
        // (640, 300). A larger one gets negative offsets and loses its edges evenly.
        m_movieRect = QRect((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
        rc = player->SetDestination(m_movieRect);
        if (rc == 0)
            rc = player->Play(true, false, this);
    }
    FinishMediaSlide(rc);
}

void CSlideShowFrame::ShowSoundSlide()
{
    m_bSound = true;
    int rc = QFileInfo(m_strPath).isFile() ? MciOpen(m_strPath) : platform::media::kErrFileNotFound;
    platform::media::Player* player = rc == 0 ? MciDevice(m_strPath) : nullptr;
    if (rc == 0 && player) {
        m_bMediaOpen = true;
        rc = player->Play(true, false, this);
    }
    FinishMediaSlide(rc);
}

void CSlideShowFrame::FinishMediaSlide(int rc)
{
    // m_bMovie or m_bSound stays set after a failure, but with m_bMediaOpen false paintEvent
    // passes over the movie branch and draws the message.
    if (rc != 0) {
        MciErrorText(m_strMessage, rc, MciDeviceName(m_strPath));
        if (m_bMediaOpen)
            MciStopClose(m_strPath);
        m_bMediaOpen = false;
        return;
    }
    m_bFailed = false;
}

// ---- painting and input ----------------------------------------------------------------

bool CSlideShowFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The main window closing ends the show first; the close itself goes on.
    if (event->type() == QEvent::Close && watched == theApp.GetMainFrame())
        EndModalLoop(0);
    return QWidget::eventFilter(watched, event);
}

// An open movie paints its current frame, a failed slide its message, and an image or thumbnail is
// scaled and centred. A playing sound has neither image nor failure, so the screen stays black.
void CSlideShowFrame::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    dc.fillRect(rect(), Qt::black);
    if (m_bMovie && m_bMediaOpen) {
        if (platform::media::Player* player = MciDevice(m_strPath))
            player->PaintFrame(dc, m_movieRect);
        return;
    }
    if (!m_pImage) {
        if (m_bFailed) {
            const QPixmap& missing = theApp.GetSharedBitmap(IDB_MISSING_PICTURE);
            if (!missing.isNull())
                dc.drawPixmap((width() - missing.width()) / 2, (height() - missing.height()) / 2, missing);
            dc.setPen(Qt::red);
            dc.drawText(QRect(0, 0, width(), height()), Qt::AlignHCenter | Qt::AlignTop, m_strMessage);
        }
        return;
    }
    const QSize image(m_pImage->GetWidth(), m_pImage->GetHeight());
    const bool fit = theApp.GetProfileInt(kSettings, QStringLiteral("SlideShowSmall"), 1) != 0;
    const int maxScale = std::clamp(theApp.GetProfileInt(kSettings, QStringLiteral("SlideShowMax"), 4), 1, 5);
    // A 200 by 100 image in a 1920 by 1080 window could grow 9.6 times; the default limit of 4
    // makes it 800 by 400, placed at (560, 340).
    const double scale = SlideScale(size(), image, fit, m_bThumbnailShown, maxScale);
    const QRect target = SlideImageRect(size(), image, scale);
    m_pImage->Draw(dc, target, nullptr, 0);
    if (m_bThumbnailShown) {
        dc.setPen(Qt::red);
        dc.drawText(QRect(0, 0, width(), height()), Qt::AlignHCenter | Qt::AlignTop,
                    LoadKesString(IDS_SLIDESHOW_THUMBNAIL));
    }
}

void CSlideShowFrame::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_pToolBar)
            m_pToolBar->setVisible(!m_pToolBar->isVisible());
        break;
    case Qt::Key_Pause: OnPause(); break;
    case Qt::Key_PageUp: OnPrev(); break;
    case Qt::Key_PageDown: OnNext(); break;
    case Qt::Key_Home: OnFirst(); break;
    case Qt::Key_End: OnLast(); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void CSlideShowFrame::keyReleaseEvent(QKeyEvent* event)
{
    // Esc and Space end the show when they are let go, so the key does not reach the window
    // underneath.
    if (!event->isAutoRepeat() && (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Space)) {
        event->accept();
        EndModalLoop(1);
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void CSlideShowFrame::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (m_pToolBar) {
        m_pToolBar->move(event->globalPosition().toPoint());
        m_pToolBar->show();
    }
}

// Runs for Run's own hide() and for any other way the window gets hidden, so no media plays on
// behind a hidden show.
void CSlideShowFrame::hideEvent(QHideEvent* event)
{
    StopTimer();
    CloseSlide();
    QWidget::hideEvent(event);
}

void CSlideShowFrame::closeEvent(QCloseEvent* event)
{
    EndModalLoop(1);
    QWidget::closeEvent(event);
}

// ---- tool bar and screen saver ---------------------------------------------------------

void CSlideShowFrame::CreateToolBar()
{
    m_pToolBar = new QToolBar(this);
    m_pToolBar->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    m_pToolBar->setObjectName(QStringLiteral("1308"));
    m_pToolBar->setIconSize(QSize(KES_TOOL_BUTTON_SIZE, KES_TOOL_BUTTON_SIZE));
    m_pToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_pToolBar->setWindowTitle(LoadKesString(IDS_SLIDESHOW_TOOLBAR));
    const struct {
        unsigned id;
        const char* text;
        void (CSlideShowFrame::*handler)();
    } buttons[] = {
        {kRecordFirst, "|<", &CSlideShowFrame::OnFirst}, {kRecordPrev, "<", &CSlideShowFrame::OnPrev},
        {kRecordNext, ">", &CSlideShowFrame::OnNext},    {kRecordLast, ">|", &CSlideShowFrame::OnLast},
        {ID_SLIDESHOW_PAUSE, "||", &CSlideShowFrame::OnPause}, {ID_SLIDESHOW_END, "X", &CSlideShowFrame::OnEnd},
    };
    for (const auto& b : buttons) {
        QAction* action = m_pToolBar->addAction(QIcon(ToolButtonPicture(b.id)), QString::fromLatin1(b.text));
        action->setData(b.id);
        // The tool tip is what follows the string's first line break; a string without one gives
        // an empty tool tip.
        action->setToolTip(LoadKesString(b.id).section(QLatin1Char('\n'), 1));
        // The handler is copied into the lambda, because the buttons array is gone by the time a
        // click comes.
        connect(action, &QAction::triggered, this, [this, h = b.handler] { (this->*h)(); });
        if (b.id == ID_SLIDESHOW_PAUSE)
            m_pPauseAction = action;
    }
    const QString section = QStringLiteral("SlideShow");
    const int x = theApp.GetProfileInt(section, QStringLiteral("X"), 0);
    const int y = theApp.GetProfileInt(section, QStringLiteral("Y"), 0);
    const bool visible = theApp.GetProfileInt(section, QStringLiteral("Visible"), 1) != 0;
    m_pToolBar->move(x, y);
    m_pToolBar->setVisible(visible);
    UpdatePauseButton();
}

void CSlideShowFrame::UpdatePauseButton()
{
    if (m_pPauseAction)
        m_pPauseAction->setIcon(QIcon(SlideShowPausePicture(m_bPaused)));
}

void CSlideShowFrame::SaveToolBarState()
{
    if (!m_pToolBar)
        return;
    const QString section = QStringLiteral("SlideShow");
    theApp.WriteProfileInt(section, QStringLiteral("X"), m_pToolBar->x());
    theApp.WriteProfileInt(section, QStringLiteral("Y"), m_pToolBar->y());
    theApp.WriteProfileInt(section, QStringLiteral("Visible"), m_pToolBar->isVisible() ? 1 : 0);
}

void CSlideShowFrame::HoldScreenSaver(bool hold)
{
    // The flag is true only while a cookie is held, so a repeated call does nothing, and a hold
    // that was never granted is never given back.
    if (hold == m_bScreenSaverHeld)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusInterface saver(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                         QStringLiteral("org.freedesktop.ScreenSaver"), bus);
    if (!saver.isValid())
        return;
    if (hold) {
        const QDBusReply<std::uint32_t> reply =
            saver.call(QStringLiteral("Inhibit"), QStringLiteral("Kestrela"), QStringLiteral("Slide show"));
        if (reply.isValid()) {
            m_nScreenSaverCookie = reply.value();
            m_bScreenSaverHeld = true;
        }
    } else {
        saver.call(QStringLiteral("UnInhibit"), m_nScreenSaverCookie);
        m_bScreenSaverHeld = false;
    }
}
