// The "Settings" values, the colour scheme, the fonts and the shared pictures of CKesApp.

#include "KesApp.h"

#include "DateTimeValue.h"

#include "database/DataSources.h"
#include "media/FrameGrab.h"
#include "media/MediaSettings.h"

#include "platform/framework/DialogBuilder.h"
#include "platform/framework/ResourceManager.h"
#include "platform/imaging/Imaging.h"
#include "platform/registry/Profile.h"
#include "platform/registry/Store.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>

#include <algorithm>

using platform::framework::DialogBuilder;
using platform::framework::ResourceManager;

namespace {

const QString kSettings = QString::fromLatin1(CKesAppBase::SETTINGS_SECTION);

// How a number read from the store is brought into range.
enum class Adjust {
    None,
    Clamp,       // the nearest end of [min, max]
    OrDefault,   // the default when outside [min, max]
    ThumbSize,   // 64, 96 or 128; anything else becomes 128
};

// One number or flag of the "Settings" section: its name, its member and how a stored value is
// brought into range. Exactly one of the two member pointers is set.
// The defaults here are the authority (SetDefaultSettings); the members' initialisers in
// KesAppBase.h repeat them for code that runs before start-up.
struct NumberSetting {
    const char* name;
    int CKesAppBase::*number;
    bool CKesAppBase::*flag;
    int def;
    Adjust adjust;
    int min, max;
};

constexpr NumberSetting N(const char* name, int CKesAppBase::*m, int def, Adjust a = Adjust::None, int min = 0, int max = 0)
{
    return {name, m, nullptr, def, a, min, max};
}
constexpr NumberSetting F(const char* name, bool CKesAppBase::*m, bool def)
{
    return {name, nullptr, m, def ? 1 : 0, Adjust::None, 0, 0};
}

// Every number and flag of the section, in the order they are written. Ranges beyond the two
// thumbnail sizes and the window limits keep values that later code divides by, multiplies
// or hands on from doing harm: print grids, the JPEG quality, slide timing, the date format,
// the Iomega drive and the Photo CD choices.
const NumberSetting kNumbers[] = {
    N("AcquireThumbSize", &CKesAppBase::m_nAcquireThumbSize, 128, Adjust::ThumbSize),
    N("ThumbSize", &CKesAppBase::m_nThumbSize, 128, Adjust::ThumbSize),
    F("CompressThumbs", &CKesAppBase::m_bCompressThumbs, true),
    N("CompressRatio", &CKesAppBase::m_nCompressRatio, 95, Adjust::Clamp, 25, 100),
    N("PrintThumbsW", &CKesAppBase::m_nPrintThumbsW, 4, Adjust::Clamp, 1, 12),
    N("PrintThumbsH", &CKesAppBase::m_nPrintThumbsH, 5, Adjust::Clamp, 1, 24),
    F("DontScaleThumbUp", &CKesAppBase::m_bDontScaleThumbUp, true),
    N("ioMegaDefDrive", &CKesAppBase::m_nioMegaDefDrive, -1, Adjust::OrDefault, -1, 25),
    F("DontAskioMegaDefDrive", &CKesAppBase::m_bDontAskioMegaDefDrive, false),
    N("TimeFormat", &CKesAppBase::m_nTimeFormat, 2, Adjust::OrDefault, 0, 3),
    F("ThumbLabels", &CKesAppBase::m_bThumbLabels, true),
    F("ScaleFont", &CKesAppBase::m_bScaleFont, false),
    F("ConfirmCreateKeyword", &CKesAppBase::m_bConfirmCreateKeyword, false),
    F("ConfirmDetachKeyword", &CKesAppBase::m_bConfirmDetachKeyword, false),
    F("ConfirmDeleteKeyword", &CKesAppBase::m_bConfirmDeleteKeyword, true),
    F("WatchOtherUsersChanges", &CKesAppBase::m_bWatchOtherUsersChanges, false),
    F("SearchByHidden", &CKesAppBase::m_bSearchByHidden, false),
    N("SlideShowDelay", &CKesAppBase::m_nSlideShowDelay, 4, Adjust::Clamp, 0, 3600),
    F("SlideShowSmall", &CKesAppBase::m_bSlideShowSmall, true),
    N("SlideShowMax", &CKesAppBase::m_nSlideShowMax, 4, Adjust::Clamp, 1, 5),
    F("SlideShowLoop", &CKesAppBase::m_bSlideShowLoop, true),
    F("Warnings", &CKesAppBase::m_bWarnings, false),
    F("DarkBackground", &CKesAppBase::m_bDarkBackground, true),
    F("Time", &CKesAppBase::m_bTime, false),
    F("FullPathName", &CKesAppBase::m_bFullPathName, false),
    F("MultiRecords", &CKesAppBase::m_bMultiRecords, true),
    N("FullViews", &CKesAppBase::m_nFullViews, 4, Adjust::Clamp, 1, 9),
    N("RecViews", &CKesAppBase::m_nRecViews, 4, Adjust::Clamp, 1, 9),
    F("EnableDSConfig", &CKesAppBase::m_bEnableDSConfig, false),
    F("PCD Ask Always", &CKesAppBase::m_bPCDAskAlways, false),
    N("PCD Page", &CKesAppBase::m_nPCDPage, 2, Adjust::OrDefault, 0, 5),
    N("PCD Color", &CKesAppBase::m_nPCDColor, 1, Adjust::OrDefault, 0, 2),
    F("DoFastAcquire", &CKesAppBase::m_bDoFastAcquire, true),
};

// The text values of the section.
struct TextSetting {
    const char* name;
    QString CKesAppBase::*text;
};
const TextSetting kTexts[] = {
    {"DSConfig", &CKesAppBase::m_strDSConfig},
    {"DefaultDSN", &CKesAppBase::m_strDefaultDSN},
};

int AdjustNumber(int value, int def, const NumberSetting& s)
{
    switch (s.adjust) {
    case Adjust::None:
        return value;
    case Adjust::Clamp:
        return std::clamp(value, s.min, s.max);
    case Adjust::OrDefault:
        return value < s.min || value > s.max ? def : value;
    case Adjust::ThumbSize:
        return value == 64 || value == 96 ? value : 128;
    }
    return value;
}

// 0x00BBGGRR, as the colour tables are written.
QColor FromColorRef(unsigned ref)
{
    return QColor(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
}

// The shared pictures: files below :/kes/program/ named after their ids.
constexpr unsigned kBitmapIds[] = {138, 177, 214, 842, 841, 843, 844, 849, 850, 851, 852, 853, 854, 855,
                                   856, 857, 858, 859, 860, 861, 862, 863, 864, 865, 866, 867, 868, 869,
                                   870, 871, 872, 873, 874, 875, 876, 877, 878, 879, 880, 881};
constexpr unsigned kIconIds[] = {149, 147, 211, 212, 213, 214, 13, 11, 12, 7, 14, 176, 177, 178, 273};
// Cursors with their hot spots in the 32 x 32 pictures.
struct CursorDef {
    unsigned id;
    int hotX, hotY;
};
constexpr CursorDef kCursors[] = {
    {131, 13, 13},  // zoom in: the centre of the lens
    {134, 13, 13},  // zoom out
    {135, 16, 16},  // pan (hand)
    {133, 16, 16},  // select (cross hair)
    {136, 4, 2},    // media: the arrow's tip
    {102, 16, 16},  // column resize
    {137, 4, 2},    // drag one record: the arrow's tip
    {138, 4, 2},    // drag records
    {211, 4, 2},    // drop not allowed here
};

}  // namespace

// ---- "Settings" values ----------------------------------------------------------------------

void CKesApp::SetDefaultSettings()
{
    for (const NumberSetting& s : kNumbers) {
        if (s.number)
            this->*s.number = s.def;
        else
            this->*s.flag = s.def != 0;
    }
    for (const TextSetting& s : kTexts)
        (this->*s.text).clear();

    // Small screens get the smaller displayed thumbnails.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->geometry().size() : QSize(800, 600);
    m_nThumbSize = size.width() < 800 || size.height() < 600 ? 96 : 128;
}

void CKesApp::LoadSettings()
{
    // Dates name their months and days from the language bundle when the locale has no names.
    // The locale is read now, on this thread, before any worker formats a date.
    CDateTimeValue::SetStringLoader(&LoadKesString);
    CDateTimeValue::LoadLocaleFormats();
    m_privateProfile = std::make_unique<platform::registry::Store>(PrivateProfilePath(), false);
    LoadStdProfileSettings(*m_privateProfile, 4);
    for (const NumberSetting& s : kNumbers) {
        const QString name = QString::fromLatin1(s.name);
        if (s.number) {
            const int def = this->*s.number;
            this->*s.number = AdjustNumber(GetProfileInt(kSettings, name, def), def, s);
        } else {
            this->*s.flag = GetProfileInt(kSettings, name, this->*s.flag ? 1 : 0) != 0;
        }
    }
    // A new collection goes by default to the best file-database data source, which is made
    // when there is none yet.
    if (m_strDefaultDSN.isEmpty())
        m_strDefaultDSN = FindOrInstallAccessDataSource();
    for (const TextSetting& s : kTexts)
        this->*s.text = GetProfileString(kSettings, QString::fromLatin1(s.name), this->*s.text);
    m_bSettingsLoaded = true;
    ApplyMediaSettings();
}

void CKesApp::ApplyMediaSettings()
{
    MediaSettings media = GetMediaSettings();
    media.dontScaleThumbUp = m_bDontScaleThumbUp;
    media.pcdPage = m_nPCDPage;
    media.pcdColor = m_nPCDColor;
    SetMediaSettings(media);
    // Movie thumbnails come from a decoded frame (with the frame-grab dialog unless a batch
    // asks for fast adding).
    InstallFrameGrabber();
    // Long decodes inside an operation (one that shows progress and pumps between its steps)
    // keep the program answering and stop on Esc; the operation hears of the Esc at its own
    // next pump. Outside one nothing is pumped: the window that asked for the image could
    // close while it decodes.
    platform::imaging::SetProgressHandler([this] {
        if (!IsBusy())
            return false;
        const bool stop = PumpMessages();
        m_bAbort = m_bAbort || stop;
        return stop;
    });
}

void CKesApp::SaveSettings()
{
    if (!m_profile)
        return;
    // One write of the whole section.
    platform::registry::Store::Batch batch(m_profile->User());
    for (const NumberSetting& s : kNumbers) {
        const QString name = QString::fromLatin1(s.name);
        WriteProfileInt(kSettings, name, s.number ? this->*s.number : (this->*s.flag ? 1 : 0));
    }
    for (const TextSetting& s : kTexts)
        WriteProfileString(kSettings, QString::fromLatin1(s.name), this->*s.text);
    batch.Commit();
}

// ---- colours --------------------------------------------------------------------------------

int CKesApp::ColorDepthClass(int bitsPerPixel)
{
    if (bitsPerPixel == 0)
        return 24;
    if (bitsPerPixel < 5)
        return 4;
    if (bitsPerPixel <= 8)
        return 8;
    if (bitsPerPixel <= 16)
        return 16;
    if (bitsPerPixel <= 32)
        return 24;
    return -1;
}

int CKesApp::GetColorDepthClass()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return -2;
    return ColorDepthClass(screen->depth());
}

