/*
 * Shows and drives a player opened through the media helpers: a bar with loudness, play, track and
 * step parts, and the layout and painting of the movie above it. SetMedia stores the path, by
 * which the player is looked up for each use. Mouse presses and drags go to DoAction, which
 * commands the player and then refreshes the shared position, length and playing state; the timer
 * does the same during play. Painting uses that state and sets the track limits by which
 * SeekPosition turns a mouse position into a movie position. Back-and-forth files are kept going
 * by the player's notices.
 */
#include "media/MediaBar.h"

#include "media/MciHelpers.h"
#include "platform/framework/Messages.h"
#include "platform/framework/ResourceManager.h"
#include "platform/media/Player.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace pm = platform::media;
using platform::framework::MessageEvent;

namespace {

constexpr int kIconSize = 32;
constexpr unsigned kIconIds[8] = {201, 202, 203, 204, 205, 206, 207, 208};
enum { ICON_PLAY, ICON_FORWARD, ICON_BACK, ICON_STOP, ICON_LEVEL1 };

// The bar's own drawing of an icon the program's resources lack: transport symbols and a
// loudness wedge filled by level.
QIcon DrawnIcon(int index)
{
    QPixmap pm(kIconSize, kIconSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x20, 0x20));
    auto triangle = [&](QPointF a, QPointF b, QPointF c) {
        QPainterPath path;
        path.moveTo(a);
        path.lineTo(b);
        path.lineTo(c);
        path.closeSubpath();
        p.drawPath(path);
    };
    switch (index) {
    case ICON_PLAY: triangle({10, 7}, {25, 16}, {10, 25}); break;
    case ICON_FORWARD:
        triangle({8, 8}, {20, 16}, {8, 24});
        p.drawRect(21, 8, 3, 16);
        break;
    case ICON_BACK:
        triangle({24, 8}, {12, 16}, {24, 24});
        p.drawRect(8, 8, 3, 16);
        break;
    case ICON_STOP: p.drawRect(9, 9, 14, 14); break;
    default: {
        const int level = index - ICON_LEVEL1;   // 0..3
        p.setBrush(QColor(0xA0, 0xA0, 0xA0));
        triangle({5, 25}, {27, 25}, {27, 7});
        p.setBrush(QColor(0x20, 0x20, 0x20));
        // The dark part covers a quarter of the wedge's width per level: level 0 ends at x 10.5
        // and y 20.5, level 3 at 27 and 7, the full wedge.
        const double x = 5 + 22.0 * (level + 1) / 4;
        triangle({5, 25}, {x, 25}, {x, 25 - 18.0 * (x - 5) / 22});
        break;
    }
    }
    return QIcon(pm);
}

}  // namespace

CMediaBar::CMediaBar() = default;

CMediaBar::~CMediaBar()
{
    if (m_pTimer)
        m_pTimer->stop();
    CloseMedia();
}

int CMediaBar::GetBarHeight()
{
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) * 3 / 2;
}

bool CMediaBar::Create(QWidget* parent, int id)
{
    if (!parent)
        return false;
    setParent(parent);
    setObjectName(QString::number(id));
    setGeometry(QRect());
    const QPalette pal = QApplication::palette();
    m_crFace = pal.color(QPalette::Button);
    m_crShadow = pal.color(QPalette::Dark);
    m_crHighlight = pal.color(QPalette::Light);
    m_crText = pal.color(QPalette::ButtonText);
    LoadIcons();
    m_pParent = parent;
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, [this] { OnTimer(); });
    m_pTimer->start(kTimerInterval);
    show();
    return true;
}

void CMediaBar::LoadIcons()
{
    platform::framework::ProgramResourceScope program;
    for (int i = 0; i < 8; ++i) {
        const QString name = QStringLiteral("icons/%1.png").arg(kIconIds[i]);
        const bool shipped = QFile::exists(platform::framework::ResourceManager::ProgramResourcePath(name));
        m_icons[i] = shipped ? platform::framework::ResourceManager::ProgramIcon(name) : DrawnIcon(i);
    }
}

pm::Player* CMediaBar::Device() const
{
    return m_strFile.isEmpty() ? nullptr : MciDevice(m_strFile);
}

