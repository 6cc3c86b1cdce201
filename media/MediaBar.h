#pragma once

#include <QColor>
#include <QIcon>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

class QPainter;
class QTimer;

namespace platform::media {
class Player;
}

// The transport bar under a movie or sound: level icon, play/stop, track, step back and step
// forward, left to right. It drives the file opened through the media helpers under the same
// path (MciOpenWindow or MciOpen) and shows its position.
//
// Invariants: m_nPosition is within 0..m_nLength; without a file position, length and playing
// are 0; m_nTrackLeft <= m_nTrackRight once painted; m_bNotifyPending is set only for
// back-and-forth files while their play waits for its completion notice.
class CMediaBar : public QWidget {
public:
    static constexpr int kTimerInterval = 500;   // status refresh while playing, ms
    enum Part { PART_NONE = 0, PART_LEVEL = 1, PART_PLAY = 2, PART_TRACK = 3, PART_BACK = 4, PART_FORWARD = 5 };

    CMediaBar();
    ~CMediaBar() override;

    static int GetBarHeight();                 // 3/2 of a horizontal scroll bar's height
    bool Create(QWidget* parent, int id);
    void SetMedia(const QString& path, bool soundOnly);
    void CloseMedia();
    void UpdateStatus();
    void DoAction(int part);
    void LayoutMovie(int minWidth, int minHeight);
    void PaintMovie(QPainter& dc);
    void Rewind();

    // The part under a point of the client area, PART_NONE outside all.
    int PartAt(const QPoint& point) const;
    QRect PartRect(int part) const;
    // The track position of a client x, by the track range set while painting.
    long SeekPosition(int x) const;

    int m_nLevel = 100;              // 0..100, picks the level icon
    long m_nPosition = 0;            // the file's position
    long m_nLength = 0;              // the file's length
    bool m_bPlaying = false;         // the file plays
    QColor m_crFace, m_crShadow, m_crHighlight, m_crText;   // button colours
    QIcon m_icons[8];                // play, step forward, step back, stop, four levels
    bool m_bPressed = false;         // between a left press and its release
    QPoint m_ptPress;                // where the last press was
    int m_nTrackLeft = 0;            // the range of the track thumb's centre
    int m_nTrackRight = 0;
    QString m_strFile;               // the media file; empty when none
    bool m_bSoundOnly = false;       // no picture area
    bool m_bBackAndForth = false;    // plays forwards and backwards in turn
    bool m_bNotifyPending = false;   // a back-and-forth play waits for its end notice
    QPointer<QWidget> m_pParent;     // the window that holds the movie picture

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    platform::media::Player* Device() const;
    void OnTimer();
    void OnNotify();
    void Press(const QPoint& point);
    void DrawButton(QPainter& dc, const QRect& rect, bool pressed, const QIcon* icon) const;
    void LoadIcons();

    QTimer* m_pTimer = nullptr;
};
