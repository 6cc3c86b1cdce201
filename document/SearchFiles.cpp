/*
 * Gives the search dialogs their file choice, whole-file writing and size-limited reading, with
 * two process-wide hooks that can replace the modal run and the file dialog. A hook stays in force
 * for later calls until its setter is given an empty function. Choosing only yields a path, which
 * the caller then hands to the read or write function.
 */
#include "SearchFiles.h"

#include "media/PreviewFileDialog.h"
#include "platform/framework/Dialog.h"

#include <QFile>
#include <QFileDialog>
#include <QSaveFile>

namespace {
SearchFileChooser g_chooser;
SearchDialogRunner g_runner;
}  // namespace

int RunSearchDialog(platform::framework::Dialog& dialog)
{
    return g_runner ? g_runner(dialog) : dialog.DoModal();
}

void SetSearchDialogRunner(SearchDialogRunner runner)
{
    g_runner = std::move(runner);
}

void SetSearchFileChooser(SearchFileChooser chooser)
{
    g_chooser = std::move(chooser);
}

QString ChooseSearchFile(QWidget* parent, bool save, const QString& defaultExt, const QString& fileName,
                         const QString& filter)
{
    if (g_chooser)
        return g_chooser(save, defaultExt, fileName);
    QFileDialog dialog(parent);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(defaultExt);
    dialog.setNameFilters(CPreviewFileDialog::NameFilters(filter));
    // A name with * is a pattern rather than a file, so it is not preselected.
    if (!fileName.contains(QLatin1Char('*')))
        dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

bool SaveSearchFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool LoadSearchFile(const QString& path, qint64 maxSize, QByteArray* bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxSize)
        return false;
    *bytes = file.read(maxSize + 1);
    // The read asks for one byte beyond the limit, so a file that grew after the size check still
    // fails: with a limit of 100, 101 bytes are refused.
    return file.error() == QFileDevice::NoError && bytes->size() <= maxSize;
}
