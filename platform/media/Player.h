#pragma once

#include "platform/framework/Ids.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVideoFrame>
#include <QWidget>

#include <functional>
#include <memory>

class QAudioOutput;
class QImage;
class QMediaPlayer;
class QPainter;
class QVideoSink;

// Playback of one movie or sound file over Qt Multimedia, shaped like the commands the media
// helpers give: open into a window, source and destination rectangles, play, stop, seek, step,
// status and completion notices. Files are named by path only; nothing is parsed from text.
namespace platform::media {

// The completion notice: a private message (platform::framework::MessageEvent) posted to the
// target named with a command; wParam is one of the MCI_NOTIFY_ flags.
inline constexpr unsigned MM_MCINOTIFY = 0x3B9;
inline constexpr platform::framework::WPARAM MCI_NOTIFY_SUCCESSFUL = 1;  // the command finished
inline constexpr platform::framework::WPARAM MCI_NOTIFY_SUPERSEDED = 2;  // a new play took over
inline constexpr platform::framework::WPARAM MCI_NOTIFY_ABORTED = 4;     // stopped, sought or closed
inline constexpr platform::framework::WPARAM MCI_NOTIFY_FAILURE = 8;     // playback failed

// Error codes of the player's commands; 0 is success.
enum PlayerError : int {
    kPlayerOk = 0,
    kErrNotOpen = 257,         // no file is open
    kErrDeviceOpen = 263,      // the file is open already
    kErrCannotOpen = 266,      // the file cannot be played
    kErrUnsupported = 274,     // the command does not apply to this file (stepping a sound)
    kErrFileNotFound = 275,    // no such file
    kErrOutOfRange = 282,      // a rectangle without area
    kErrTimeout = 290,         // the back end did not answer in time
    kErrPlayback = 291,        // the back end failed while playing
};
// A description of an error code; empty for 0 and unknown codes.
QString ErrorDescription(int error);

enum class PlayMode { NotReady, Stopped, Playing };
QString ModeName(PlayMode mode);   // "not ready", "stopped", "playing"

// Posts a completion notice to `target` (nothing when it is null).
void PostNotify(QObject* target, platform::framework::WPARAM flag);

class VideoWindow;

// One open file.
//
// Invariants: while open, m_path names the file and m_player holds it as its source with an
// audio output and a video sink attached; m_position is the position whenever not playing
// (0..length, milliseconds); the picture window exists exactly while a window was given and
// the file has pictures, and covers m_destination within that window. A play that asked for a
// notice keeps its target in m_playNotify until it ends, is stopped or is superseded.
// Reverse play uses a negative playback rate, which the GStreamer back end of Qt Multimedia
// carries out.
class Player : public QObject {
    Q_OBJECT
public:
    explicit Player(QObject* parent = nullptr);
    ~Player() override;

    // Opens a file and waits until it is ready (or failed). With a window the pictures are shown
    // in a child of it, at the source size from the top-left corner until SetDestination; a
    // null window keeps them hidden (PaintFrame still draws them). A given notify target gets
    // MCI_NOTIFY_SUCCESSFUL once the file is open.
    int Open(const QString& path, QWidget* window, QObject* notify = nullptr);
    void Close();                                  // stops (a pending notice is aborted)
    bool IsOpen() const { return !m_path.isEmpty(); }
    QString Path() const { return m_path; }
    bool HasVideo() const { return m_native.isValid() && !m_native.isEmpty(); }

    int SetWindow(QWidget* window);                // moves the pictures into another window
    QWidget* Window() const { return m_window; }
    QSize NativeSize() const { return m_native; }  // the movie's own size; empty for sounds
    QRect Source() const { return QRect(QPoint(0, 0), m_native); }
    QRect Destination() const { return m_destination; }
    int SetDestination(const QRect& rect);         // where the pictures go in the window

    // Plays from the present position (or the start), forwards or backwards. At the end (or,
    // backwards, at the start) nothing plays and the notice follows at once.
    int Play(bool fromStart = false, bool reverse = false, QObject* notify = nullptr);
    int Stop();                                    // the position stays where it is
    int Seek(long long positionMs);                // waits until the picture there is shown
    int Step(int frames);                          // frames forwards (> 0) or backwards (< 0)

    long long Position() const;                    // milliseconds
    long long Length() const;                      // milliseconds
    PlayMode Mode() const;
    double FrameDuration() const { return m_frameMs; }   // milliseconds per frame

    // Draws the current picture into `target` of a painter; false when there is none yet.
    bool PaintFrame(QPainter& painter, const QRect& target) const;
    QImage CurrentFrame() const;
    QString LastErrorText() const { return m_lastError; }   // the back end's words for a failure

private:
    void OnStatus(int status);
    void OnError(int error, const QString& text);
    void OnFrame(const QVideoFrame& frame);
    void EndNotify(platform::framework::WPARAM flag);
    bool WaitFor(const std::function<bool()>& ready, int timeoutMs);
    void PlaceWindow();

    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_audio;
    std::unique_ptr<QVideoSink> m_sink;
    QPointer<QWidget> m_window;           // the window the pictures go into
    QPointer<VideoWindow> m_video;        // the child that shows them
    QString m_path;                       // the open file; empty when closed
    QSize m_native;                       // the movie's own size
    QRect m_destination;                  // the picture's place in the window
    double m_frameMs = 40.0;              // one frame in milliseconds
    long long m_probedLength = 0;         // the length the file states, until the player knows
    long long m_position = 0;             // the position while not playing
    bool m_playing = false;               // a play is running
    bool m_reverse = false;               // it runs backwards
    bool m_loaded = false;                // the back end has the file ready
    bool m_failed = false;                // the back end refused the file or failed playing
    QVideoFrame m_frame;                  // the last picture
    QPointer<QObject> m_playNotify;       // who hears of the running play's end
    QString m_lastError;
};

}  // namespace platform::media
