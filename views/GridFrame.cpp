/*
 * Stacks the column header above the grid view inside one client widget and moves the column
 * layout between the header and the collection document. OnCreate builds the widgets and must run
 * before BuildColumns, which does nothing without a header. Column changes and sort requests from
 * the header are passed on to the view. SaveColumnLayout takes the opposite way to BuildColumns
 * and also runs when the frame is destroyed, together with the storing of the window placement.
 */
#include "GridFrame.h"

#include "GridHeaderBar.h"
#include "GridView.h"
#include "ThumbFrame.h"

#include "app/KesApp.h"
#include "app/WindowPlacement.h"
#include "document/KesDoc.h"

#include "platform/framework/Document.h"
#include "platform/framework/FormatMessage.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMetaObject>
#include <QScreen>

#include <algorithm>
#include <set>

CGridFrame::CGridFrame() = default;

CGridView* CGridFrame::GetGridView() const
{
    return dynamic_cast<CGridView*>(GetActiveView());
}

CKesDoc* CGridFrame::GetLayoutDocument() const
{
    auto* doc = dynamic_cast<CKesDoc*>(GetActiveDocument());
    // With a master set, the layout is read from and written to the root document, while the
    // records still come from the frame's own document.
    return doc && doc->m_pMaster ? doc->GetRootDocument() : doc;
}

void CGridFrame::OnCreate()
{
    // The client widget doubles as the sign that the frame is built, so a repeated call leaves the
    // widgets and callbacks alone.
    if (m_pClient)
        return;
    CGridView* view = GetGridView();
    m_pClient = new QWidget;
    m_pHeader = new CGridHeaderBar(m_pClient);
    m_pHeader->m_onColumnsChanged = [this](int first, int last) { OnColumnsChanged(first, last); };
    m_pHeader->m_onSortRequest = [this](int column) { OnSortRequest(column); };
    m_pHeader->setGeometry(0, 0, std::max(1, width()), kHeaderHeight);
    if (view)
        view->setParent(m_pClient);
    setWidget(m_pClient);
    m_pClient->installEventFilter(this);
    m_pHeader->show();
    // Qt hides a widget when its parent changes, so the view has to be shown again.
    if (view)
        view->show();
    PlaceChildren();
    m_bFirstActivation = true;
}

bool CGridFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pClient && event->type() == QEvent::Resize)
        PlaceChildren();
    return ChildFrame::eventFilter(watched, event);
}

void CGridFrame::PlaceChildren()
{
    if (!m_pClient)
        return;
    const int headerHeight = m_pHeader ? kHeaderHeight : 0;
    // The view gets what the header leaves: a client 300 high gives it 280 from y 20, and one
    // below 20 gives it 0 instead of a negative height.
    if (CGridView* view = GetGridView())
        view->setGeometry(0, headerHeight, m_pClient->width(), std::max(0, m_pClient->height() - headerHeight));
    if (m_pHeader) {
        m_pHeader->LayoutColumns(false);
        m_pHeader->update();
    }
}

void CGridFrame::OnColumnsChanged(int first, int last)
{
    if (CGridView* view = GetGridView())
        view->OnColumnsChanged(first, last);
}

void CGridFrame::OnSortRequest(int column)
{
    if (CGridView* view = GetGridView())
        view->OnSortRequest(column);
}

// ---- placement and caption ----------------------------------------------------------------------

void CGridFrame::ActivateFrame()
{
    if (m_bFirstActivation) {
        CThumbFrame::PlaceAtFirstActivation(this, PLACEMENT_ENTRY, CThumbFrame::ClientAreaOf(this));
        m_bFirstActivation = false;
        // Noted at once, so that OnDestroy has a rectangle to store even if the frame is maximized
        // or minimized by then.
        m_normalRect = geometry();
    }
    ChildFrame::ActivateFrame();
}

void CGridFrame::OnDestroy()
{
    if (!isMaximized() && !isMinimized())
        m_normalRect = geometry();
    CThumbFrame::StorePlacement(this, PLACEMENT_ENTRY, m_normalRect);
    SaveColumnLayout();
}

void CGridFrame::OnUpdateFrameTitle()
{
    const platform::framework::Document* doc = GetActiveDocument();
    QString caption = LoadKesString(IDS_GRID_CAPTION);
    if (caption.isEmpty())
        caption = QStringLiteral("%s");
    const QString title = doc ? doc->GetTitle() : QString();
    setWindowTitle(doc ? platform::framework::FormatMessageText(caption, title) : QString());
}

