#pragma once

#include <QBrush>
#include <QColor>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

class CGridFieldCombo;

// One column of a header bar.
struct HeaderColumn {
    QIcon sortIcon;  // drawn at the column's left; null for none
    int field = 0;   // index of the field in the main set's column list
    int width = 0;   // the width the user chose, pixels
    int left = 0;    // the edges in header coordinates, as laid out
    int right = 0;
};

// The column header of a grid: which field each column shows, its width and its sort mark.
// The user drags a column's right edge to resize it, resets a width by a right double click,
// chooses another field in a drop-down list at the column's right (CGridFieldCombo), and asks
// for sorting by clicking the sort mark. Fields are reached through the pure virtual
// operations, which the grid's header implements.
//
// The header is a child of the grid frame, as wide as all its columns; the frame moves it left
// when the grid scrolls horizontally, so the visible right edge R (the parent's client right
// edge in header coordinates) includes the scroll offset.
//
// Invariants: every column's width is at least 1 (SetColumn cuts widths so that the total
// stays at most 30,600 where it can); after LayoutColumns the columns lie edge to edge from 0,
// a visible column ending within 64 pixels of R, and a visible last column, reach R; the drag
// state is m_nResizeColumn >= 0 exactly while a drag lasts; the tracker is painted by
// paintEvent from m_trackerX, inverting what lies under it, so drawing it twice leaves the
// picture as it was.
class CHeaderBar : public QWidget {
    Q_OBJECT
public:
    explicit CHeaderBar(QWidget* parent = nullptr);
    ~CHeaderBar() override;

    static constexpr int kDefaultWidth = 120;     // a new column, a width of 0 or less, a reset
    static constexpr int kMinWidth = 64;          // narrower is refused while resizing
    static constexpr int kMaxTotal = 30600;       // SetColumn keeps the total below this
    static constexpr int kMaxReportedWidth = 32600;  // GetColumnsWidth never reports more
    static constexpr int kStretch = 64;           // a column this close to R reaches it
    static constexpr int kZone = 16;              // sort mark and chooser zones
    static constexpr int kScrollColumns = 8;      // columns left to the right of the last first column
    static constexpr unsigned IDI_SORT_NONE = 176, IDI_SORT_ASCENDING = 177, IDI_SORT_DESCENDING = 178;
    static constexpr unsigned IDI_DROP_DOWN = 210;
    static constexpr unsigned IDC_RESIZE = 102;   // the resize cursor

    // Sets column `index` (a new one when index is the count or beyond): field, sort icon and
    // width. A width of 0 or less becomes 120; the width is cut so that all columns together
    // stay within 30,600 pixels, and to the parent's client width + 16; never below 1.
    bool SetColumn(int index, int field, const QIcon& icon, int width);
    HeaderColumn GetColumn(int index) const;  // an empty column for an index out of range
    int GetColumnCount() const { return int(m_columns.size()); }
    // The sum over the first n columns (all when n <= 0) of max(width, right - left), at most
    // 32,600.
    int GetColumnsWidth(int n) const;
    // Lays the columns out against R (with notify, OnColumnsChanged for each column whose edges
    // moved, and (-1, -1) when the last first column changed) and resizes the header to the
    // columns' width.
    void LayoutColumns(bool notify);
    void RemoveAllColumns();
    int ColumnAt(int x) const;   // the column whose left <= x <= right; -1 none
    int HitEdge(int x) const;    // the column whose right edge is under x; -1 none
    // The first column that starts at or beyond the parent's client width - 16 (the grid's
    // horizontal page); the count when all start before it.
    int GetVisibleColumnCount() const;
    // The largest column the grid may scroll to as its first.
    int GetLastFirstColumn() const { return m_nLastFirstColumn; }
    // Where the tracker is shown; none while no drag shows it.
    std::optional<int> TrackerX() const { return m_trackerX; }
    int ResizeColumn() const { return m_nResizeColumn; }

    // Shows the tracker at x, or takes it away when it is shown there.
    virtual void DrawTracker(int x);
    virtual void OnColumnsChanged(int first, int last) {}
    virtual void OnSortRequest(int column) {}
    virtual QString GetFieldLabel(int field) const = 0;
    virtual int FindField(const QString& label) const = 0;  // -1 none
    virtual void GetFieldLabels(QStringList& labels) const = 0;

    // Opens the field chooser of a column (an open one goes first); false when it cannot be.
    bool OpenChooser(int column);
    CGridFieldCombo* Chooser() const { return m_pChooser; }
    // The chooser ended with a label chosen for its column: the column shows that field, and a
    // column that showed it already gets the column's old field.
    void OnFieldChosen(int column, const QString& label);
    // The chooser was cancelled or lost the focus.
    void OnChooserClosed();

    QColor m_crChooserBack;  // the chooser's colours in the dark scheme: grey 5
    QColor m_crChooserText;  // grey 1
    QBrush m_brChooser;      // grey 5

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int VisibleRight() const;    // R
    int ParentWidth() const;     // the parent's client width
    bool IsOverEdge(const QPoint& pos) const;  // where the resize cursor shows
    QRect TrackerRect(int x) const;
    void EndDrag();
    void UpdateFrom(int x);      // repaints from x to the right

    std::vector<HeaderColumn> m_columns;
    QIcon m_dropDownIcon;              // icon 210
    int m_nResizeColumn = -1;          // the column whose right edge is dragged; -1 none
    int m_nTrackX = 0, m_nTrackY = 0;  // the tracker's last position
    int m_nStartX = 0;                 // where the drag started
    std::optional<int> m_trackerX;     // the tracker shown
    QPointer<CGridFieldCombo> m_pChooser;
    int m_nLastFirstColumn = 0;
    bool m_bLayingOut = false;         // LayoutColumns is resizing the header
};