void CKesApp::SetColors()
{
    m_nColorDepth = GetColorDepthClass();
    const bool full = m_nColorDepth >= 16 || m_nColorDepth == -1;
    static constexpr unsigned kFull[8] = {0xFFFFFF, 0xEBEBEB, 0x7F7F7F, 0x5F5F5F, 0x3F3F3F, 0x1F1F1F, 0x171717, 0x2F2F2F};
    static constexpr unsigned kFew[8] = {0xFFFFFF, 0xEBEBEB, 0xA4A0A0, 0x7F7F7F, 0x606060, 0x3F3F3F, 0x1F1F1F, 0x6F6F6F};
    for (int i = 0; i < 8; ++i)
        m_crGrey[i] = FromColorRef(full ? kFull[i] : kFew[i]);
    if (!full && !m_bDarkBackground)
        m_crGrey[7] = FromColorRef(0x7F7F7F);

    m_crText = m_bDarkBackground ? QColor(Qt::white) : QColor(Qt::black);
    m_crBackground = FromColorRef(m_bDarkBackground ? 0x7F7F7F : 0xC0C0C0);
    m_crFrame = full ? m_crGrey[5] : QColor(Qt::black);

    m_brFrame = QBrush(m_crFrame);
    m_brGrey3 = QBrush(m_crGrey[3]);
    m_brGrey2 = QBrush(m_crGrey[2]);
    m_brGrey6 = QBrush(m_crGrey[6]);
}