// The file must be open through the helpers already, or the status stays at zero. A file shown
// before is not closed here; CloseMedia does that.
void CMediaBar::SetMedia(const QString& path, bool soundOnly)
{
    m_bBackAndForth = IsRnrFile(path);
    m_strFile = path;
    m_bSoundOnly = soundOnly;
    UpdateStatus();
}

void CMediaBar::UpdateStatus()
{
    pm::Player* device = Device();
    if (!device || !device->IsOpen()) {
        m_nPosition = m_nLength = 0;
        m_bPlaying = false;
    } else {
        m_nLength = static_cast<long>(device->Length());
        // Held within the length so that the thumb drawn from it stays on the track.
        m_nPosition = std::clamp(static_cast<long>(device->Position()), 0L, m_nLength);
        m_bPlaying = device->Mode() == pm::PlayMode::Playing;
    }
    update();
}

void CMediaBar::DoAction(int part)
{
    pm::Player* device = Device();
    if (!device)
        return;
    switch (part) {
    case PART_PLAY: {
        const bool wasPlaying = m_bPlaying;
        // From the last tenth on, Play gets true, as in Rewind: with length 1000 that is position
        // 900 and later, while 899 uses the plain call. Back-and-forth play names the bar as
        // receiver of the notice.
        if (m_bPlaying)
            device->Stop();
        else if (m_bBackAndForth)
            device->Play(false, false, this);
        else if (m_nPosition < m_nLength - m_nLength / 10)
            device->Play();
        else
            device->Play(true);
        // Set for a started back-and-forth run and cleared by a stop, so a notice that comes after
        // the stop does not start the movie again.
        m_bNotifyPending = m_bBackAndForth && !wasPlaying;
        break;
    }
    case PART_TRACK: {
        const QPoint cursor = mapFromGlobal(QCursor::pos());
        device->Seek(SeekPosition(m_bPressed ? m_ptPress.x() : cursor.x()));
        break;
    }
    case PART_BACK:
        // Stepping ends the back-and-forth run, so a late notice must not restart it.
        device->Step(-1);
        m_bNotifyPending = false;
        break;
    case PART_FORWARD:
        device->Step(1);
        m_bNotifyPending = false;
        break;
    default:
        break;
    }
    UpdateStatus();
}

long CMediaBar::SeekPosition(int x) const
{
    const int range = m_nTrackRight - m_nTrackLeft;
    if (range <= 0)
        return 0;
    // Rounded to the nearest position: length 10 over a range of 4 at offset 1 gives (10 + 2) / 4
    // = 3. The product is 64 bits wide against overflow, and the clamp takes points beside the
    // track to its ends.
    const long long pos = (static_cast<long long>(m_nLength) * (x - m_nTrackLeft) + range / 2) / range;
    return static_cast<long>(std::clamp<long long>(pos, 0, m_nLength));
}

void CMediaBar::Rewind()
{
    pm::Player* device = Device();
    if (!device)
        return;
    device->Stop();
    if (m_bBackAndForth)
        device->Play(true, false, this);
    else
        device->Play(true);
    UpdateStatus();
}

void CMediaBar::CloseMedia()
{
    if (!m_strFile.isEmpty())
        MciStopClose(m_strFile);
    // Without the name Device gives null, and a second call closes nothing.
    m_strFile.clear();
    m_bNotifyPending = false;
}

// ---- layout ---------------------------------------------------------------------------------

QRect CMediaBar::PartRect(int part) const
{
    const int h = height();
    const int w = width();
    // Step back and forward sit at the right end; on a narrow bar forward follows play at once.
    const int forwardLeft = std::max(w - h, 2 * h);
    // A bar 400 wide and 24 high has forward at 376, back at 352 and a track of 304 from 48. The
    // track has width when the bar is wider than four heights.
    const int backLeft = forwardLeft - h;
    switch (part) {
    case PART_LEVEL: return QRect(0, 0, h, h);
    case PART_PLAY: return QRect(h, 0, h, h);
    case PART_TRACK: return QRect(2 * h, 0, std::max(0, backLeft - 2 * h), h);
    case PART_BACK: return QRect(backLeft, 0, h, h);
    case PART_FORWARD: return QRect(forwardLeft, 0, h, h);
    default: return {};
    }
}

