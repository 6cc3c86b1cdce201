/*
 * Opens documents through an Application with one document template and checks that documents,
 * views and frame windows come and go together. World builds the application, main frame and
 * template for each test and supplies files in a temporary folder. Views write the hints they
 * receive to the log behind g_log, and hint 99 makes a view close its own frame during the round.
 * Closed windows are deleted later, so tests call World::Flush before they count what is left.
 */
#include "platform/framework/Application.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/View.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiArea>
#include <QTemporaryDir>

#include <fstream>

using namespace platform::framework;

namespace {

struct HintLog {
    std::vector<std::pair<View*, LPARAM>> hints;
};
// Null while no test is recording. It points to a local log, so the test has to reset it before
// that log goes out of scope.
HintLog* g_log = nullptr;

class HintView : public View {
public:
    void OnUpdate(View* sender, LPARAM hint, Object*) override
    {
        if (g_log)
            g_log->hints.emplace_back(this, hint);
        if (hint == 99)  // closes its own window while the hint goes round
            GetParentFrame()->close();
    }
};

class FileDoc : public Document {
public:
    // The extension is tested first, so "a.txt" fails although it exists, while "missing.kes"
    // passes this test and fails in the base class.
    bool OnOpenDocument(const QString& path) override { return path.endsWith(".kes") && Document::OnOpenDocument(path); }
};

struct World {
    World()
    {
        app = std::make_unique<Application>();
        frame = new MainFrame;
        app->m_pMainWnd = frame;
        tmpl = app->AddDocTemplate(std::make_unique<DocTemplate>(
            13, [] { return new FileDoc; }, [] { return new ChildFrame; }, [] { return new HintView; }));
        frame->show();
    }
    // The body runs before the members are destroyed, so the frame and all windows waiting for
    // deletion go while the application and its template still exist.
    ~World()
    {
        delete frame;
        Flush();
    }
    // No event loop runs in these tests, so deferred deletions happen only when sent by hand.
    static void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    QString MakeFile(const QString& name)
    {
        const QString path = dir.filePath(name);
        std::ofstream(path.toStdString()) << "x";
        return path;
    }
    std::unique_ptr<Application> app;
    MainFrame* frame;
    DocTemplate* tmpl;
    QTemporaryDir dir;
};

}  // namespace

TEST(Document, OpeningTheSameFileTwiceGivesTheOpenDocument)
{
    World w;
    const QString path = w.MakeFile("a.kes");
    Document* first = w.app->OpenDocumentFile(path);
    ASSERT_NE(first, nullptr);
    // The "/./" makes the path text differ while the file is the same, so a comparison of the raw
    // strings would open it twice.
    EXPECT_EQ(w.app->OpenDocumentFile(w.dir.path() + "/./a.kes"), first);
    EXPECT_EQ(w.tmpl->Documents().size(), 1u);
    EXPECT_EQ(first->GetTitle(), "a.kes");
}

TEST(Document, AFailedOpenLeavesNoDocumentOrWindow)
{
    World w;
    EXPECT_EQ(w.app->OpenDocumentFile(w.MakeFile("a.txt")), nullptr);
    EXPECT_EQ(w.app->OpenDocumentFile(w.dir.filePath("missing.kes")), nullptr);
    EXPECT_TRUE(w.tmpl->Documents().empty());
    EXPECT_TRUE(w.frame->MdiArea()->subWindowList().empty());
}

TEST(Document, HintsReachEveryViewButTheSenderEvenWhenOneCloses)
{
    World w;
    Document* doc = w.app->OpenDocumentFile(w.MakeFile("a.kes"));
    ASSERT_NE(doc, nullptr);
    ChildFrame* second = w.tmpl->CreateNewFrame(doc);
    w.tmpl->InitialUpdateFrame(second, doc);
    ChildFrame* third = w.tmpl->CreateNewFrame(doc);
    w.tmpl->InitialUpdateFrame(third, doc);
    ASSERT_EQ(doc->Views().size(), 3u);
    EXPECT_EQ(second->windowTitle(), "a.kes:2");

    HintLog log;
    g_log = &log;
    View* sender = doc->Views()[0];
    doc->UpdateAllViews(sender, 7);
    ASSERT_EQ(log.hints.size(), 2u);
    EXPECT_NE(log.hints[0].first, sender);
    EXPECT_NE(log.hints[1].first, sender);

    // The second view closes its frame while handling the hint; the third still gets it.
    log.hints.clear();
    doc->UpdateAllViews(nullptr, 99);
    // Cleared before the flush and before log is destroyed, so views that go later cannot write to
    // it.
    g_log = nullptr;
    EXPECT_EQ(log.hints.size(), 3u);
    World::Flush();
    EXPECT_TRUE(w.tmpl->Documents().empty());  // every view closed its frame: the document went with the last
}

TEST(Document, ClosingTheLastFrameClosesTheDocument)
{
    World w;
    Document* doc = w.app->OpenDocumentFile(w.MakeFile("a.kes"));
    ASSERT_NE(doc, nullptr);
    ChildFrame* extra = w.tmpl->CreateNewFrame(doc);
    w.tmpl->InitialUpdateFrame(extra, doc);
    extra->close();
    World::Flush();
    ASSERT_EQ(w.tmpl->Documents().size(), 1u);
    EXPECT_EQ(doc->Frames().size(), 1u);
    // With one frame left the title loses its number; two frames would carry one, as in "a.kes:2".
    EXPECT_EQ(doc->Frames().front()->windowTitle(), "a.kes");
    doc->Frames().front()->close();
    World::Flush();
    EXPECT_TRUE(w.tmpl->Documents().empty());
}
