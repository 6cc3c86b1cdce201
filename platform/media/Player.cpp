/*
 * Plays one file through QMediaPlayer and turns its asynchronous signals into commands that return
 * a result code. Open and Seek can wait in WaitFor, which runs a nested event loop while OnStatus,
 * OnError and OnFrame set the flags and the picture that the wait tests. While stopped, m_position
 * is the position that counts, and OnFrame also uses it to turn away pictures that come too early.
 * The notice target of a play sits in m_playNotify until EndNotify takes it out, so a play reports
 * its end once.
 */
#include "platform/media/Player.h"

#include "platform/framework/Messages.h"
#include "platform/media/VideoProbe.h"

#include <QAudioOutput>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QMediaPlayer>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QVideoSink>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace platform::media {

namespace {

constexpr int kOpenTimeoutMs = 10000;   // longest wait for the back end to take a file
constexpr int kFrameTimeoutMs = 3000;   // longest wait for the picture after a seek

}  // namespace

QString ErrorDescription(int error)
{
    switch (error) {
    case kErrNotOpen: return QStringLiteral("The file is not open for playing.");
    case kErrDeviceOpen: return QStringLiteral("The file is already open for playing.");
    case kErrCannotOpen: return QStringLiteral("The file is not a movie or sound that can be played.");
    case kErrUnsupported: return QStringLiteral("This action does not apply to this file.");
    case kErrFileNotFound: return QStringLiteral("The file cannot be found.");
    case kErrOutOfRange: return QStringLiteral("The picture area is empty.");
    case kErrTimeout: return QStringLiteral("Playback did not answer in time.");
    case kErrPlayback: return QStringLiteral("Playback failed.");
    default: return {};
    }
}

QString ModeName(PlayMode mode)
{
    switch (mode) {
    case PlayMode::Playing: return QStringLiteral("playing");
    case PlayMode::Stopped: return QStringLiteral("stopped");
    default: return QStringLiteral("not ready");
    }
}

void PostNotify(QObject* target, platform::framework::WPARAM flag)
{
    platform::framework::PostMessage(target, MM_MCINOTIFY, flag, 0);
}

// The child window that shows the pictures of a player at its destination rectangle.
class VideoWindow : public QWidget {
public:
    // The reference means this window must not outlive its player, so Close deletes it before the
    // player goes.
    VideoWindow(const Player& player, QWidget* parent) : QWidget(parent), m_player(player)
    {
        // This promises Qt that every pixel gets painted, hence the black fill in paintEvent when
        // there is no picture.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Mouse events pass through to the window underneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (!m_player.PaintFrame(painter, rect()))
            painter.fillRect(rect(), Qt::black);
    }

private:
    const Player& m_player;
};

Player::Player(QObject* parent) : QObject(parent) {}

Player::~Player()
{
    // A play that still runs gets its aborted notice here, and the picture window goes while the
    // player's members still exist.
    Close();
}

int Player::Open(const QString& path, QWidget* window, QObject* notify)
{
    if (IsOpen())
        return kErrDeviceOpen;
    m_lastError.clear();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return kErrFileNotFound;
    VideoFacts facts;
    const bool video = ProbeVideo(path, facts);
    // An empty size is what marks the file as sound only; HasVideo tests it.
    m_native = video ? QSize(facts.width, facts.height) : QSize();
    // Without a stated rate, 40 ms (25 frames a second) is assumed, so Step and Seek never divide
    // by or compare with zero.
    m_frameMs = facts.frameMs > 0 ? facts.frameMs : 40.0;
    // The probe gives -1 for an unknown length; it becomes 0 here.
    m_probedLength = std::max(0LL, facts.durationMs);

    m_player = std::make_unique<QMediaPlayer>();
    m_audio = std::make_unique<QAudioOutput>();   // without one, sound-only files do not play
    m_sink = std::make_unique<QVideoSink>();
    m_player->setAudioOutput(m_audio.get());
    m_player->setVideoSink(m_sink.get());
    // Connected before setSource, so that no status or error of the load is missed.
    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) { OnStatus(s); });
    connect(m_player.get(), &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error e, const QString& text) { OnError(e, text); });
    connect(m_sink.get(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& f) { OnFrame(f); });
    m_loaded = m_failed = m_playing = m_reverse = false;
    m_position = 0;
    m_frame = QVideoFrame();
    // From here IsOpen is true, which Length and SetWindow need; a failed open undoes it through
    // Close.
    m_path = path;
    m_player->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    const bool answered = WaitFor([this] { return m_loaded || m_failed; }, kOpenTimeoutMs);
    if (!answered || m_failed) {
        // Chosen before Close, which resets the flags. Close leaves m_lastError alone, so the back
        // end's text can still be read after a failed open.
        const int error = answered ? kErrCannotOpen : kErrTimeout;
        Close();
        return error;
    }
    // Pausing at the start shows the first picture, as an opened movie does.
    m_player->pause();
    // Set before SetWindow, which places the new picture window by this rectangle.
    m_destination = Source();
    SetWindow(window);
    // A late first picture is no error: the file counts as open even when this wait runs out.
    if (HasVideo())
        WaitFor([this] { return m_frame.isValid(); }, kFrameTimeoutMs);
    PostNotify(notify, MCI_NOTIFY_SUCCESSFUL);
    return kPlayerOk;
}

