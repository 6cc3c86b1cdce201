// Records dragged between windows: dropped into a collection or a portfolio, reordered inside
// their portfolio, or dragged out of a portfolio onto the main window's background.

#include "KesDoc.h"
#include "RangeHint.h"
#include "RecordDrag.h"

#include "app/KesApp.h"
#include "database/PortfolioOperations.h"

#include "platform/framework/Beep.h"
#include "platform/framework/WaitCursor.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

// Carries records from one window to another through two globals, the document where a drag began
// and the identifiers it took along. BeginRecordDrag fills them, MakeRecordDragData writes the
// identifiers into the mime data with the process id, and IsOwnRecordDrag compares that data with
// the globals. A drag ends in DropRecords, MoveDraggedRecords or EndDragOut, and each of these
// empties both globals before it returns, so a drag is used once.
CKesDoc* g_dragSourceDoc = nullptr;
std::vector<std::int32_t> g_draggedRecordIds;

void BeginRecordDrag(CKesDoc* doc)
{
    g_dragSourceDoc = doc;
    g_draggedRecordIds.clear();
    if (doc)
        doc->ForEachSelected([](std::int32_t id) { g_draggedRecordIds.push_back(id); });
}

void ClearRecordDrag()
{
    g_dragSourceDoc = nullptr;
    g_draggedRecordIds.clear();
}

bool IsMainWindowBackground(const QWidget* widget)
{
    const QWidget* main = theApp.m_pMainWnd;
    if (!main || !widget)
        return false;
    if (widget == main)
        return true;
    if (const auto* window = qobject_cast<const QMainWindow*>(main))
        if (const auto* area = qobject_cast<const QMdiArea*>(window->centralWidget()))
            return widget == area || widget == area->viewport();
    return false;
}

namespace {

// The source document is one of the open documents.
bool IsOpenDocument(const CKesDoc* doc)
{
    // Portfolios are looked up through the documents in m_docList. `doc` is compared as an address
    // and not dereferenced, so a document that has closed can be asked about.
    return doc && std::any_of(theApp.m_docList.begin(), theApp.m_docList.end(), [doc](platform::framework::Document* p) {
        auto* d = dynamic_cast<CKesDoc*>(p);
        return d && (d == doc || std::find(d->m_portfolioDocs.begin(), d->m_portfolioDocs.end(), doc) != d->m_portfolioDocs.end());
    });
}

}  // namespace

QMimeData* MakeRecordDragData()
{
    // Handed over to the caller, who owns it.
    auto* data = new QMimeData;
    // Process 4242 dragging records 7 and 12 gives "4242 7 12". The process id tells two running
    // copies of the program apart.
    QByteArray payload = QByteArray::number(QCoreApplication::applicationPid());
    for (const std::int32_t id : g_draggedRecordIds)
        payload += ' ' + QByteArray::number(id);
    data->setData(QLatin1String(kRecordDragMimeType), payload);
    // The file URLs let other programs accept the drag as files.
    if (g_dragSourceDoc) {
        QList<QUrl> urls;
        for (const QString& path : g_dragSourceDoc->ExistingRecordFiles(g_draggedRecordIds))
            urls << QUrl::fromLocalFile(path);
        data->setUrls(urls);
    }
    return data;
}

bool IsRecordDrag(const QMimeData* data)
{
    return data && data->hasFormat(QLatin1String(kRecordDragMimeType));
}

QStringList DroppedFilePaths(const QMimeData* data)
{
    QStringList paths;
    if (data)
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
    return paths;
}

bool IsOwnRecordDrag(const QMimeData* data)
{
    if (!IsRecordDrag(data) || !g_dragSourceDoc || !IsOpenDocument(g_dragSourceDoc))
        return false;
    const QList<QByteArray> parts = data->data(QLatin1String(kRecordDragMimeType)).split(' ');
    bool ok = false;
    if (parts.isEmpty() || parts.front().toLongLong(&ok) != QCoreApplication::applicationPid() || !ok)
        return false;
    // Number, values and order must all match, so the data of an earlier drag is not taken for the
    // current one.
    if (std::size_t(parts.size() - 1) != g_draggedRecordIds.size())
        return false;
    for (int i = 1; i < parts.size(); ++i)
        if (parts[i].toInt() != g_draggedRecordIds[std::size_t(i - 1)])
            return false;
    return true;
}

QStringList CKesDoc::ExistingRecordFiles(const std::vector<std::int32_t>& ids)
{
    QStringList files;
    for (const std::int32_t id : ids) {
        QString stored, resolved;
        // A record without an existing file is left out, so the result can be shorter than `ids`
        // and does not match it by index.
        if (ResolveRecordPath(id, stored, resolved) && !resolved.isEmpty() && QFileInfo(resolved).isFile())
            files << resolved;
    }
    return files;
}

void CKesDoc::ForEachSelected(const std::function<void(std::int32_t id)>& callback)
{
    for (const int position : SelectedPositions())
        if (const std::int32_t id = m_mainSet.GetIDAt(position); id > 0)
            callback(id);
}

void CKesDoc::DropRecords()
{
    if (theApp.IsBusy() || g_draggedRecordIds.empty() || !g_dragSourceDoc) {
        ClearRecordDrag();
        return;
    }
    CKesDoc* source = g_dragSourceDoc;
    // The source may have closed while the drag was on.
    const bool open = IsOpenDocument(source);
    // Taken into a local and cleared before the work starts, because the copy can show dialogs and
    // the globals may change while they are up.
    const std::vector<std::int32_t> ids = std::move(g_draggedRecordIds);
    ClearRecordDrag();
    if (!open)
        return;
    platform::framework::WaitCursor wait;
    // A portfolio takes records from any source, since AddIdsToPortfolio copies those of another
    // collection first. A collection ignores records that are already its own.
    if (IsPortfolio()) {
        AddIdsToPortfolio(source, ids, false);
    } else if (source->GetRootDocument() != this) {
        std::vector<std::int32_t> copied;
        CopyRecordsBetweenDocuments(source, ids, copied);
    }
    ClearRecordDrag();
}

void CKesDoc::MoveDraggedRecords(int target)
{
    if (target < 0 || g_draggedRecordIds.empty()) {
        ClearRecordDrag();
        return;
    }
    // A single record dropped on its own place needs no move.
    if (g_draggedRecordIds.size() == 1 && m_mainSet.GetIDAt(target) == g_draggedRecordIds.front()) {
        ClearRecordDrag();
        return;
    }
    const std::vector<std::int32_t> ids = std::move(g_draggedRecordIds);
    ClearRecordDrag();
    if (!IsPortfolio())
        return;
    // The selection goes by position, and the move gives the records new positions.
    m_selection.RemoveAll(true);
    m_selection.SetCurrent(0);
    if (!MoveInPortfolio(m_mainSet, ids, target) || !ReopenMainSet())
        platform::framework::Beep();
    // Sent after a failure too, so that the views show the list as it stands.
    CRangeHint reload(HINT_RELOAD_ALL, -1, -1);
    NotifyViews(nullptr, 0, &reload);
}

void CKesDoc::EndDragOut()
{
    // What is deleted follows the selection; the dragged identifiers merely show that a drag is
    // under way. In a collection, dragging out deletes nothing.
    if (IsPortfolio() && !g_draggedRecordIds.empty())
        DeleteSelectedRecords(false);
    ClearRecordDrag();
}
