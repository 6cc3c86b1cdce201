#pragma once

#include "platform/framework/MainFrame.h"

class QLabel;
class QProgressBar;

// Window class name under which a second copy finds the running one.
inline constexpr const char* KES_MAIN_WINDOW_CLASS = "KestrelaMainFrameWndClass";

// The program's main window: the multi-document frame with the status bar and its progress
// bar. Closing it saves what the next start needs and records a clean exit.
class CMainFrame : public platform::framework::MainFrame {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    // First show with the show command the program was started with.
    void InitialShowWindow(int cmdShow);

    bool IsProgressShown() const;
    QProgressBar* ProgressBar() const { return m_pProgress; }
    QLabel* StatusText() const { return m_pStatusText; }

protected:
    bool OnClose() override;

private:
    QLabel* m_pStatusText;       // message pane of the status bar
    QProgressBar* m_pProgress;   // shown while a long operation runs
};
