#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;

namespace platform::framework {
class Dialog;
}

// Runs one of the search, keyword and sort dialogs modally: DoModal, or the runner when one
// is set (tests drive the dialog there, usually through Create, and return its result).
int RunSearchDialog(platform::framework::Dialog& dialog);
using SearchDialogRunner = std::function<int(platform::framework::Dialog& dialog)>;
void SetSearchDialogRunner(SearchDialogRunner runner);

// The files of the search dialogs (saved searches, keyword queries): choosing one, writing it
// whole or not at all, and reading it with a size limit.

// Asks for a file: `save` a save dialog (read-only hidden, overwriting confirmed), else an open
// dialog for an existing file. `filter` is a list of "text|patterns|" pairs. The chosen path,
// empty after Cancel.
QString ChooseSearchFile(QWidget* parent, bool save, const QString& defaultExt, const QString& fileName,
                         const QString& filter);
// When set, ChooseSearchFile asks the chooser instead of showing a dialog (tests).
using SearchFileChooser = std::function<QString(bool save, const QString& defaultExt, const QString& fileName)>;
void SetSearchFileChooser(SearchFileChooser chooser);

// Writes through a temporary file renamed into place, so a failure keeps the old file.
bool SaveSearchFile(const QString& path, const QByteArray& bytes);
// False when the file cannot be read or is larger than `maxSize`.
bool LoadSearchFile(const QString& path, qint64 maxSize, QByteArray* bytes);
