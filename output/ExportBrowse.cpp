/*
 * Gets a path for the export dialogs, from the process-wide handler when one is set and otherwise
 * from the dialog that fits the requested kind.
 */
#include "ExportBrowse.h"

#include "media/FolderDialog.h"

#include <QFileDialog>

namespace {
ExportBrowseHandler& Handler()
{
    // Built on first use, so a handler can be set at any point of the program's start.
    static ExportBrowseHandler handler;
    return handler;
}
}  // namespace

void SetExportBrowseHandler(ExportBrowseHandler handler)
{
    Handler() = std::move(handler);
}

QString ExportBrowse(QWidget* parent, ExportBrowseKind kind, const QString& start)
{
    // An empty function object tests false, which is how setting an empty handler brings the real
    // dialogs back.
    if (Handler())
        return Handler()(kind, start);
    switch (kind) {
    case ExportBrowseKind::Folder: {
        QString path = start;
        return BrowseForFolder(path, parent) ? path : QString();
    }
    case ExportBrowseKind::SiteFolder: {
        CFolderDialog dialog(parent);
        dialog.setDirectory(CFolderDialogBase::StartFolder(start));
        return dialog.DoModal() == 1 ? dialog.GetFolder() : QString();
    }
    case ExportBrowseKind::CardFile: {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // AnyFile accepts a name that does not exist yet. The default suffix completes a name
        // typed without one: "card" becomes "card.exe".
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(QStringLiteral("exe"));
        dialog.setNameFilters({QStringLiteral("Player (*.exe)"), QStringLiteral("Data (*.mav)")});
        dialog.selectFile(start);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                       : QString();
    }
    case ExportBrowseKind::TemplateFile: {
        QFileDialog dialog(parent, QString(), start);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // Unlike the card file, the template has to exist already.
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(QStringLiteral("htt"));
        dialog.setNameFilter(QStringLiteral("HTML Template Files (*.htt)"));
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                       : QString();
    }
    }
    // Reached only by a value outside the enumeration; it reads as cancelled.
    return {};
}
