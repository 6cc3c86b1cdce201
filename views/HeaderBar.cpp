/*
 * Keeps a grid's columns as a list of field, chosen width and laid-out edges, paints them and
 * turns mouse input into changes. SetColumn and RemoveAllColumns touch only the list;
 * LayoutColumns then has to run so that edges, header size and last first column match it, because
 * painting and hit tests read the edges. A press on an edge starts a drag that moves just the
 * tracker, and the release writes the width and lays out again. Elsewhere a press leads to sorting
 * or to the chooser, which reports back through OnFieldChosen or OnChooserClosed. Derived classes
 * learn of changes through OnColumnsChanged.
 */
#include "HeaderBar.h"

#include "GridFieldCombo.h"
#include "PixelLine.h"

#include "app/KesApp.h"

#include "platform/framework/Beep.h"
#include "platform/framework/ResourceManager.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

CHeaderBar::CHeaderBar(QWidget* parent) : QWidget(parent)
{
    m_dropDownIcon = platform::framework::ResourceManager::ProgramIcon(QStringLiteral("icons/%1.png").arg(IDI_DROP_DOWN));
    m_crChooserBack = theApp.m_crGrey[5];
    m_crChooserText = theApp.m_crGrey[1];
    m_brChooser = QBrush(m_crChooserBack);
    // Without tracking, moves would arrive only with a button down and the resize cursor could not
    // appear while hovering.
    setMouseTracking(true);
    // Qt no longer erases the background before a paint, so paintEvent has to fill the whole
    // client area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CHeaderBar::~CHeaderBar() = default;

int CHeaderBar::ParentWidth() const
{
    return parentWidget() ? parentWidget()->width() : width();
}

int CHeaderBar::VisibleRight() const
{
    // x() is negative once the header is scrolled: in a parent 500 pixels wide with the header at
    // -240, R is 740.
    return ParentWidth() - x();
}

bool CHeaderBar::SetColumn(int index, int field, const QIcon& icon, int width)
{
    if (index < 0)
        return false;
    if (width <= 0)
        width = kDefaultWidth;
    const int total = GetColumnsWidth(0);
    int others = 0;
    if (index < GetColumnCount()) {
        others = total - m_columns[std::size_t(index)].width;
    } else {
        HeaderColumn column;
        // These edges are provisional, one pixel past the previous column; LayoutColumns replaces
        // them with edges that touch. Until then GetColumnsWidth counts the new column as at least
        // 120, even when a smaller width is stored below.
        column.left = m_columns.empty() ? 0 : m_columns.back().right + 1;
        column.right = column.left + kDefaultWidth;
        column.width = kDefaultWidth;
        m_columns.push_back(column);
        index = GetColumnCount() - 1;
        others = total;
    }
    // With 30,550 pixels taken by the others, a request for 120 is cut to 50 here; with 30,600
    // taken it becomes 0, which the last step raises to 1.
    width = std::min(width, kMaxTotal - others);
    width = std::min(width, ParentWidth() + 16);
    // Columns that already fill the total keep a sliver each, never a width of 0 or less.
    width = std::max(width, 1);
    HeaderColumn& column = m_columns[std::size_t(index)];
    column.width = width;
    column.field = field;
    column.sortIcon = icon;
    update();
    return true;
}

HeaderColumn CHeaderBar::GetColumn(int index) const
{
    // The result is a copy, so changing it does not change the header.
    return index >= 0 && index < GetColumnCount() ? m_columns[std::size_t(index)] : HeaderColumn();
}

int CHeaderBar::GetColumnsWidth(int n) const
{
    if (n <= 0 || n > GetColumnCount())
        n = GetColumnCount();
    qint64 sum = 0;
    for (int i = 0; i < n; ++i)
        sum += std::max(m_columns[std::size_t(i)].width, m_columns[std::size_t(i)].right - m_columns[std::size_t(i)].left);
    return int(std::min<qint64>(sum, kMaxReportedWidth));
}

// Places the columns from left to right in two passes, first those starting before R, then the
// rest. Chosen widths stay untouched; only the edges are adapted to the view, so a stretched or
// cut column gets its own width back when there is room.
void CHeaderBar::LayoutColumns(bool notify)
{
    const int R = VisibleRight();
    const int count = GetColumnCount();
    int x = 0;
    int c = 0;
    for (; c < count && x < R; ++c) {
        HeaderColumn& column = m_columns[std::size_t(c)];
        int d = x + column.width;
        // A visible column never passes R: it is stretched over a gap of up to 64 pixels or cut
        // when too wide. With R = 500 and widths 120, 120 and 200, the third would end at 440,
        // which is at least 436, so it ends at 500.
        if (d >= R - kStretch)
            d = R;
        if (c == count - 1 && R >= column.right)
            d = R;
        if (column.left != x || column.right != d) {
            column.left = x;
            column.right = d;
            if (notify)
                OnColumnsChanged(c, c);
        }
        x = d;
    }
    // Columns from R onwards keep their chosen widths and move without a notice, since none of
    // them is in view.
    for (; c < count; ++c) {
        HeaderColumn& column = m_columns[std::size_t(c)];
        column.left = x;
        column.right = x + column.width;
        x = column.right;
    }

    // The last first column: the grid may scroll until the columns from it on just fill the
    // view, but always far enough to leave 8 columns from the first shown.
    int last = 0;
    // Ten columns of 120 in a parent 616 wide: five columns reach the 600 needed, so column 5 is
    // the last first one. In a parent 1216 wide all ten are needed, giving 0, and the 8-column
    // rule raises it to 2.
    qint64 sum = 0;
    for (int i = count - 1; i >= 0; --i) {
        sum += m_columns[std::size_t(i)].width;
        if (sum >= ParentWidth() - 16) {
            last = i;
            break;
        }
    }
    last = std::max(last, count - kScrollColumns);
    if (last != m_nLastFirstColumn) {
        m_nLastFirstColumn = last;
        if (notify)
            OnColumnsChanged(-1, -1);
    }

    // The resize can call resizeEvent at once; the flag keeps that from starting another layout
    // inside this one.
    m_bLayingOut = true;
    resize(GetColumnsWidth(0), height());
    m_bLayingOut = false;
}

void CHeaderBar::RemoveAllColumns()
{
    // The last first column and the header's size keep their old values until the next
    // LayoutColumns.
    m_columns.clear();
    update();
}

int CHeaderBar::ColumnAt(int x) const
{
    // Neighbours share an edge pixel after layout, and the search from the left gives it to the
    // left one of the two.
    for (int i = 0; i < GetColumnCount(); ++i)
        if (m_columns[std::size_t(i)].left <= x && x <= m_columns[std::size_t(i)].right)
            return i;
    return -1;
}

int CHeaderBar::HitEdge(int x) const
{
    const int R = VisibleRight();
    const int count = GetColumnCount();
    for (int i = 0; i < count; ++i) {
        const HeaderColumn& column = m_columns[std::size_t(i)];
        // The column that reaches the view's right edge is grabbed anywhere near that edge.
        if (column.left < R && column.right >= R - 24 && x >= R - 8 && x <= R + 1999)
            return i;
        if (i < count - 1 && x >= column.right - 4 && x <= column.right + 4)
            return i;
    }
    return -1;
}

int CHeaderBar::GetVisibleColumnCount() const
{
    const int limit = ParentWidth() - 16;
    for (int i = 0; i < GetColumnCount(); ++i)
        if (m_columns[std::size_t(i)].left >= limit)
            return i;
    return GetColumnCount();
}

// ---- painting ---------------------------------------------------------------------------------

QRect CHeaderBar::TrackerRect(int x) const
{
    return QRect(x - 2, 0, 3, height());
}

void CHeaderBar::DrawTracker(int x)
{
    // Works as a toggle with one tracker at most: the same x removes it, another x moves it. Both
    // the old and the new strip are invalidated, as the picture changes only in paintEvent.
    if (m_trackerX == x) {
        m_trackerX.reset();
    } else {
        if (m_trackerX)
            update(TrackerRect(*m_trackerX));
        m_trackerX = x;
    }
    update(TrackerRect(x));
}

void CHeaderBar::UpdateFrom(int x)
{
    update(QRect(x, 0, std::max(0, width() - x), height()));
}

void CHeaderBar::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    const QPalette& colours = palette();
    const int right = width(), bottom = height();
    const QRect client = rect();
    dc.fillRect(client, colours.button());
    dc.setPen(Qt::black);
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(client.adjusted(0, 0, -1, -1));
    dc.setPen(colours.color(QPalette::Light));
    PixelLine(dc, 1, 1, right - 1, 1);
    PixelLine(dc, 1, 2, 1, bottom - 1);
    dc.setPen(colours.color(QPalette::Dark));
    PixelLine(dc, right - 2, bottom - 2, right - 2, 1);
    PixelLine(dc, right - 2, bottom - 2, 1, bottom - 2);

    const int R = VisibleRight();
    const QFontMetrics metrics(font());
    for (int i = 0; i < GetColumnCount(); ++i) {
        // Once a column has reached R, those after it lie outside the view and need no painting.
        if (i > 0 && m_columns[std::size_t(i - 1)].right >= R)
            break;
        const HeaderColumn& column = m_columns[std::size_t(i)];
        // The text box ends where the 18-pixel chooser strip begins, and the icon below is centred
        // on that strip at right - 9. A column 120 wide leaves 101 pixels for the label, or 85
        // beside a sort mark.
        QRect box(QPoint(column.left + 2, client.top() + 1), QPoint(column.right - 18, client.bottom() - 1));
        m_dropDownIcon.paint(&dc, QRect(column.right - 25, (bottom - 32) / 2, 32, 32));
        if (!column.sortIcon.isNull()) {
            column.sortIcon.paint(&dc, QRect(box.left(), box.top() + 2, 16, 16));
            box.setLeft(box.left() + 16);
        }
        const QString label = GetFieldLabel(column.field);
        // A label too long for its box is aligned left so that its beginning stays readable;
        // centring would cut both ends.
        const int align = metrics.horizontalAdvance(label) <= box.width() ? Qt::AlignHCenter : Qt::AlignLeft;
        dc.setPen(colours.color(QPalette::ButtonText));
        if (box.width() > 0)
            dc.drawText(box, align | Qt::AlignVCenter | Qt::TextSingleLine, label);
        dc.setPen(Qt::black);
        PixelLine(dc, column.right - 18, 1, column.right - 18, bottom - 1);
        // The column at R gets a single dark line, while a boundary between two columns is a dark,
        // black and light groove three pixels wide.
        if (column.right >= R) {
            dc.setPen(colours.color(QPalette::Dark));
            PixelLine(dc, column.right - 1, 1, column.right - 1, bottom - 1);
        } else {
            dc.setPen(colours.color(QPalette::Dark));
            PixelLine(dc, column.right - 3, 1, column.right - 3, bottom - 1);
            dc.setPen(Qt::black);
            PixelLine(dc, column.right - 2, 1, column.right - 2, bottom - 1);
            dc.setPen(colours.color(QPalette::Light));
            PixelLine(dc, column.right - 1, 1, column.right - 1, bottom - 1);
        }
    }

    if (m_trackerX) {
        // Inverted, with a grey backward-diagonal hatch: what a pattern-invert blit does.
        const QRect r = TrackerRect(*m_trackerX);
        // XOR with white turns a channel value of 0xC0 into 0x3F, and the hatch lines turn that
        // into 0x40. The background was filled afresh above, so repeated paints do not cancel the
        // inversion.
        dc.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        dc.fillRect(r, Qt::white);
        dc.fillRect(r, QBrush(QColor(127, 127, 127), Qt::BDiagPattern));
    }
}