void Player::Close()
{
    // Does its work before the teardown; with no play pending the target is null.
    EndNotify(MCI_NOTIFY_ABORTED);
    // The parent window may have deleted the child already; the QPointer is then null and the
    // delete does nothing.
    delete m_video.data();
    m_video = nullptr;
    m_window = nullptr;
    if (m_player) {
        // Disconnected first, so that stopping and clearing the source do not call back into
        // OnStatus or OnFrame.
        m_player->disconnect(this);
        m_sink->disconnect(this);
        m_player->stop();
        m_player->setSource(QUrl());
    }
    // The player goes before the sink and the audio output it was given.
    m_player.reset();
    m_sink.reset();
    m_audio.reset();
    m_path.clear();
    m_native = QSize();
    m_destination = QRect();
    m_frame = QVideoFrame();
    m_playing = m_loaded = m_failed = false;
    m_position = 0;
}

int Player::SetWindow(QWidget* window)
{
    if (!IsOpen())
        return kErrNotOpen;
    m_window = window;
    // The picture window is not moved but deleted and built again as a child of the new window. A
    // null window or a sound file leaves none.
    delete m_video.data();
    m_video = nullptr;
    if (window && HasVideo()) {
        m_video = new VideoWindow(*this, window);
        PlaceWindow();
        m_video->show();
    }
    return kPlayerOk;
}

int Player::SetDestination(const QRect& rect)
{
    if (!IsOpen())
        return kErrNotOpen;
    // Checked before anything is stored, so a refused rectangle leaves the old one in force.
    if (rect.width() < 1 || rect.height() < 1)
        return kErrOutOfRange;
    m_destination = rect;
    PlaceWindow();
    return kPlayerOk;
}

void Player::PlaceWindow()
{
    if (m_video)
        m_video->setGeometry(m_destination);
}

int Player::Play(bool fromStart, bool reverse, QObject* notify)
{
    if (!IsOpen())
        return kErrNotOpen;
    if (m_failed)
        return kErrPlayback;
    const long long length = Length();
    // Read before the old play is paused, because Position asks the back end only while m_playing
    // is set.
    long long start = fromStart ? (reverse ? length : 0) : Position();
    // Must come before the new target is stored, or the new play would be told that it was
    // superseded.
    EndNotify(MCI_NOTIFY_SUPERSEDED);
    if (m_playing) {
        m_player->pause();
        m_playing = false;
    }
    m_position = start;
    m_playNotify = notify;
    // Nothing is left to play in that direction: the play is over at once.
    if ((!reverse && start >= length) || (reverse && start <= 0)) {
        EndNotify(MCI_NOTIFY_SUCCESSFUL);
        return kPlayerOk;
    }
    // Starting backwards at the very end steps in by 1 ms: a length of 10000 starts at 9999.
    if (reverse && start >= length)
        start = std::max(0LL, length - 1);
    m_reverse = reverse;
    m_player->setPlaybackRate(reverse ? -1.0 : 1.0);
    if (m_player->playbackState() != QMediaPlayer::PausedState)
        m_player->pause();
    m_player->setPosition(start);
    // Set before play(), since OnFrame drops later pictures and OnStatus ignores the end of the
    // media while it is false.
    m_playing = true;
    m_player->play();
    return kPlayerOk;
}

int Player::Stop()
{
    if (!IsOpen())
        return kErrNotOpen;
    if (m_playing) {
        // Taken from the back end while the play still counts as running; afterwards Position
        // returns this kept value.
        m_position = std::clamp(m_player->position(), 0LL, Length());
        m_player->pause();
        m_playing = false;
    }
    // A play that already ended has given up its target, so it gets no second notice.
    EndNotify(MCI_NOTIFY_ABORTED);
    return kPlayerOk;
}

