#pragma once

#include <QToolBar>

#include <array>
#include <vector>

class QMainWindow;
class QMenu;

// One tool band: its id (the command that shows or hides it), its tool-bar resource and its
// buttons' commands (0 stands for a separator).
struct KesBand {
    unsigned id;
    unsigned resource;
    std::vector<unsigned> buttons;
};

// Band ids in table order; 27975 shows and 27976 hides every band.
inline constexpr unsigned ID_BAND_SHOW_ALL = 27975;
inline constexpr unsigned ID_BAND_HIDE_ALL = 27976;
inline constexpr unsigned IDR_BAND_MENU = 713;  // the band context menu
inline constexpr int KES_BAND_COUNT = 7;

// Band style bits as stored and passed around.
inline constexpr unsigned RBBS_BREAK = 0x1;   // the band starts a new row
inline constexpr unsigned RBBS_HIDDEN = 0x8;  // the band is hidden

// The fixed band table, in table order.
const std::array<KesBand, KES_BAND_COUNT>& KesBands();
const KesBand* FindBand(unsigned bandId);
const KesBand* FindBandByResource(unsigned toolBarResource);

// One position of a band layout as the "Toolbar" section keeps it.
struct BandSlot {
    unsigned id = 0;       // band id, 0 for an empty position
    int width = 0;         // pixels
    bool brk = false;      // starts a new row
    bool visible = true;
    bool operator==(const BandSlot&) const = default;
};

// The layout to build from a stored one: stored positions whose id is a band id not seen
// before, in their order, then every band the stored layout lacks, in table order (width 0,
// no break, visible). Unknown and repeated ids are left out, so a damaged layout always
// gives the seven bands once each.
std::vector<BandSlot> PlanBandLayout(const std::vector<BandSlot>& stored);

// A flat tool bar inside a band.
class CCoolToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit CCoolToolBar(QWidget* parent = nullptr);
};

// The band container: the bands are tool bars in the main window's top area, in position
// order, with a row break where a band starts a new row.
class CCoolBar {
public:
    explicit CCoolBar(QMainWindow* frame);
    virtual ~CCoolBar();
    CCoolBar(const CCoolBar&) = delete;
    CCoolBar& operator=(const CCoolBar&) = delete;

    // Creates the bands; false when a band could not be created.
    bool Create();
    virtual int OnCreateBands() = 0;  // 0, or -1 on failure
    virtual void OnHeightChange(const QRect& newRect) {}

protected:
    // Appends a band at the next position.
    void InsertBand(CCoolToolBar* bar, int width, unsigned style);
    // The bands' tool bars in position order: the creation order, with the shown bands
    // re-sorted by where the user has since moved them.
    std::vector<QToolBar*> BandsInPositionOrder() const;

    QMainWindow* m_pFrame;               // the main window that holds the bands
    std::vector<QToolBar*> m_positions;  // tool bars in the order they were inserted
};

// The program's seven bands.
class CKesCoolBar : public CCoolBar {
public:
    explicit CKesCoolBar(QMainWindow* frame);

    int OnCreateBands() override;
    bool CreateBand(int position, int width, unsigned bandStyle, unsigned bandId);

    bool IsBandVisible(unsigned bandId) const;
    // how: 0 hide, 1 show, 2 toggle (with 27975/27976: show/hide every band).
    void ShowBand(unsigned id, int how);
    // Menu 713 with a check on every visible band; choosing an entry toggles it.
    QMenu* CreateContextMenu(QWidget* parent);
    void OnContextMenu(const QPoint& globalPos);

    // The layout now, position by position (always seven positions).
    std::vector<BandSlot> CurrentLayout() const;
    // "Toolbar"\"Band%d_ID", "_XOffset", "_Break", "_Visible" for every position.
    void SaveLayout() const;
    static std::vector<BandSlot> ReadStoredLayout();

    CCoolToolBar* Band(unsigned bandId) const;

private:
    std::array<CCoolToolBar*, KES_BAND_COUNT> m_bars{};  // by table position; owned by the frame
};
