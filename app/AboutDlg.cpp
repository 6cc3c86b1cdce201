/*
 * Runs one dialog as a welcome window, a splash window or a modal About window. The constructor
 * swaps template placeholders for painting widgets and wires the buttons; OnInitDialog then fills
 * in the texts and hides what the mode does not use, so m_bModal has to be set before it runs.
 * Credits are driven by a timer: a tick advances m_nScrollPos and requests a repaint, which comes
 * back to PaintCredits. OK, Cancel and the welcome choices pass through StoreCheckAndClose, which
 * saves the check box and stops timer and sound.
 */
#include "AboutDlg.h"

#include "KesApp.h"

#include "platform/framework/DataExchange.h"
#include "platform/framework/FormatMessage.h"
#include "platform/framework/ResourceManager.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

using namespace platform::framework;

namespace {

// The picture with its inset, whose bottom-right corner meets the picture's.
class AboutPicture : public QWidget {
public:
    AboutPicture(const QPixmap& picture, const QPixmap& inset) : m_picture(picture), m_inset(inset)
    {
        // The 20 extra pixels match the offset paintEvent draws at: a 300x200 picture asks for
        // 320x220. A null picture sets no minimum.
        if (!m_picture.isNull())
            setMinimumSize(m_picture.size() + QSize(20, 20));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QPoint origin(20, 20);
        p.drawPixmap(origin, m_picture);
        if (!m_inset.isNull()) {
            // With a 300x200 picture and a 100x50 inset the corner is (320, 220), so the inset
            // starts at (220, 170).
            const QPoint corner = origin + QPoint(m_picture.width(), m_picture.height());
            p.drawPixmap(corner - QPoint(m_inset.width(), m_inset.height()), m_inset);
        }
    }

private:
    QPixmap m_picture;
    QPixmap m_inset;
};

QColor ButtonFace()
{
    return QColor(0xF0, 0xF0, 0xF0);
}

}  // namespace

// ---- CColorButton -------------------------------------------------------------------------

CColorButton::CColorButton(QWidget* parent) : QWidget(parent), m_color(ButtonFace()) {}

void CColorButton::SetColor(const QColor& color)
{
    m_color = color;
    update();
}

void CColorButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The background goes first because m_paint draws over it; without an m_paint the area stays
    // plain.
    p.fillRect(rect(), m_color);
    if (m_paint)
        m_paint(p, rect());
}

// ---- CAboutDlg ----------------------------------------------------------------------------

CAboutDlg::CAboutDlg(bool welcomeMode, QWidget* parent)
    : Dialog(welcomeMode ? IDD_WELCOME : IDD_ABOUT, parent), m_bWelcomeMode(welcomeMode ? 1 : 0)
{
    // Both pixmaps must be loaded before AboutPicture is built: it keeps its own copies, so a
    // later change of these members would not reach it.
    m_bmpPicture = ResourceManager::ProgramPixmap(QStringLiteral("bitmaps/278.png"));
    m_bmpInset = ResourceManager::ProgramPixmap(QStringLiteral("bitmaps/825.png"));
    Controls().ReplaceControl(IDC_PICTURE, new AboutPicture(m_bmpPicture, m_bmpInset));
    // Without this control in the template m_pCredits stays null, and OnCredits and OnCreditsTick
    // then do nothing.
    if (GetDlgItem(IDC_CREDITS_AREA)) {
        auto* area = new CColorButton;
        area->m_paint = [this](QPainter& p, const QRect& r) { PaintCredits(p, r); };
        m_pCredits = static_cast<CColorButton*>(Controls().ReplaceControl(IDC_CREDITS_AREA, area));
    }
    OnCommand(IDC_CREDITS, [this] { OnCredits(); });
    OnCommand(IDC_SAMPLE, [this] { Choose(CHOICE_SAMPLE); });
    OnCommand(IDC_README, [this] { Choose(CHOICE_README); });
    OnCommand(IDC_WEB, [this] { Choose(CHOICE_WEB); });
}

CAboutDlg::~CAboutDlg()
{
    // Timer and sound are children of the dialog, so QObject deletes them later; here they are
    // only stopped.
    StopCredits();
    // Events still pass the application's filter while the base classes go.
    if (theApp.m_pStartupWnd.data() == this)
        theApp.m_pStartupWnd = nullptr;
}