QBrush CKesApp::ApplyCtlColors(QPalette& dc, const QWidget* control, int kind, const int* ids) const
{
    const bool full = m_nColorDepth >= 16 || m_nColorDepth == -1;
    // The roles of the colours a control of each kind is drawn with.
    auto paint = [&dc, kind](const QColor& text, const QColor& back) {
        QPalette::ColorRole textRole = QPalette::WindowText, backRole = QPalette::Window;
        if (kind == CTLCOLOR_EDIT || kind == CTLCOLOR_LISTBOX) {
            textRole = QPalette::Text;
            backRole = QPalette::Base;
        } else if (kind == CTLCOLOR_BTN) {
            textRole = QPalette::ButtonText;
            backRole = QPalette::Button;
        }
        if (text.isValid())
            dc.setColor(textRole, text);
        dc.setColor(backRole, back);
    };
    switch (kind) {
    case CTLCOLOR_MSGBOX:
        paint(QColor(), m_crGrey[3]);
        return m_brGrey3;
    case CTLCOLOR_EDIT:
    case CTLCOLOR_LISTBOX:
        paint(m_crGrey[0], m_crGrey[3]);
        return m_brGrey3;
    case CTLCOLOR_BTN: {
        // Push buttons that end a dialog, and those the caller names, keep the system colours.
        const int id = control ? DialogBuilder::ControlIdOf(control) : -1;
        const bool pushButton = qobject_cast<const QAbstractButton*>(control) != nullptr;
        if (pushButton && (id == 1 || id == 2 || id == 6 || id == 7))
            return Qt::NoBrush;
        for (const int* p = ids; pushButton && p && *p > 0; ++p) {
            if (*p == id)
                return Qt::NoBrush;
        }
        if (full) {
            paint(Qt::white, m_crFrame);
            return m_brFrame;
        }
        paint(Qt::white, Qt::black);
        return QBrush(Qt::black);
    }
    case CTLCOLOR_DLG:
    case CTLCOLOR_SCROLLBAR:
    case CTLCOLOR_STATIC:
    default:
        if (full) {
            paint(Qt::white, m_crGrey[5]);
            return m_brFrame;
        }
        paint(Qt::white, Qt::black);
        return QBrush(Qt::black);
    }
}

