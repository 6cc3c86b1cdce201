#pragma once

#include <QEventLoop>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>

class CKesDoc;
class DIB;
class QToolBar;

// The full-screen slide show of a collection document: the selected records (all records of
// the visible list when none is selected) one after another, images scaled to the screen,
// movies and sounds played, with a small floating tool bar. Run shows it in a loop of its own
// and returns when the show ends.
class CSlideShowFrame : public QWidget {
    Q_OBJECT
public:
    explicit CSlideShowFrame(CKesDoc* doc, QWidget* parent = nullptr);
    ~CSlideShowFrame() override;

    // Shows the show and returns when it ends: 0 when it could not start (no records), else
    // the EndModalLoop result.
    int Run();
    void EndModalLoop(int result);
    void ShowSlide();  // the record at the current position

    // Steps: to the next or previous shown position; `stopAtEnd` ends the show past the last.
    void Advance(bool stopAtEnd);
    void Previous();
    void OnFirst();
    void OnLast();
    void OnNext();
    void OnPrev();
    void OnPause();
    void OnEnd();

    void StartTimer();
    void StopTimer();

    int Position() const { return m_nPosition; }
    bool IsPaused() const { return m_bPaused; }
    bool IsFailed() const { return m_bFailed; }
    bool IsMovie() const { return m_bMovie; }
    bool IsSound() const { return m_bSound; }
    bool IsThumbnailShown() const { return m_bThumbnailShown; }
    bool IsRunning() const { return m_loop.isRunning(); }
    QString Message() const { return m_strMessage; }
    QString Path() const { return m_strPath; }
    int TimerInterval() const { return m_timer.isActive() ? m_timer.interval() : 0; }
    QToolBar* ToolBar() const { return m_pToolBar; }
    DIB* Image() const { return m_pImage.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;  // the main window closing
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnTimer();
    void CloseSlide();
    void ShowImageSlide(std::int32_t id);
    void ShowMovieSlide();
    void ShowSoundSlide();
    // The end of either: a slide that plays, or the failure's text with the device closed.
    void FinishMediaSlide(int rc);
    void Step(bool back, bool stopAtEnd);
    void StepCommand(void (CSlideShowFrame::*step)());
    void CreateToolBar();
    void UpdatePauseButton();
    void SaveToolBarState();
    void HoldScreenSaver(bool hold);

    QPointer<CKesDoc> m_pDoc;
    int m_nPosition = -1;
    std::unique_ptr<DIB> m_pImage;  // the slide's own image, or a copy of the stored thumbnail
    bool m_bFailed = false;
    QTimer m_timer;
    bool m_bPaused = false;
    bool m_bMovie = false;
    bool m_bSound = false;
    bool m_bMediaOpen = false;
    QString m_strPath;
    QRect m_movieRect;
    QString m_strMessage;
    bool m_bThumbnailShown = false;
    QToolBar* m_pToolBar = nullptr;
    QAction* m_pPauseAction = nullptr;
    QEventLoop m_loop;
    int m_nLoopResult = 0;
    int m_nRotation = 0;
    std::uint32_t m_nScreenSaverCookie = 0;
    bool m_bScreenSaverHeld = false;
    bool m_bShowing = false;  // ShowSlide runs (a movie may wait for its player)
};

// String ids of the slide show.
inline constexpr unsigned IDS_SLIDESHOW_NO_RECORDS = 30262;
inline constexpr unsigned IDS_SLIDESHOW_NO_MEMORY = 30390;
inline constexpr unsigned IDS_SLIDESHOW_CANNOT_LOAD = 30391;   // %s: the path
inline constexpr unsigned IDS_SLIDESHOW_TITLE = 30393;
inline constexpr unsigned IDS_SLIDESHOW_TOOLBAR = 30394;
inline constexpr unsigned IDS_SLIDESHOW_NO_PICTURE = 30433;
inline constexpr unsigned IDS_SLIDESHOW_THUMBNAIL = 27840;
inline constexpr unsigned ID_SLIDESHOW_PAUSE = 27856;
inline constexpr unsigned ID_SLIDESHOW_END = 27816;