bool CAboutDlg::CreateModeless(QWidget* parent)
{
    // Qt::Dialog keeps the window a top-level one; with a parent and no window flag Qt would embed
    // it in the parent.
    if (parent && parentWidget() != parent)
        setParent(parent, windowFlags() | Qt::Dialog);
    setModal(false);
    return Create();
}

bool CAboutDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    // An id that is missing or is no label is skipped, so the same calls serve both templates.
    const auto setText = [this](int id, const QString& text, const QFont* font) {
        if (auto* label = qobject_cast<QLabel*>(GetDlgItem(id))) {
            label->setText(text);
            if (font)
                label->setFont(*font);
        }
    };
    QFont* big = theApp.GetFontForSize(450, 450);
    QFont* medium = theApp.GetFontForSize(350, 350);
    QFont* small = theApp.GetFontForSize(300, 300);
    setText(IDC_TITLE, theApp.m_strAppTitle + QLatin1Char(' ') + theApp.m_strProductVersion.trimmed(), big);
    if (auto* title = qobject_cast<QLabel*>(GetDlgItem(IDC_TITLE)))
        title->setAlignment(Qt::AlignCenter);
    setText(IDC_BUILD, FormatString(IDS_ABOUT_BUILD, KES_BUILD_NUMBER), big);
    setText(IDC_NOTICE, LoadKesString(IDS_ABOUT_NOTICE), medium);
    // The three parts are joined with nothing between them; a blank or line break has to come from
    // the strings.
    setText(IDC_COPYRIGHT,
            LoadKesString(IDS_ABOUT_COPYRIGHT1) + LoadKesString(IDS_ABOUT_COPYRIGHT2) + LoadKesString(IDS_ABOUT_COPYRIGHT3),
            small);
    setText(IDC_THANKS, LoadKesString(IDS_ABOUT_THANKS), medium);

    if (m_bWelcomeMode) {
        // The welcome window sits on light grey; the check box carries its own sentence.
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
        setPalette(pal);
        setAutoFillBackground(true);
        if (auto* check = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_DONT_SHOW))) {
            check->setText(LoadKesString(IDS_WELCOME_DONT_SHOW));
            check->setFont(*small);
        }
    }

    if (m_bModal) {
        if (QWidget* ok = GetDlgItem(IDOK))
            ok->setFocus();
    } else {
        // Credits belong to the modal window; OnCredits tests the same flag.
        EnableDlgItem(IDC_CREDITS, false);
        ShowDlgItem(IDC_CREDITS, false);
        if (IsSplashMode()) {
            ShowDlgItem(IDOK, false);
            ShowDlgItem(IDC_DONT_SHOW, false);
        }
    }
    if (QWidget* parent = parentWidget())
        parent->activateWindow();
    // The box shows m_bDontShowAgain, not the stored setting, which is not read here.
    CheckDlgButton(IDC_DONT_SHOW, m_bDontShowAgain ? 1 : 0);
    return false;
}

void CAboutDlg::StoreCheckAndClose(int result)
{
    m_bDontShowAgain = IsDlgButtonChecked(IDC_DONT_SHOW) == 1 ? 1 : 0;
    // The setting has the opposite sense of the box: checked writes 0, cleared writes 1.
    theApp.WriteProfileInt(QStringLiteral("Settings"), QLatin1String(KES_SHOW_WELCOME), m_bDontShowAgain ? 0 : 1);
    StopCredits();
    // The start-up window is only hidden: the application destroys it at idle time.
    EndDialog(result);
}

void CAboutDlg::OnOK()
{
    StoreCheckAndClose(IDOK);
}

void CAboutDlg::OnCancel()
{
    StoreCheckAndClose(IDCANCEL);
}

void CAboutDlg::Choose(int choice)
{
    // Stored before OnOK, so the choice is already in place when the dialog closes.
    m_nWelcomeChoice = choice;
    OnOK();
}

// ---- credits ------------------------------------------------------------------------------

