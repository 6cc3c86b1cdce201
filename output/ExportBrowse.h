#pragma once

#include <QString>

#include <functional>

class QWidget;

// The file and folder choices of the export dialogs, in one place: each answers the chosen
// path, or an empty text when the user cancelled. Tests set a handler so that no dialog waits.
enum class ExportBrowseKind {
    Folder,       // a folder from the folder browser, starting in `start`
    SiteFolder,   // the site's folder from the folder dialog, starting in `start`
    CardFile,     // the card file to write (save dialog, overwrite prompt), starting at `start`
    TemplateFile, // an existing ".htt" template, starting in the folder `start`
};

QString ExportBrowse(QWidget* parent, ExportBrowseKind kind, const QString& start);

using ExportBrowseHandler = std::function<QString(ExportBrowseKind kind, const QString& start)>;
void SetExportBrowseHandler(ExportBrowseHandler handler);  // empty: the real dialogs