int CMediaBar::PartAt(const QPoint& point) const
{
    // Relies on the part constants running on without gaps from PART_LEVEL to PART_FORWARD.
    for (int part = PART_LEVEL; part <= PART_FORWARD; ++part)
        if (PartRect(part).contains(point))
            return part;
    return PART_NONE;
}

// ---- mouse, timer and notices ---------------------------------------------------------------

void CMediaBar::Press(const QPoint& point)
{
    m_ptPress = point;
    m_bPressed = true;
    // Drawn at once, not by update: this shows the button sunk before the action runs and sets the
    // track limits that a seek needs.
    repaint();
    const int part = PartAt(point);
    if (part != PART_NONE)
        DoAction(part);
    repaint();
}

void CMediaBar::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        Press(e->position().toPoint());
}

void CMediaBar::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        Press(e->position().toPoint());
}

void CMediaBar::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_bPressed)
        return;
    const QPoint point = e->position().toPoint();
    if (PartAt(point) != PART_TRACK)
        return;
    // Stored before the action, which seeks to m_ptPress while the button is down.
    m_ptPress = point;
    DoAction(PART_TRACK);
    repaint();
}

void CMediaBar::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_bPressed = false;
    update();
}

void CMediaBar::OnTimer()
{
    if (m_bPlaying)
        UpdateStatus();
    // A release that the bar did not receive is caught here, or the button would stay drawn sunk.
    if (m_bPressed && !(QApplication::mouseButtons() & Qt::LeftButton)) {
        m_bPressed = false;
        update();
    }
}

void CMediaBar::OnNotify()
{
    if (!m_bNotifyPending)
        return;
    UpdateStatus();
    if (m_bPlaying)
        return;
    // With length 100, a run that ended at 100 goes backwards and one that ended at 0 forwards;
    // position 50 counts as the start half.
    if (pm::Player* device = Device()) {
        // Back and forth for ever: backwards from the end half, forwards from the start half.
        if (m_nPosition > m_nLength / 2)
            device->Play(false, true, this);
        else
            device->Play(false, false, this);
    }
    UpdateStatus();
}

bool CMediaBar::event(QEvent* e)
{
    if (e->type() == MessageEvent::EventType()) {
        auto* m = static_cast<MessageEvent*>(e);
        if (m->m_message != pm::MM_MCINOTIFY)
            return QWidget::event(e);
        OnNotify();
        m->m_bHandled = true;
        return true;
    }
    return QWidget::event(e);
}

// ---- painting -------------------------------------------------------------------------------

void CMediaBar::DrawButton(QPainter& dc, const QRect& r, bool pressed, const QIcon* icon) const
{
    if (r.width() < 1 || r.height() < 1)
        return;
    QRect inside = r;
    // Draws a one-pixel border and shrinks inside by it, so successive calls nest. A 24 x 24
    // button keeps 20 x 20 inside when raised and 22 x 22 when pressed.
    auto frame = [&](const QColor& topLeft, const QColor& bottomRight) {
        dc.setPen(topLeft);
        dc.drawLine(inside.topLeft(), inside.topRight());
        dc.drawLine(inside.topLeft(), inside.bottomLeft());
        dc.setPen(bottomRight);
        dc.drawLine(inside.bottomLeft(), inside.bottomRight());
        dc.drawLine(inside.topRight(), inside.bottomRight());
        inside.adjust(1, 1, -1, -1);
    };
    if (pressed) {
        frame(m_crShadow, m_crHighlight);
    } else {
        frame(m_crFace, m_crText);
        frame(m_crHighlight, m_crShadow);
    }
    dc.fillRect(inside, m_crFace);
    if (icon && !icon->isNull()) {
        // 32 x 32, or as large as the button's inside on a lower bar.
        const int side = std::min({kIconSize, inside.width(), inside.height()});
        QRect box(0, 0, side, side);
        box.moveCenter(r.center());
        if (pressed)
            box.translate(1, 1);
        icon->paint(&dc, box);
    }
}