// ---- the column layout --------------------------------------------------------------------------

std::vector<CGridFrame::Column> CGridFrame::StoredColumns(const QVector<std::uint16_t>& order, const QVector<std::uint16_t>& widths,
                                                          int fieldCount, const std::function<bool(int)>& visible)
{
    std::vector<Column> columns;
    std::set<int> shown;
    // The stored layout comes from a file: a field it names twice, or one this collection
    // lacks, is left out, and a missing width is the default.
    for (int j = 0; j < order.size(); ++j) {
        // Widths go by position in the stored order, so a skipped entry uses up its width too.
        // With 4 fields, all visible, order {3, 3, 9, 1} and widths {50, 60, 70} give field 3 at
        // 50 and field 1 at the default; the second loop then adds field 2.
        const int field = order[j];
        if (field < 1 || field >= fieldCount || !visible(field) || shown.count(field))
            continue;
        shown.insert(field);
        columns.push_back({field, j < widths.size() ? int(widths[j]) : CHeaderBar::kDefaultWidth});
    }
    // Fields visible now and not stored: at the right, at the default width (a width stored at
    // the new column's index belongs to another field).
    for (int field = 1; field < fieldCount; ++field) {
        if (!visible(field) || shown.count(field))
            continue;
        shown.insert(field);
        columns.push_back({field, CHeaderBar::kDefaultWidth});
    }
    return columns;
}

void CGridFrame::BuildColumns(bool notify)
{
    if (!m_pHeader)
        return;
    // Cleared before the checks, so without an open set the header ends up empty instead of
    // keeping old columns.
    m_pHeader->RemoveAllColumns();
    CKesDoc* doc = GetLayoutDocument();
    auto* own = dynamic_cast<CKesDoc*>(GetActiveDocument());
    if (doc && own && own->m_mainSet.IsOpen()) {
        const CKesSet& set = own->m_mainSet;
        const auto visible = [&set](int field) {
            const CColumnInfo* column = set.Column(field);
            return column && !column->m_bHidden;
        };
        // The columns start without a sort mark; the view's UpdateSortMarks puts the icons on.
        const QIcon& icon = theApp.GetSharedIcon(CHeaderBar::IDI_SORT_NONE);
        const auto columns = StoredColumns(doc->m_gridColumnOrder, doc->m_gridColumnWidths, set.GetColumnCount(), visible);
        for (std::size_t i = 0; i < columns.size(); ++i)
            m_pHeader->SetColumn(int(i), columns[i].field, icon, columns[i].width);
    }
    m_pHeader->LayoutColumns(notify);
    m_pHeader->update();
}

void CGridFrame::SaveColumnLayout()
{
    CKesDoc* doc = GetLayoutDocument();
    if (!m_pHeader || !doc)
        return;
    const int n = m_pHeader->GetColumnCount();
    bool modified = false;
    if (doc->m_gridColumnOrder.size() != n || doc->m_gridColumnWidths.size() != n) {
        doc->m_gridColumnOrder.resize(n);
        doc->m_gridColumnWidths.resize(n);
        modified = true;
    }
    for (int i = 0; i < n; ++i) {
        const HeaderColumn column = m_pHeader->GetColumn(i);
        // The document holds 16-bit values: without the clamp 70000 would wrap to 4464 and -1
        // would become 65535.
        const auto field = std::uint16_t(std::clamp(column.field, 0, 0xFFFF));
        const auto width = std::uint16_t(std::clamp(column.width, 0, 0xFFFF));
        if (doc->m_gridColumnOrder[i] != field || doc->m_gridColumnWidths[i] != width) {
            doc->m_gridColumnOrder[i] = field;
            doc->m_gridColumnWidths[i] = width;
            modified = true;
        }
    }
    // An unchanged layout still goes on when the document is already modified, so its other
    // changes are saved here too.
    if (!modified && !doc->IsModified())
        return;
    // A read-only collection file is not written (its owner was told when it opened); a file
    // that could not be written says so once, not again when the collection closes.
    if (doc->m_bReadOnly)
        return;
    // A collection without a path keeps this flag, so the new layout stays marked as unsaved.
    doc->SetModifiedFlag(true);
    if (doc->GetPathName().isEmpty())
        return;
    if (!doc->OnSaveDocument(doc->GetPathName()))
        doc->SetModifiedFlag(false);
}
