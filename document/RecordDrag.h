#pragma once

#include <QStringList>

#include <cstdint>
#include <vector>

class CKesDoc;
class QMimeData;
class QWidget;

// The private format of a drag of records: "<process id> <id> <id> ...". Only this process
// takes such a drag; the same drag also carries text/uri-list with the records' files, for
// other programs.
inline constexpr const char* kRecordDragMimeType = "application/x-kestrela-records";

// The records of the drag going on, shared by every view of every open document: the document
// they come from (null when no drag is on) and their identifiers. Valid only during one drag;
// every drop empties both.
extern CKesDoc* g_dragSourceDoc;
extern std::vector<std::int32_t> g_draggedRecordIds;

// A drag of `doc`'s selected records (or its current one) starts.
void BeginRecordDrag(CKesDoc* doc);
// Both globals emptied.
void ClearRecordDrag();
// The widget is the main window's own background: its MDI area outside every window, or the
// main window itself (a tool bar, the status bar or a window's contents are not).
bool IsMainWindowBackground(const QWidget* widget);

// The data of the drag going on: the private format, and the records' files that exist (their
// stored locations resolved through the volume table) as URLs.
QMimeData* MakeRecordDragData();
// The data carries a drag of records (from any running copy).
bool IsRecordDrag(const QMimeData* data);
// The data is the drag of records this process has going on, and its source is still open.
bool IsOwnRecordDrag(const QMimeData* data);
// The local files a drop carries, in the order given (other URLs left out).
QStringList DroppedFilePaths(const QMimeData* data);
