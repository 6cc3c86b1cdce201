#pragma once

#include <cstdint>
#include <vector>

class CKesDoc;
class QWidget;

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
