// The program's surroundings for the benchmarks that run its documents and views.

#include "BenchProgram.h"

#include "BenchPictures.h"
#include "BenchSupport.h"

#include "app/KesApp.h"
#include "database/CollectionDatabase.h"
#include "document/KesDoc.h"
#include "views/ThumbFrame.h"
#include "views/ThumbView.h"

#include "platform/framework/DocTemplate.h"
#include "platform/framework/EventHost.h"
#include "platform/framework/ResourceManager.h"

#include <QCoreApplication>
#include <QMarginsF>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>

namespace kes::bench {

Program::Program(const QTemporaryDir& dir, int& argc, char** argv, Folders folders)
{
    // Has to come before the EventHost below, because Qt picks its platform plugin from the
    // environment when the application object is made. Set later, the variable would have no
    // effect.
    PrepareEnvironment(dir);
    if (folders == kExportFolders)
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    m_host = std::make_unique<platform::framework::EventHost>(argc, argv);
    auto& resources = platform::framework::ResourceManager::Instance();
    resources.LoadLanguageBundle(0, QStringLiteral(KES_BUILD_RESOURCE_DIR));
    PrintMessageBoxes();
    theApp.m_workDir = dir.path();
    if (folders == kExportFolders)
        resources.SetResourceFolder(QStringLiteral(KES_BUILD_RESOURCE_DIR));
}

// Defined here rather than in the header, where EventHost is only declared: the unique_ptr needs
// the complete type to delete it.
Program::~Program() = default;

int RunIdle()
{
    int passes = 0;
    // Passes are numbered from 1, and the one that returns false is not counted: work in passes 1
    // and 2 and none in pass 3 gives 2.
    while (theApp.OnIdle(passes + 1))
        ++passes;
    return passes;
}

QWidget* OutermostWidget(QWidget* widget)
{
    // Null stays null, and a widget without a parent is its own answer.
    while (widget && widget->parentWidget())
        widget = widget->parentWidget();
    return widget;
}

std::unique_ptr<platform::framework::DocTemplate> ThumbnailTemplate()
{
    return std::make_unique<platform::framework::DocTemplate>(
        13, [] { return new CKesDoc; }, [] { return new CThumbFrame; }, [] { return new CThumbView; });
}

bool OpenNewCollection(CKesDoc& doc, const QString& path)
{
    doc.m_db.m_strDataSource = QStringLiteral("Orn Access");
    doc.m_db.m_strDriver = QStringLiteral("SQLite3");
    if (doc.OpenNewDatabase(path))
        return true;
    std::fprintf(stderr, "the collection could not be made: %s\n", qPrintable(CCollectionDatabase::LastError()));
    return false;
}

CKesDoc* NewCollection(platform::framework::DocTemplate& templ, const QString& path)
{
    auto* doc = new CKesDoc;
    // The document joins the template before its database is opened. When the opening fails it is
    // deleted here, so the caller has nothing to clean up.
    templ.AddDocument(doc);
    if (OpenNewCollection(*doc, path))
        return doc;
    delete doc;
    return nullptr;
}

double MakeCollection(platform::framework::DocTemplate& templ, const QString& path, const std::function<bool(CKesDoc&)>& fill)
{
    CKesDoc* doc = NewCollection(templ, path);
    if (!doc)
        return -1;
    const auto filling = Clock::now();
    CCollectionDatabase* db = doc->GetRootDatabase();
    // One transaction around all that `fill` writes, so that its statements are not committed one
    // by one. Without a `fill` the collection stays empty and counts as filled; when `fill`
    // returns false its writes are rolled back.
    db->Execute(QStringLiteral("BEGIN"));
    const bool filled = !fill || fill(*doc);
    db->Execute(filled ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
    // Taken before the document closes, so that closing is not part of the figure.
    const double seconds = Seconds(filling);
    doc->OnCloseDocument();
    // Closing leaves the document's deletion to a posted event. No event loop runs here, so the
    // event is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return filled ? seconds : -1;
}

CKesDoc* OpenCollection(platform::framework::DocTemplate& templ, const QString& path)
{
    auto* doc = path.isEmpty() ? nullptr : dynamic_cast<CKesDoc*>(templ.OpenDocumentFile(path));
    if (doc && !doc->Views().empty())
        return doc;
    std::fprintf(stderr, "the collection could not be opened\n");
    return nullptr;
}

std::unique_ptr<QPrinter> PdfPrinter(const QString& path, int dpi)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setResolution(dpi);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageMargins(QMarginsF(0, 0, 0, 0));
    return printer;
}

PictureCollection MakePictureCollection(const QTemporaryDir& dir, const QString& fileName, int count, int box)
{
    PictureCollection c;
    c.files = MakePictures(dir.filePath(QStringLiteral("pictures")), count, kDistinctPictures);
    if (c.files.isEmpty())
        return c;
    // Held locally until every step has succeeded. An early return destroys the document and
    // leaves `c.doc` null, though `files` and `ids` may already be filled; callers therefore test
    // `doc`.
    auto doc = std::make_unique<CKesDoc>();
    if (!OpenNewCollection(*doc, dir.filePath(fileName)))
        return c;
    std::printf("adding them to a collection...\n");
    for (const QString& file : c.files) {
        const long id = doc->AddImageFile(file, -1, false, false, true);
        if (id <= 0) {
            std::fprintf(stderr, "%s not added: %s\n", qPrintable(file), qPrintable(doc->m_strAddError));
            return c;
        }
        c.ids.Add(std::int32_t(id));
    }
    // Opened once after the whole fast batch, as the intake does, not after each file.
    if (!doc->m_mainSet.Open())
        return c;
    WarmFiles(c.files);  // the page cache holds every file from here on
    c.thumbnails = TimeThumbnails(c.files, box);
    // A negative time means a thumbnail failed; the collection is then withheld too, as there is
    // nothing to weigh it against.
    if (c.thumbnails >= 0)
        c.doc = std::move(doc);
    return c;
}

}  // namespace kes::bench