void CKesApp::ApplyCtlColorsToChildren(QWidget* form, const int* ids) const
{
    if (!form)
        return;
    auto kindOf = [form](const QWidget* w) {
        if (w == form)
            return CTLCOLOR_DLG;
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
            qobject_cast<const QTextEdit*>(w) || qobject_cast<const QComboBox*>(w))
            return CTLCOLOR_EDIT;
        if (qobject_cast<const QListView*>(w))
            return CTLCOLOR_LISTBOX;
        if (qobject_cast<const QAbstractButton*>(w))
            return CTLCOLOR_BTN;
        if (qobject_cast<const QScrollBar*>(w))
            return CTLCOLOR_SCROLLBAR;
        if (qobject_cast<const QMessageBox*>(w))
            return CTLCOLOR_MSGBOX;
        return CTLCOLOR_STATIC;
    };
    QList<QWidget*> widgets = form->findChildren<QWidget*>();
    widgets.prepend(form);
    for (QWidget* w : widgets) {
        // Only the form's own controls: the insides of a composite control follow it.
        if (w != form && !qobject_cast<QLabel*>(w) && !qobject_cast<QGroupBox*>(w) && DialogBuilder::ControlIdOf(w) < 0 &&
            w->parentWidget() != form)
            continue;
        QPalette pal;  // only the roles set below override what the widget inherits
        const QBrush brush = ApplyCtlColors(pal, w, kindOf(w), ids);
        if (brush.style() == Qt::NoBrush) {
            w->setPalette(QPalette());
            continue;
        }
        w->setPalette(pal);
        w->setAutoFillBackground(true);
    }
}

