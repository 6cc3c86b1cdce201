#pragma once

#include "database/RecordIDList.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CKesDoc;
class QPrinter;
class QTemporaryDir;
class QWidget;
namespace platform::framework {
class DocTemplate;
class EventHost;
}

// What the benchmarks that run the program's documents and views share.
namespace kes::bench {

// The program as a benchmark runs it; made at the start of main(), right after the temporary
// folder `dir`. The surroundings in `dir` (PrepareEnvironment) come before the application
// object, then the English bundle from the build tree (KES_BUILD_RESOURCE_DIR), message boxes
// printed and answered OK, and the working folder in `dir`. kExportFolders: the user's data
// folder in `dir` too, and the build tree's resource folder as the program's, where a card or
// a site finds its templates and the card player.
class Program {
public:
    enum Folders { kProgramFolders, kExportFolders };
    Program(const QTemporaryDir& dir, int& argc, char** argv, Folders folders = kProgramFolders);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

private:
    std::unique_ptr<platform::framework::EventHost> m_host;
};

// Idle passes until no window wants more; the number that did work.
int RunIdle();
// The outermost widget that holds `widget`: the window to size and show for a view.
QWidget* OutermostWidget(QWidget* widget);

// The thumbnail window's document template, as the application registers it.
std::unique_ptr<platform::framework::DocTemplate> ThumbnailTemplate();

// Opens `doc` on a new, empty SQLite collection at `path`; false (and a line on stderr) when
// it cannot be made.
bool OpenNewCollection(CKesDoc& doc, const QString& path);
// A new, empty SQLite collection at `path`, open as a document of `templ`; null (and a line on
// stderr) when it cannot be made.
CKesDoc* NewCollection(platform::framework::DocTemplate& templ, const QString& path);
// A new collection at `path` that `fill` writes into in one transaction, closed again. The
// seconds the filling took, its commit included; negative when the collection cannot be made
// or `fill` fails.
double MakeCollection(platform::framework::DocTemplate& templ, const QString& path,
                      const std::function<bool(CKesDoc&)>& fill = {});

// The collection at `path` opened in a window of `templ`; null (and a line on stderr) when
// `path` is empty (a collection that was not made), or it cannot be opened or shows no view.
CKesDoc* OpenCollection(platform::framework::DocTemplate& templ, const QString& path);

// A printer that writes A4 pages without margins at `dpi` to the PDF file `path`.
std::unique_ptr<QPrinter> PdfPrinter(const QString& path, int dpi);

// Large pictures in a collection of their own, read once so that the page cache holds them,
// and the time their thumbnails alone take: what a card or a site of them is weighed against.
struct PictureCollection {
    QStringList files;
    CRecordIDList ids;              // the files' records, in the files' order
    std::unique_ptr<CKesDoc> doc;   // null when the pictures or the collection could not be made
    double thumbnails = 0;          // seconds for every file's thumbnail (TimeThumbnails)
};
// `count` pictures (MakePictures, a few different ones) in `dir`, added fast to a new collection
// `fileName` there, and their thumbnails timed in a `box`-pixel square.
PictureCollection MakePictureCollection(const QTemporaryDir& dir, const QString& fileName, int count, int box);

}  // namespace kes::bench