// ---- sizes and the mouse -------------------------------------------------------------------------

void CHeaderBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_bLayingOut && !isMinimized())
        LayoutColumns(true);
}

bool CHeaderBar::IsOverEdge(const QPoint& pos) const
{
    // Points within 8 pixels of the border of the parent's client area do not count as an edge,
    // whatever HitEdge says.
    const QWidget* parent = parentWidget();
    if (parent && !parent->rect().adjusted(8, 8, -8, -8).contains(mapToParent(pos)))
        return false;
    return HitEdge(pos.x()) >= 0;
}

void CHeaderBar::EndDrag()
{
    // Passing the tracker's own position makes DrawTracker remove it; when it is already gone,
    // only the drag state and the cursor are reset.
    if (m_trackerX)
        DrawTracker(*m_trackerX);
    m_nResizeColumn = -1;
    unsetCursor();
}

void CHeaderBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    // Edges are tested first because their grab range overlaps the chooser zone at the column's
    // right.
    if (IsOverEdge(pos)) {
        m_nResizeColumn = HitEdge(pos.x());
        // The width change is measured from the point pressed, not from the edge, so grabbing a
        // few pixels beside the edge does not make the width jump.
        m_nStartX = m_nTrackX = pos.x();
        m_nTrackY = pos.y();
        DrawTracker(m_nTrackX);
        return;
    }
    const int c = ColumnAt(pos.x());
    if (c < 0)
        return;
    const HeaderColumn& column = m_columns[std::size_t(c)];
    if (pos.x() < column.left + kZone && !column.sortIcon.isNull()) {
        OnSortRequest(c);
        update(QRect(column.left, 0, column.right - column.left + 1, height()));
    } else if (pos.x() > column.right - kZone) {
        if (!OpenChooser(c))
            platform::framework::Beep();
    }
}