void CAboutDlg::OnCredits()
{
    if (!m_bModal || !m_pCredits)
        return;
    SetDlgItemText(IDC_NOTES, QStringLiteral(" Notes: "));
    // Timer and sound are made on the first click and reused; a further click starts the text
    // again from the top.
    if (!m_pTimer) {
        m_pTimer = new QTimer(this);
        m_pTimer->setObjectName(QStringLiteral("timer%1").arg(kCreditsTimer));
        connect(m_pTimer, &QTimer::timeout, this, [this] { RunGuarded([this] { OnCreditsTick(); }); });
    }
    m_pTimer->start(kCreditsStepMs);
    if (!m_pSound) {
        // Silent where there is no sound device.
        m_pSound = new QSoundEffect(this);
        m_pSound->setSource(QUrl(QStringLiteral("qrc") + ResourceManager::ProgramResourcePath(QStringLiteral("sounds/ABOUT_WAV.wav"))));
        m_pSound->setLoopCount(QSoundEffect::Infinite);
    }
    m_pSound->play();
    m_nScrollPos = 0;
    // A provisional height for drawing until the first tick has measured the text.
    m_nTextHeight = 2048;
    m_nRed = m_nGreen = m_nBlue = 255;
    m_crCreditsBack = ButtonFace();
    // OnCreditsTick measures with this widget's font and the painter starts with it too, so drawn
    // and measured heights agree.
    m_pCredits->setFont(font());
    m_pCredits->SetColor(m_crCreditsBack);
}

void CAboutDlg::OnCreditsTick()
{
    if (!m_pCredits)
        return;
    // The height the text takes in the area, as the next drawing finds it.
    const QRect area = m_pCredits->rect();
    // Width and flags must equal those in PaintCredits, or the lines would wrap differently and
    // the scroll would restart at the wrong place.
    const QRect tall(area.left(), area.top(), area.width(), area.height() + m_nTextHeight);
    const QFontMetrics metrics(m_pCredits->font());
    const int height = metrics.boundingRect(tall, Qt::AlignHCenter | Qt::TextWordWrap, LoadKesString(IDS_ABOUT_CREDITS)).height();
    if (height > 0)
        m_nTextHeight = height;
    // Two pixels a tick for the first three quarters, then one. A height of 400 takes 150 ticks to
    // reach 300 and 100 more to restart, 25 seconds in all.
    m_nScrollPos += m_nScrollPos < m_nTextHeight * 3 / 4 ? 2 : 1;
    if (m_nScrollPos >= m_nTextHeight)
        m_nScrollPos = 0;
    m_pCredits->update();
}

void CAboutDlg::PaintCredits(QPainter& p, const QRect& area)
{
    // Once the timer is stopped, the next repaint leaves just the background.
    if (!m_pTimer || !m_pTimer->isActive())
        return;
    p.setClipRect(area);
    // Scrolling moves the rectangle up and the added text height keeps the last lines inside it.
    // In an area 100 high with text of 400 and position 150 it runs from -150 to 350, and the text
    // ends at 250.
    const QRect text(area.left(), area.top() - m_nScrollPos, area.width(), area.height() + m_nTextHeight);
    p.setPen(QColor(m_nRed, m_nGreen, m_nBlue));
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(QColor(0x40, 0x40, 0x60));
    p.drawText(text, Qt::AlignHCenter | Qt::TextWordWrap, LoadKesString(IDS_ABOUT_CREDITS));
}

bool CAboutDlg::CreditsRunning() const
{
    return m_pTimer && m_pTimer->isActive();
}

bool CAboutDlg::SoundPlaying() const
{
    // An endless loop reports a negative count, hence the comparison with 0.
    return m_pSound && m_pSound->loopsRemaining() != 0 && m_pSound->isPlaying();
}

void CAboutDlg::StopCredits()
{
    // Can be called repeatedly and before the credits ever ran. The objects are kept for the next
    // run.
    if (m_pTimer)
        m_pTimer->stop();
    if (m_pSound)
        m_pSound->stop();
}

void CAboutDlg::closeEvent(QCloseEvent* event)
{
    StopCredits();
    Dialog::closeEvent(event);
}

void CAboutDlg::hideEvent(QHideEvent* event)
{
    // A window can be hidden without a close event, so the sound has to be stopped here as well.
    // Showing it again does not restart the credits.
    StopCredits();
    Dialog::hideEvent(event);
}
