#pragma once

#include "platform/framework/Dialog.h"

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>

class QPainter;
class QSoundEffect;
class QTimer;

// An owner-drawn area whose background is erased in its own colour: the About window's
// credits, painted by the dialog that owns it.
class CColorButton : public QWidget {
    Q_OBJECT
public:
    explicit CColorButton(QWidget* parent = nullptr);
    void SetColor(const QColor& color);
    QColor Color() const { return m_color; }
    std::function<void(QPainter&, const QRect&)> m_paint;  // draws the content over the background

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

// The welcome window, the splash window and the About window: one dialog in three modes.
// - Welcome (template 1657): the start-up window with the three welcome choices.
// - Splash (template 105, not opened by the command): the start-up window without OK, check
//   box and credits.
// - About (template 105, opened by command 57664, modal): credits scroll on request, with sound.
// As the start-up window it is modeless: OK, Cancel and the welcome choices store the check
// box and hide it; the application destroys it at idle time (or on a key or click in splash
// mode) and carries out the choice.
class CAboutDlg : public platform::framework::Dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD_WELCOME = 1657;
    static constexpr unsigned IDD_ABOUT = 105;
    static constexpr int IDC_CREDITS_AREA = 1385;
    static constexpr int IDC_TITLE = 1386;
    static constexpr int IDC_COPYRIGHT = 1387;
    static constexpr int IDC_THANKS = 1388;
    static constexpr int IDC_NOTICE = 1389;
    static constexpr int IDC_PICTURE = 1390;
    static constexpr int IDC_BUILD = 1391;
    static constexpr int IDC_NOTES = 1392;
    static constexpr int IDC_DONT_SHOW = 1335;
    static constexpr int IDC_CREDITS = 131;
    static constexpr int IDC_SAMPLE = 1684;
    static constexpr int IDC_README = 1685;
    static constexpr int IDC_WEB = 1654;
    static constexpr int kCreditsTimer = 153;   // the credits' scroll timer
    static constexpr int kCreditsStepMs = 100;

    // Welcome choices.
    enum { CHOICE_NONE = 0, CHOICE_SAMPLE = 1, CHOICE_README = 2, CHOICE_WEB = 3 };

    explicit CAboutDlg(bool welcomeMode, QWidget* parent = nullptr);
    ~CAboutDlg() override;

    // Creates the window modeless (the start-up window); false without its template.
    bool CreateModeless(QWidget* parent);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    bool IsWelcomeMode() const { return m_bWelcomeMode != 0; }
    bool IsSplashMode() const { return !m_bWelcomeMode && !m_bModal; }
    bool CreditsRunning() const;
    int CreditsScrollPos() const { return m_nScrollPos; }
    bool SoundPlaying() const;

    CColorButton* m_pCredits = nullptr;  // control 1385
    QPixmap m_bmpPicture;                // bitmap 278
    QPixmap m_bmpInset;                  // bitmap 825, its bottom-right on the picture's
    int m_bModal = 0;                    // opened by the About command
    int m_bWelcomeMode = 0;
    int m_nWelcomeChoice = CHOICE_NONE;
    int m_bDontShowAgain = 0;            // check box 1335
    int m_nScrollPos = 0;                // credits: pixels scrolled
    int m_nTextHeight = 2048;            // credits: the height the text took when last drawn
    int m_nRed = 255, m_nGreen = 255, m_nBlue = 255;  // credits text colour
    QColor m_crCreditsBack;              // credits background

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void OnCredits();
    void OnCreditsTick();
    void PaintCredits(QPainter& p, const QRect& area);
    void StopCredits();
    void Choose(int choice);
    void StoreCheckAndClose(int result);

    QTimer* m_pTimer = nullptr;
    QSoundEffect* m_pSound = nullptr;
};

// "Settings"\"ShowWelcome", default 1.
inline constexpr const char* KES_SHOW_WELCOME = "ShowWelcome";

// Strings of the About window.
inline constexpr unsigned IDS_ABOUT_COPYRIGHT1 = 30446;
inline constexpr unsigned IDS_ABOUT_COPYRIGHT2 = 30447;
inline constexpr unsigned IDS_ABOUT_COPYRIGHT3 = 30448;
inline constexpr unsigned IDS_ABOUT_THANKS = 30449;
inline constexpr unsigned IDS_WELCOME_DONT_SHOW = 30673;
inline constexpr unsigned IDS_ABOUT_BUILD = 31060;
inline constexpr unsigned IDS_ABOUT_NOTICE = 31061;
inline constexpr unsigned IDS_SAMPLE_FAILED = 31062;
inline constexpr unsigned IDS_README_FAILED = 31063;
inline constexpr unsigned IDS_LANGUAGE_MISSING = 31064;
inline constexpr unsigned IDS_ABOUT_CREDITS = 31065;

// The build number shown with "Build %d".
inline constexpr int KES_BUILD_NUMBER = 1;