int Player::Seek(long long positionMs)
{
    if (!IsOpen())
        return kErrNotOpen;
    Stop();
    const long long target = std::clamp(positionMs, 0LL, Length());
    // Stored before setPosition, because OnFrame compares arriving pictures with it.
    m_position = target;
    if (m_reverse) {
        m_player->setPlaybackRate(1.0);
        m_reverse = false;
    }
    // After the end of the media the player is stopped, not paused, and has to be paused again to
    // show a picture.
    if (m_player->playbackState() != QMediaPlayer::PausedState)
        m_player->pause();
    // QVideoFrame gives its start time in microseconds.
    const long long shown = m_frame.isValid() ? m_frame.startTime() / 1000 : -1;
    // Half a frame is the limit: at 40 ms per frame, a picture at 1000 serves a target of 1015,
    // but 1025 needs a real seek.
    if (HasVideo() && shown >= 0 && std::llabs(shown - target) < m_frameMs / 2)
        return kPlayerOk;   // that picture is on show already
    m_player->setPosition(target);
    if (HasVideo()) {
        // The picture of the new place: the frame that covers it.
        WaitFor([this, target] {
            if (!m_frame.isValid())
                return false;
            // With a target of 1000 and 40 ms per frame, starts from 961 to 1001 are accepted. The
            // extra millisecond and the rounding up allow for times cut to whole milliseconds. If
            // none arrives in time, Seek still returns success.
            const long long t = m_frame.startTime() / 1000;
            return t <= target + 1 && target - t < static_cast<long long>(std::ceil(m_frameMs));
        }, kFrameTimeoutMs);
    }
    return kPlayerOk;
}

int Player::Step(int frames)
{
    if (!IsOpen())
        return kErrNotOpen;
    if (!HasVideo())
        return kErrUnsupported;
    Stop();
    // Frames are numbered from 0: 10000 ms at 40 ms gives 250 frames, 0 to 249. From 1000 ms, one
    // step forwards goes from frame 25 to 26 and seeks to 1040. Steps past either end stop at the
    // first or last frame.
    const long long count = std::max(1LL, std::llround(Length() / m_frameMs));
    const long long current = std::llround(Position() / m_frameMs);
    const long long frame = std::clamp(current + frames, 0LL, count - 1);
    return Seek(std::llround(frame * m_frameMs));
}

long long Player::Position() const
{
    if (!IsOpen())
        return 0;
    if (m_playing)
        return std::clamp(m_player->position(), 0LL, Length());
    return m_position;
}

long long Player::Length() const
{
    if (!IsOpen())
        return 0;
    // The back end reports 0 until it knows the duration; the probed length stands in until then.
    const long long d = m_player->duration();
    return d > 0 ? d : m_probedLength;
}

PlayMode Player::Mode() const
{
    if (!IsOpen() || !m_loaded)
        return PlayMode::NotReady;
    return m_playing ? PlayMode::Playing : PlayMode::Stopped;
}

bool Player::PaintFrame(QPainter& painter, const QRect& target) const
{
    const QImage image = CurrentFrame();
    if (image.isNull() || target.isEmpty())
        return false;
    // The picture is stretched to fill the target; its proportions are not kept.
    painter.drawImage(target, image);
    return true;
}

QImage Player::CurrentFrame() const
{
    return m_frame.isValid() ? m_frame.toImage() : QImage();
}

void Player::OnStatus(int status)
{
    switch (status) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
        // Stays set until Close or the next Open, even when later statuses such as buffering
        // arrive.
        m_loaded = true;
        break;
    case QMediaPlayer::InvalidMedia:
        m_failed = true;
        if (m_playing) {
            m_playing = false;
            EndNotify(MCI_NOTIFY_FAILURE);
        }
        break;
    case QMediaPlayer::EndOfMedia:
        // Ignored when no play is running, so a notice cannot be sent for a mere seek to the end.
        if (m_playing) {
            m_playing = false;
            m_position = m_reverse ? 0 : Length();
            EndNotify(MCI_NOTIFY_SUCCESSFUL);
        }
        break;
    default:
        break;
    }
}

void Player::OnError(int error, const QString& text)
{
    if (error == QMediaPlayer::NoError)
        return;
    m_lastError = text;
    // An error before the file is loaded makes Open give up; a later one ends just the running
    // play.
    if (!m_loaded)
        m_failed = true;
    if (m_playing) {
        m_position = std::clamp(m_player->position(), 0LL, Length());
        m_playing = false;
        EndNotify(MCI_NOTIFY_FAILURE);
    }
}

void Player::OnFrame(const QVideoFrame& frame)
{
    if (!frame.isValid())
        return;   // the back end lets go of its pictures: keep the last one on show
    // Pausing lets the back end show the next picture already; while stopped, the picture on
    // show stays the one of the kept position.
    if (!m_playing && m_loaded && frame.startTime() >= 0 && frame.startTime() / 1000 > m_position + 1)
        return;
    m_frame = frame;
    if (m_video)
        m_video->update();
}

void Player::EndNotify(platform::framework::WPARAM flag)
{
    // The QPointer is null if the target was deleted during the play.
    QObject* target = m_playNotify.data();
    m_playNotify = nullptr;
    PostNotify(target, flag);
}

// Tests the condition every 5 ms while events are handled, so the player's signals can make it
// true. Returns at once if it already holds.
bool Player::WaitFor(const std::function<bool()>& ready, int timeoutMs)
{
    if (ready())
        return true;
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (ready() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start(5);
    // The user's input waits: a click must not start another command in the middle of this one.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Asked once more, so a condition met just as the time ran out still counts.
    return ready();
}

}  // namespace platform::media