void CHeaderBar::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_nResizeColumn >= 0) {
        // The button was released without this widget hearing of it; the drag is dropped and the
        // width stays as it was.
        if (!(event->buttons() & Qt::LeftButton)) {
            EndDrag();
            return;
        }
        const HeaderColumn& column = m_columns[std::size_t(m_nResizeColumn)];
        // Too narrow a position is ignored and the tracker waits at the last accepted one. A
        // column 120 wide can be dragged 55 pixels to the left, leaving 65, but not 56.
        if ((column.right - column.left) + (pos.x() - m_nStartX) <= kMinWidth)
            return;
        DrawTracker(m_nTrackX);
        m_nTrackX = pos.x();
        m_nTrackY = pos.y();
        DrawTracker(m_nTrackX);
        return;
    }
    if (IsOverEdge(pos))
        setCursor(theApp.GetSharedCursor(IDC_RESIZE));
    else
        unsetCursor();
}

void CHeaderBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_nResizeColumn < 0) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const int c = m_nResizeColumn;
    if (m_trackerX)
        DrawTracker(*m_trackerX);
    HeaderColumn& column = m_columns[std::size_t(c)];
    // The tracker's last accepted position counts, not the release point, so the user gets the
    // width that was shown. The base is the laid-out extent, so a column stretched from 200 to 260
    // starts from 260.
    const int change = m_nTrackX - m_nStartX;
    const int newWidth = (column.right - column.left) + change;
    // Moves already stop above the minimum, so this catches a column that was narrower before the
    // drag and was released without an accepted move.
    if (newWidth < kMinWidth) {
        EndDrag();
        return;
    }
    column.width = newWidth;
    // The boundary between the last two columns moves: what the next-to-last gains the last
    // gives up, down to the narrowest width a drag leaves.
    if (c == GetColumnCount() - 2) {
        HeaderColumn& last = m_columns.back();
        // Dragging the boundary by +100 with a last column of 150 would leave it 50, so it gets
        // 64.
        last.width = std::max(kMinWidth, last.width - change);
    }
    const int from = column.left;
    // Layout comes before the notice so that OnColumnsChanged finds the final edges. Columns left
    // of this one keep their places, hence the repaint from its left edge only.
    LayoutColumns(true);
    UpdateFrom(from);
    OnColumnsChanged(c, GetColumnCount() - 1);
    EndDrag();
}

void CHeaderBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Qt delivers the second press of a quick pair as a double click; passing it on lets two
        // fast clicks on a sort mark count as two requests.
        mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::RightButton)
        return;
    const int c = ColumnAt(event->position().toPoint().x());
    if (c < 0)
        return;
    m_columns[std::size_t(c)].width = kDefaultWidth;
    const int from = m_columns[std::size_t(c)].left;
    LayoutColumns(true);
    UpdateFrom(from);
    OnColumnsChanged(c, GetColumnCount() - 1);
}

// ---- the field chooser ----------------------------------------------------------------------------

bool CHeaderBar::OpenChooser(int column)
{
    if (column < 0 || column >= GetColumnCount())
        return false;
    if (m_pChooser) {
        m_pChooser->hide();
        // Deletion waits for the event loop, so a handler of the old chooser that is still running
        // can finish first.
        m_pChooser->deleteLater();
        m_pChooser.clear();
    }
    QStringList labels;
    GetFieldLabels(labels);
    const HeaderColumn& c = m_columns[std::size_t(column)];
    auto* chooser = new CGridFieldCombo(this, column);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int screenHeight = screen ? screen->geometry().height() : 768;
    // Twelve pixels per label, for at least 8 labels and at most half the screen: 3 labels give
    // 96, 20 give 240, and 100 on a screen 1080 high give 540.
    const int listHeight = std::min(int(std::max<qsizetype>(labels.size(), 8)) * 12, screenHeight / 2);
    chooser->setGeometry(c.left, 0, std::max(1, c.right - c.left), height());
    chooser->SetListHeight(listHeight);
    if (theApp.m_bDarkBackground)
        chooser->SetColours(m_crChooserBack, m_crChooserText);
    chooser->addItems(labels);
    // A label missing from the list gives -1, which leaves the combo box without a selection.
    const int current = int(labels.indexOf(GetFieldLabel(c.field)));
    chooser->setCurrentIndex(current);
    m_pChooser = chooser;
    chooser->show();
    chooser->setFocus();
    chooser->showPopup();
    return true;
}

