#pragma once

#include "platform/framework/MainFrame.h"

#include <QRect>

#include <memory>
#include <vector>

class CKesCoolBar;
class CTwain;
class CProgressStatusBar;

// Window class name under which a second copy finds the running one.
inline constexpr const char* KES_MAIN_WINDOW_CLASS = "KestrelaMainFrameWndClass";

// Commands of the main window.
inline constexpr unsigned ID_TILE_SIDE_BY_SIDE = 27791;
inline constexpr unsigned ID_TILE_FULL_VIEWS = 27792;
inline constexpr unsigned ID_TILE_STACKED = 57651;
inline constexpr unsigned ID_WEB_SITE = 27978;
inline constexpr unsigned ID_VIEW_THUMBS = 27778;  // 27778 to 27782: thumbnail, grid, Info Sheet, keywords, full image
inline constexpr unsigned ID_VIEW_FULL = 27782;

// Strings of the main window.
inline constexpr unsigned IDS_PROGRESS_TOTAL = 30373;       // the counter pane with a total only
inline constexpr unsigned IDS_PROGRESS_OF_TOTAL = 30374;    // the counter pane with current and total
inline constexpr unsigned IDS_WEB_SITE_ADDRESS = 30900;     // the maker's web page
inline constexpr unsigned IDS_WEB_SITE_FAILED = 30901;      // the web page could not be shown
inline constexpr unsigned IDS_COMMAND_FAILED = 61705;       // the framework's "command failed" message

// The program's main window: the multi-document frame with its tool bands and its status bar,
// whose first pane doubles as the progress bar of long operations. Closing it saves what the
// next start needs and records a clean exit.
class CMainFrame : public platform::framework::MainFrame {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    // Creates the bands and the status bar after the menu; false when the bands could not be
    // made (the caller ends start-up).
    bool OnCreate();

    // First show: the stored placement "Settings"\"WindowPos" fitted to the screen, else
    // the screen less 64 pixels on each side; the stored show command unless the program
    // was started otherwise than normal.
    void InitialShowWindow(int cmdShow);
    // The normal rectangle to use for a stored one (left, top, width, height).
    static QRect FitToScreen(const QRect& stored, const QRect& screen, const QSize& minimum);
    static QRect DefaultRect(const QRect& screen);
    // The smallest size the window may take: 4a + 32 by 3a + 84, a = max("ThumbSize", 96).
    static QSize MinimumTrackingSize(int thumbSize);

    // A second copy asks this one to open "LastRun"\"OpenFileRequest".
    void OnOpenRequest();

    // Drives the progress display of a long operation: show at its start and after each step,
    // hide at its end. A negative current or total leaves that number out of the counter pane.
    void SetProgress(long current, long total, bool show, const QString& text = QString());
    bool IsProgressShown() const;
    CProgressStatusBar* StatusBar() const { return m_pStatusBar; }
    CKesCoolBar* CoolBar() const { return m_pCoolBar.get(); }

    void RestoreChild(QWidget* child);

    // The scanner session the Acquire dialog uses; the main window only lets it see every
    // event first.
    CTwain& Twain() const { return *m_pTwain; }
    bool PreTranslateMessage(QObject* receiver, QEvent* event);

    // The pieces of a drop: names ending in ".kes" (at least five characters) are collections,
    // any other name is a file to add.
    static void SplitDroppedFiles(const QStringList& names, QStringList& collections, QStringList& files);
    void OnDropFiles(const QStringList& names);

    // Cell rectangles of the tiling commands inside a client rectangle.
    static std::vector<QRect> TileGrid(int count, const QRect& client);
    static std::vector<QRect> TileSideBySide(int count, const QRect& client);
    static std::vector<QRect> TileStacked(int count, const QRect& client);

    void OnTileFullViews();
    void OnTileSideBySide();
    void OnTileStacked();
    // Command 27978: the maker's web page in the browser; a failure is reported.
    void OnWebSite();
    // The client area in the colour scheme: grey 4 when dark, the scheme background otherwise.
    void UpdateClientBackground();

protected:
    bool OnClose() override;
    QMenu* createPopupMenu() override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void PlaceWindows(const std::vector<QWidget*>& windows, const std::vector<QRect>& cells);
    std::vector<QWidget*> FramesOf(const std::list<QWidget*>& views) const;

    CProgressStatusBar* m_pStatusBar;        // owned by Qt
    std::unique_ptr<CKesCoolBar> m_pCoolBar; // the tool bands (their tool bars are owned by Qt)
    std::unique_ptr<CTwain> m_pTwain;        // the scanner session
};