// ---- fonts ----------------------------------------------------------------------------------

void CreateUiFont(QFont* font, int height, const QString& face, int weight)
{
    if (!font)
        return;
    QFont f;
    const QString family = face.isEmpty() ? QStringLiteral("Arial") : face;
    f.setFamily(family);
    f.setPixelSize(std::max(1, height));
    f.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    if (family.compare(QStringLiteral("Fixedsys"), Qt::CaseInsensitive) == 0) {
        f.setFixedPitch(true);
        f.setStyleHint(QFont::TypeWriter);
    } else {
        f.setFixedPitch(false);
        f.setStyleHint(QFont::SansSerif);
    }
    *font = f;
}

QFont* CKesApp::GetFontForSize(int width, int height)
{
    const int c = std::min(width * 5 / 3, height);
    if (c >= 400)
        return &m_fontUI;
    if (c >= 350)
        return &m_fontUI11;
    if (c >= 300)
        return &m_fontUI10;
    if (c >= 250)
        return &m_fontUI9;
    if (c >= 200)
        return &m_fontUI8;
    return &m_fontUI7;
}

int CKesApp::GetThumbCellWidth() const
{
    return m_nThumbSize + 14;
}

int CKesApp::GetThumbCellHeight() const
{
    return m_nThumbSize + 12 + (m_bThumbLabels ? 30 : 0);
}

// ---- shared pictures ------------------------------------------------------------------------

void CKesApp::LoadSharedResources()
{
    // The system's user-interface font with the face the program's layouts were made for.
    m_fontUI = QGuiApplication::font();
    m_fontUI.setFamily(QStringLiteral("Arial"));
    m_fontUI.setStyleHint(QFont::SansSerif);
    CreateUiFont(&m_fontUI7, 7);
    CreateUiFont(&m_fontUI8, 8);
    CreateUiFont(&m_fontUI9, 9);
    CreateUiFont(&m_fontUI10, 10);
    CreateUiFont(&m_fontUI11, 11);

    m_bitmaps.clear();
    m_icons.clear();
    m_cursors.clear();
    for (unsigned id : kBitmapIds)
        m_bitmaps[id] = ResourceManager::ProgramPixmap(QStringLiteral("bitmaps/%1.png").arg(id));
    for (unsigned id : kIconIds)
        m_icons[id] = ResourceManager::ProgramIcon(QStringLiteral("icons/%1.png").arg(id));
    for (const CursorDef& c : kCursors)
        m_cursors[c.id] = ResourceManager::ProgramCursor(QStringLiteral("cursors/%1.png").arg(c.id), c.hotX, c.hotY);
}

const QPixmap& CKesApp::GetSharedBitmap(unsigned id) const
{
    static const QPixmap none;
    const auto it = m_bitmaps.find(id);
    return it == m_bitmaps.end() ? none : it->second;
}

const QIcon& CKesApp::GetSharedIcon(unsigned id) const
{
    static const QIcon none;
    const auto it = m_icons.find(id);
    return it == m_icons.end() ? none : it->second;
}

const QCursor& CKesApp::GetSharedCursor(unsigned id) const
{
    static const QCursor none;
    const auto it = m_cursors.find(id);
    return it == m_cursors.end() ? none : it->second;
}
