/*
 * Sends one command through a complete main window and checks which target carries it out. Each
 * target is a framework class wrapped in Recording, which installs handlers for the names listed
 * in a Routing and logs the name of the one that ran. A test fills the Routing first and then
 * builds a Fixture, because the constructors read it through g_routing. Targets are asked in the
 * order view, document, child frame, main frame, application.
 */
#include "platform/framework/Application.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/MenuBuilder.h"
#include "platform/framework/View.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMenu>

#include <set>

using namespace platform::framework;

namespace {

constexpr unsigned kCmd = 32001;

// Which targets handle kCmd, and a log of who carried it out.
struct Routing {
    std::set<std::string> handlers;
    std::set<std::string> updaters;  // targets with an update handler that disables
    std::vector<std::string> log;
};

// Set while a Fixture lives. The factories passed to the document template capture nothing, so the
// targets they make find their settings through this pointer.
Routing* g_routing = nullptr;

template <class Base>
class Recording : public Base {
public:
    explicit Recording(std::string name) : m_name(std::move(name)) { Install(); }

    // The this-> is required because OnCommand and OnUpdateCommand come from a base that depends
    // on the template parameter.
    void Install()
    {
        if (g_routing->handlers.count(m_name))
            this->OnCommand(kCmd, [this] { g_routing->log.push_back(m_name); });
        if (g_routing->updaters.count(m_name))
            this->OnUpdateCommand(kCmd, [](CmdUI& ui) { ui.Enable(false); });
    }

private:
    std::string m_name;
};

class TestApp : public Recording<Application> {
public:
    TestApp() : Recording<Application>("app") {}
};

struct Fixture {
    explicit Fixture(Routing& r)
    {
        // Must come first, since the constructors of all targets below read it.
        g_routing = &r;
        app = std::make_unique<TestApp>();
        frame = new Recording<MainFrame>("main");
        app->m_pMainWnd = frame;
        app->AddDocTemplate(std::make_unique<DocTemplate>(
            13, [] { return new Recording<Document>("doc"); }, [] { return new Recording<ChildFrame>("child"); },
            [] { return new Recording<View>("view"); }));
        // An empty path still makes the document with its frame and view; the factories above run
        // inside this call.
        doc = app->DocTemplates().front()->OpenDocumentFile(QString());
        frame->show();
    }
    ~Fixture()
    {
        // Windows go first, while the application and g_routing still exist. Objects released with
        // deleteLater wait for an event loop that never runs here, so their deletion is forced
        // before the application is reset.
        delete frame;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app.reset();
        g_routing = nullptr;
    }
    std::unique_ptr<TestApp> app;
    MainFrame* frame = nullptr;
    Document* doc = nullptr;
};

}  // namespace

TEST(Routing, CommandGoesToTheFirstTargetAlongViewDocumentFrameMainApp)
{
    struct Case {
        std::set<std::string> handlers;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{"view", "doc", "child", "main", "app"}, "view"},
        {{"doc", "child", "main", "app"}, "doc"},
        {{"child", "main", "app"}, "child"},
        {{"main", "app"}, "main"},
        {{"app"}, "app"},
        {{"view", "app"}, "view"},
    };
    for (const Case& c : cases) {
        Routing r{c.handlers, {}, {}};
        Fixture f(r);
        ASSERT_NE(f.doc, nullptr);
        ASSERT_NE(f.frame->MDIGetActive(), nullptr);
        EXPECT_TRUE(f.frame->RouteCommand(kCmd));
        // A single entry shows that the command stopped at the first handler and was not passed
        // on.
        ASSERT_EQ(r.log.size(), 1u);
        EXPECT_EQ(r.log.front(), c.expected);
    }
}

TEST(Routing, UpdateStateFollowsHandlers)
{
    {
        // Nobody handles the command: disabled, and routing it does nothing.
        Routing r;
        Fixture f(r);
        EXPECT_FALSE(f.frame->RouteUpdate(kCmd).m_bEnabled);
        EXPECT_FALSE(f.frame->RouteCommand(kCmd));
    }
    {
        // A handler without an update handler: enabled.
        Routing r{{"app"}, {}, {}};
        Fixture f(r);
        EXPECT_TRUE(f.frame->RouteUpdate(kCmd).m_bEnabled);
    }
    {
        // An update handler earlier in the chain decides, and a disabled command is not run.
        Routing r{{"app"}, {"doc"}, {}};
        Fixture f(r);
        // The document comes before the application in the chain, so its disabling answer hides
        // the application's handler.
        EXPECT_FALSE(f.frame->RouteUpdate(kCmd).m_bEnabled);
        EXPECT_FALSE(f.frame->RouteCommand(kCmd));
        EXPECT_TRUE(r.log.empty());
    }
}

TEST(Routing, MenuActionsTakeTheirStateBeforeOpening)
{
    Routing r{{"doc"}, {}, {}};
    Fixture f(r);
    QMenu menu;
    QAction* handled = menu.addAction("handled");
    SetCommandId(handled, kCmd);
    QAction* orphan = menu.addAction("orphan");
    // No target handles this second id, so its action has to end up disabled.
    SetCommandId(orphan, kCmd + 1);
    f.frame->UpdateMenuCommands(&menu);
    EXPECT_TRUE(handled->isEnabled());
    EXPECT_FALSE(orphan->isEnabled());
}

TEST(Routing, WithoutAnActiveFrameCommandsReachMainAndApplication)
{
    Routing r{{"view", "main"}, {}, {}};
    Fixture f(r);
    f.doc->OnCloseDocument();
    // Finishes the deferred deletion of the child frame and view, so the view's handler is gone
    // and main is the first one left.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f.frame->MDIGetActive(), nullptr);
    EXPECT_TRUE(f.frame->RouteCommand(kCmd));
    ASSERT_EQ(r.log.size(), 1u);
    EXPECT_EQ(r.log.front(), "main");
}
