/*
 * Builds seven tool bars in the main window's top area from a fixed table, restores their order,
 * width, row breaks and visibility from the profile, and writes them back. Create calls
 * OnCreateBands, which reads the stored slots, has PlanBandLayout repair them and makes one bar
 * for each planned slot. m_bars finds a bar by table position, while m_positions keeps the order
 * of insertion, which is corrected by the bars' places on screen before saving. Button clicks go
 * to the main frame as command numbers, and the context menu toggles bands by their ids.
 */
#include "CoolBar.h"

#include "KesApp.h"
#include "ToolBarArt.h"

#include "platform/framework/MainFrame.h"
#include "platform/framework/MenuBuilder.h"
#include "platform/framework/ResourceManager.h"
#include "platform/registry/Store.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>

#include <algorithm>
#include <optional>

using namespace platform::framework;

const std::array<KesBand, KES_BAND_COUNT>& KesBands()
{
    // Button order is tied to the pictures: CreateBand gives the n-th non-zero id the n-th picture
    // of the strip, so inserting or moving an id needs the same change in the bitmap. The table
    // lives as long as the program, so pointers from FindBand stay valid.
    static const std::array<KesBand, KES_BAND_COUNT> bands = {{
        {27967, 816, {57600, 57601, 27818, 57607, 0, 27807, 27801, 27978, 27981, 0, 57666}},
        {27969, 817, {57635, 57634, 57637}},
        {27970, 819, {27778, 27780, 27779, 27781, 27782, 27997}},
        {27971, 818, {27777, 0, 27838, 27771, 27772, 0, 59648, 59651, 59650, 59649, 0, 27813, 27812, 27815}},
        {27973, 820, {27794, 27793, 27795, 27796}},
        {27972, 821, {27784, 27785, 27787, 0, 27786, 27788, 0, 27846, 27847, 27848, 27849}},
        {27974, 822, {27911, 27912, 27909, 27910, 27913, 27914, 27990}},
    }};
    return bands;
}

namespace {
// The index serves both KesBands and m_bars; -1 stands for an unknown id and must be tested before
// either is indexed.
int TablePosition(unsigned bandId)
{
    const auto& bands = KesBands();
    for (int i = 0; i < KES_BAND_COUNT; ++i)
        if (bands[static_cast<std::size_t>(i)].id == bandId)
            return i;
    return -1;
}
}  // namespace

const KesBand* FindBand(unsigned bandId)
{
    const int i = TablePosition(bandId);
    return i < 0 ? nullptr : &KesBands()[static_cast<std::size_t>(i)];
}

const KesBand* FindBandByResource(unsigned toolBarResource)
{
    for (const KesBand& b : KesBands())
        if (b.resource == toolBarResource)
            return &b;
    return nullptr;
}

std::vector<BandSlot> PlanBandLayout(const std::vector<BandSlot>& stored)
{
    std::vector<BandSlot> plan;
    std::vector<unsigned> seen;
    // Stored ids 27970, 0, 27970, 27967 give 27970, 27967 and then the missing 27969, 27971,
    // 27973, 27972, 27974.
    for (const BandSlot& s : stored) {
        if (plan.size() >= KES_BAND_COUNT)
            break;
        if (!FindBand(s.id) || std::find(seen.begin(), seen.end(), s.id) != seen.end())
            continue;
        seen.push_back(s.id);
        plan.push_back(s);
    }
    for (const KesBand& b : KesBands()) {
        if (std::find(seen.begin(), seen.end(), b.id) == seen.end())
            plan.push_back(BandSlot{b.id, 0, false, true});
    }
    return plan;
}

// ---- CCoolToolBar ---------------------------------------------------------------------------

CCoolToolBar::CCoolToolBar(QWidget* parent) : QToolBar(parent)
{
    // The same size CreateBand cuts from the strip, so the pictures are shown unscaled.
    setIconSize(QSize(KES_TOOL_BUTTON_SIZE, KES_TOOL_BUTTON_SIZE));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setMovable(true);
    // A stored layout knows just rows and order within the top area, so bars may not float or dock
    // elsewhere.
    setFloatable(false);
    setAllowedAreas(Qt::TopToolBarArea);
}

// ---- CCoolBar -------------------------------------------------------------------------------

CCoolBar::CCoolBar(QMainWindow* frame) : m_pFrame(frame) {}

CCoolBar::~CCoolBar() = default;

bool CCoolBar::Create()
{
    return OnCreateBands() == 0;
}