void CMediaBar::paintEvent(QPaintEvent*)
{
    // Drawn whole into a picture first, then shown at once.
    QPixmap buffer(size());
    buffer.fill(m_crFace);
    QPainter dc(&buffer);
    const int h = height();
    auto isPressed = [&](int part) { return m_bPressed && PartRect(part).contains(m_ptPress); };

    // Quarters of 0 to 100: 24 gives icon 4, 25 gives 5, 50 gives 6 and 75 gives 7.
    const int levelIcon = m_nLevel > 74 ? 7 : m_nLevel > 49 ? 6 : m_nLevel > 24 ? 5 : 4;
    DrawButton(dc, PartRect(PART_LEVEL), isPressed(PART_LEVEL), &m_icons[levelIcon]);
    DrawButton(dc, PartRect(PART_PLAY), isPressed(PART_PLAY), &m_icons[m_bPlaying ? ICON_STOP : ICON_PLAY]);
    DrawButton(dc, PartRect(PART_BACK), isPressed(PART_BACK), &m_icons[ICON_BACK]);
    DrawButton(dc, PartRect(PART_FORWARD), isPressed(PART_FORWARD), &m_icons[ICON_FORWARD]);

    const QRect track = PartRect(PART_TRACK);
    if (track.width() > 0) {
        DrawButton(dc, track, false, nullptr);
        const QRect inner = track.adjusted(h / 3, h / 3, -h / 3, -h / 3);
        if (inner.width() > 0 && inner.height() > 0)
            dc.fillRect(inner, m_crShadow);
        const int thumbWidth = std::max(1, h / 3);
        // 1 in place of 0 keeps the division below defined; the position is 0 then, so the thumb
        // sits at the left end.
        const long length = m_nLength > 0 ? m_nLength : 1;
        const int innerLeft = track.left() + h / 3;
        const int innerWidth = std::max(0, track.width() - 2 * (h / 3));
        // On the bar of 400 x 24, innerLeft is 56, innerWidth 288 and the thumb 8 wide: half way,
        // x is 56 + 280 / 2 = 196.
        const int x = innerLeft + static_cast<int>(static_cast<long long>(innerWidth - thumbWidth) * m_nPosition / length);
        DrawButton(dc, QRect(x, track.top() + h / 6, thumbWidth, h - 2 * (h / 6)), false, nullptr);
        // The limits are those of the thumb's centre, there 60 and 340, so a click on the centre
        // seeks to about the position drawn.
        m_nTrackLeft = innerLeft + thumbWidth / 2;
        m_nTrackRight = innerLeft + innerWidth - thumbWidth / 2;
    } else {
        // An equal pair makes SeekPosition answer 0.
        m_nTrackLeft = m_nTrackRight = 0;
    }
    dc.end();
    QPainter(this).drawPixmap(0, 0, buffer);
}

void CMediaBar::LayoutMovie(int minWidth, int minHeight)
{
    if (!m_pParent)
        return;
    const QRect client = m_pParent->rect();
    const int barHeight = GetBarHeight();
    if (m_bSoundOnly) {
        setGeometry(0, (client.height() - barHeight) / 2, client.width(), barHeight);
        return;
    }
    pm::Player* device = Device();
    if (!device || !device->IsOpen())
        return;
    const QRect dest = device->Destination();
    const int areaWidth = std::max(minWidth, client.width());
    const int areaHeight = std::max(minHeight, client.height());
    // Movie and bar are centred as one block: in a 640 x 480 area a 320 x 240 movie with a bar of
    // 24 goes to 160, 108 and the bar to 160, 348. The movie keeps its size; its new destination
    // is also where PaintMovie draws.
    const int x = (areaWidth - dest.width()) / 2;
    const int y = (areaHeight - dest.height() - barHeight) / 2;
    device->SetDestination(QRect(x, y, dest.width(), dest.height()));
    setGeometry(x, y + dest.height(), dest.width(), barHeight);
}

void CMediaBar::PaintMovie(QPainter& dc)
{
    QRect movie;
    pm::Player* device = Device();
    if (device && device->IsOpen()) {
        movie = device->Destination();
        // A frame that could not be painted leaves its place to the black fill.
        if (!device->PaintFrame(dc, movie))
            movie = QRect();
    }
    const bool printing = dc.device() && dc.device()->devType() == QInternal::Printer;
    if (printing || !m_pParent)
        return;
    // Taking the movie out of the area keeps the fill from covering the frame just painted; with a
    // clip set, the fill stays within the part due for repainting.
    QRegion rest = dc.hasClipping() ? dc.clipRegion() : QRegion(m_pParent->rect());
    rest -= QRegion(movie);
    for (const QRect& r : rest)
        dc.fillRect(r, Qt::black);
}