// Swaps fields rather than letting one show twice: with fields 3, 7 and 9, choosing 9 in the first
// column gives 9, 7 and 3. An unknown label or the field already shown only hides the chooser.
void CHeaderBar::OnFieldChosen(int column, const QString& label)
{
    if (m_pChooser)
        m_pChooser->hide();
    if (column < 0 || column >= GetColumnCount())
        return;
    const int field = FindField(label);
    HeaderColumn& c = m_columns[std::size_t(column)];
    if (field < 0 || field == c.field)
        return;
    const int old = c.field;
    c.field = field;
    update(QRect(c.left, 0, c.right - c.left + 1, height()));
    OnColumnsChanged(column, column);
    for (int i = 0; i < GetColumnCount(); ++i) {
        if (i == column || m_columns[std::size_t(i)].field != field)
            continue;
        HeaderColumn& other = m_columns[std::size_t(i)];
        other.field = old;
        update(QRect(other.left, 0, other.right - other.left + 1, height()));
        OnColumnsChanged(i, i);
        break;
    }
}

void CHeaderBar::OnChooserClosed()
{
    if (m_pChooser)
        m_pChooser->hide();
    // No field changed, so the notice names no column; it has the same form as the one
    // LayoutColumns sends when the last first column moves.
    OnColumnsChanged(-1, -1);
}