void CCoolBar::InsertBand(CCoolToolBar* bar, int width, unsigned style)
{
    // The break must precede the bar, since Qt applies it to the bars added after it. The first
    // bar needs none.
    if ((style & RBBS_BREAK) && !m_positions.empty())
        m_pFrame->addToolBarBreak(Qt::TopToolBarArea);
    m_pFrame->addToolBar(Qt::TopToolBarArea, bar);
    // Width 0 means no stored width and leaves the size to Qt.
    if (width > 0)
        bar->resize(width, bar->height());
    // A hidden band is inserted and recorded all the same, so it keeps its position.
    bar->setVisible(!(style & RBBS_HIDDEN));
    m_positions.push_back(bar);
}

std::vector<QToolBar*> CCoolBar::BandsInPositionOrder() const
{
    std::vector<QToolBar*> order = m_positions;
    // Until the frame is shown its bars have no meaningful geometry, so the insertion order
    // stands.
    if (!m_pFrame->isVisible())
        return order;
    // Shown bands take the places of the shown bands in the order the user sees them; hidden
    // bands keep their places.
    std::vector<QToolBar*> shown;
    for (QToolBar* b : order)
        if (b->isVisible())
            shown.push_back(b);
    // Rows from top to bottom, then left to right within a row.
    std::stable_sort(shown.begin(), shown.end(), [](const QToolBar* a, const QToolBar* b) {
        const QPoint pa = a->geometry().topLeft(), pb = b->geometry().topLeft();
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    // For A, hidden B and C, with C dragged before A, the sorted shown bars are C, A and the
    // result is C, B, A.
    auto next = shown.begin();
    for (QToolBar*& b : order)
        if (b->isVisible())
            b = *next++;
    return order;
}

// ---- CKesCoolBar ----------------------------------------------------------------------------

CKesCoolBar::CKesCoolBar(QMainWindow* frame) : CCoolBar(frame) {}

std::vector<BandSlot> CKesCoolBar::ReadStoredLayout()
{
    std::vector<BandSlot> stored;
    const QString section = QStringLiteral("Toolbar");
    for (int p = 0; p < KES_BAND_COUNT; ++p) {
        BandSlot s;
        // A missing entry reads as id 0, which PlanBandLayout drops; with nothing stored the plan
        // is the plain table order.
        s.id = static_cast<unsigned>(theApp.GetProfileInt(section, QStringLiteral("Band%1_ID").arg(p), 0));
        s.width = theApp.GetProfileInt(section, QStringLiteral("Band%1_XOffset").arg(p), 0);
        s.brk = theApp.GetProfileInt(section, QStringLiteral("Band%1_Break").arg(p), 0) != 0;
        s.visible = theApp.GetProfileInt(section, QStringLiteral("Band%1_Visible").arg(p), 1) != 0;
        stored.push_back(s);
    }
    return stored;
}

int CKesCoolBar::OnCreateBands()
{
    int position = 0;
    for (const BandSlot& s : PlanBandLayout(ReadStoredLayout())) {
        const unsigned style = (s.visible ? 0 : RBBS_HIDDEN) | (s.brk ? RBBS_BREAK : 0);
        // The first failure ends the creation, and the bands made before it stay in the frame.
        if (!CreateBand(position++, std::max(0, s.width), style, s.id))
            return -1;
    }
    return 0;
}

bool CKesCoolBar::CreateBand(int position, int width, unsigned bandStyle, unsigned bandId)
{
    const int slot = TablePosition(bandId);
    // A second bar for the same band would overwrite the first one's pointer in m_bars.
    if (slot < 0 || m_bars[static_cast<std::size_t>(slot)])
        return false;
    const KesBand& band = KesBands()[static_cast<std::size_t>(slot)];
    auto* bar = new CCoolToolBar(m_pFrame);
    bar->setObjectName(QStringLiteral("Band%1").arg(bandId));
    // The string holds two parts split by a newline, and the title is the second: "Shows the
    // bar\nMain" gives "Main". Without a newline the title is empty.
    bar->setWindowTitle(LoadKesString(bandId).section('\n', 1, 1));

    QPixmap strip;
    {
        // The scope ends once the strip is loaded, so the prompts below are looked up outside it.
        ProgramResourceScope programResources;
        strip = ToolBarStrip(band.resource);
    }
    if (strip.isNull()) {
        // The bar is already a child of the frame and would otherwise remain there without
        // buttons.
        delete bar;
        return false;
    }
    // In a main window of another type the buttons appear but send no command.
    auto* frame = dynamic_cast<MainFrame*>(m_pFrame);
    int picture = 0;
    for (unsigned id : band.buttons) {
        if (id == 0) {
            bar->addSeparator();
            continue;
        }
        // The counter moves for buttons only, so a separator uses up no picture.
        const QPixmap icon = strip.copy(picture++ * KES_TOOL_BUTTON_SIZE, 0, KES_TOOL_BUTTON_SIZE, KES_TOOL_BUTTON_SIZE);
        const QString prompt = LoadKesString(id);
        QAction* action = bar->addAction(QIcon(icon), prompt.section('\n', 1, 1));
        action->setStatusTip(prompt.section('\n', 0, 0));
        SetCommandId(action, id);
        if (frame)
            QObject::connect(action, &QAction::triggered, frame, [frame, id] { frame->RouteCommand(id); });
    }
    m_bars[static_cast<std::size_t>(slot)] = bar;
    Q_UNUSED(position);
    InsertBand(bar, width, bandStyle);
    return true;
}

CCoolToolBar* CKesCoolBar::Band(unsigned bandId) const
{
    const int slot = TablePosition(bandId);
    return slot < 0 ? nullptr : m_bars[static_cast<std::size_t>(slot)];
}

bool CKesCoolBar::IsBandVisible(unsigned bandId) const
{
    const CCoolToolBar* bar = Band(bandId);
    // isHidden gives the band's own state even while the frame is not shown, which isVisible would
    // not. A band that does not exist counts as visible.
    return !bar || !bar->isHidden();
}

void CKesCoolBar::ShowBand(unsigned id, int how)
{
    if (id == ID_BAND_SHOW_ALL || id == ID_BAND_HIDE_ALL) {
        // The id decides only when toggling. With how 0 or 1 the value of how wins, so
        // ShowBand(27976, 1) shows every band.
        const bool show = how == 2 ? id == ID_BAND_SHOW_ALL : how == 1;
        for (CCoolToolBar* bar : m_bars)
            if (bar)
                bar->setVisible(show);
        return;
    }
    CCoolToolBar* bar = Band(id);
    if (!bar)
        return;
    bar->setVisible(how == 2 ? bar->isHidden() : how == 1);
}

QMenu* CKesCoolBar::CreateContextMenu(QWidget* parent)
{
    const MenuTemplate* tmpl = ResourceManager::Instance().Menu(IDR_BAND_MENU);
    if (!tmpl)
        return nullptr;
    // The entries call back into this object, so the menu must not outlive it.
    QMenu* menu = BuildPopupMenu(*tmpl, 0, parent, [this](unsigned id) { ShowBand(id, 2); });
    if (!menu)
        return nullptr;
    for (QAction* a : menu->actions()) {
        const unsigned id = CommandIdOf(a);
        // Entries that are no band, such as show all and hide all, get no check mark.
        if (FindBand(id)) {
            a->setCheckable(true);
            a->setChecked(IsBandVisible(id));
        }
    }
    return menu;
}

void CKesCoolBar::OnContextMenu(const QPoint& globalPos)
{
    QMenu* menu = CreateContextMenu(m_pFrame);
    if (!menu)
        return;
    // exec returns after the choice has been handled, so the menu can be deleted at once.
    menu->exec(globalPos);
    delete menu;
}

std::vector<BandSlot> CKesCoolBar::CurrentLayout() const
{
    std::vector<BandSlot> layout;
    for (QToolBar* bar : BandsInPositionOrder()) {
        BandSlot s;
        // A bar does not carry its id; it is found by comparing pointers.
        for (const KesBand& b : KesBands())
            if (Band(b.id) == bar)
                s.id = b.id;
        s.width = bar->width();
        s.brk = !layout.empty() && m_pFrame->toolBarBreak(bar);
        s.visible = !bar->isHidden();
        layout.push_back(s);
    }
    // If creation stopped early, the missing positions are written with id 0, replacing older
    // entries that would otherwise be read back.
    layout.resize(KES_BAND_COUNT, BandSlot{0, 0, false, true});
    return layout;
}

void CKesCoolBar::SaveLayout() const
{
    const QString section = QStringLiteral("Toolbar");
    const std::vector<BandSlot> layout = CurrentLayout();
    // Given a user key, the batch spans all 28 writes, four values for seven positions, and ends
    // with the function.
    std::optional<platform::registry::Store::Batch> batch;
    if (theApp.m_hUserKey)
        batch.emplace(*theApp.m_hUserKey);
    for (int p = 0; p < KES_BAND_COUNT; ++p) {
        const BandSlot& s = layout[static_cast<std::size_t>(p)];
        theApp.WriteProfileInt(section, QStringLiteral("Band%1_ID").arg(p), static_cast<int>(s.id));
        // The key says offset but holds the width, and ReadStoredLayout reads it back as one.
        theApp.WriteProfileInt(section, QStringLiteral("Band%1_XOffset").arg(p), s.width);
        theApp.WriteProfileInt(section, QStringLiteral("Band%1_Break").arg(p), s.brk ? 1 : 0);
        theApp.WriteProfileInt(section, QStringLiteral("Band%1_Visible").arg(p), s.visible ? 1 : 0);
    }
}
