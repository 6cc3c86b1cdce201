#pragma once

#include <QString>

#include <functional>

// The progress display of the long operations of this layer (deleting records, creating
// keywords, the long-text search). The main window draws it; it registers its progress bar
// here at start-up, since this layer cannot see the window. Without a handler nothing is shown.
//
// The arguments are those of the main window's progress bar: show it with current of total and
// the text, or (show false) hide it; a negative number is left out of the counter pane.
using OperationProgressHandler = std::function<void(long current, long total, bool show, const QString& text)>;
void SetOperationProgressHandler(OperationProgressHandler handler);
void SetOperationProgress(long current, long total, bool show, const QString& text = QString());
