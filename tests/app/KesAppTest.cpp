/*
 * Takes the application object through its life: start-up, idle passes, the message pump, closing,
 * and a message handler that throws. The tests call InitInstance and then observe theApp, its main
 * frame, the collected message boxes and the stored settings. The "SafeToOpen" setting links one
 * run to the next: start-up reads it and then writes "No", and an accepted close of the frame
 * writes "Yes". Idle clients are registered by pointer, so the tests take them off the list before
 * they go out of scope.
 */
#include "AppTestHome.h"

#include "app/KesApp.h"
#include "app/KesMessages.h"
#include "app/Log.h"
#include "app/MainFrm.h"

#include "platform/framework/Beep.h"
#include "platform/framework/LanguageBundle.h"
#include "platform/framework/Messages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <stdexcept>

using namespace platform::framework;

namespace {

using KesAppTest = AppTestHome;

// An idle client that counts its idle messages and can act while it handles one.
class IdleClient : public QWidget {
public:
    bool event(QEvent* e) override
    {
        // The type is tested before the cast, because the static_cast is valid only for a
        // MessageEvent. Events other than the idle message keep their normal widget handling.
        if (e->type() != MessageEvent::EventType() || static_cast<MessageEvent*>(e)->m_message != WM_KES_IDLE_UPDATE)
            return QWidget::event(e);
        ++updates;
        if (onUpdate)
            onUpdate();
        // Combined with "or", so a client without more work does not wipe out the request of a
        // client that was served before it.
        theApp.m_bMoreIdle = theApp.m_bMoreIdle || moreWork;
        return true;
    }
    int updates = 0;
    bool moreWork = false;
    std::function<void()> onUpdate;
};

// Lets an exception escape from the handling of a posted message, which sends it through the event
// loop to Run. Its other events are handled normally.
class Thrower : public QWidget {
public:
    bool event(QEvent* e) override
    {
        if (e->type() == MessageEvent::EventType())
            throw std::runtime_error("disk on fire");
        return QWidget::event(e);
    }
};

}  // namespace

TEST_F(KesAppTest, StartsWithTheMainMenuAndRecordsACleanExitOnlyOnANormalClose)
{
    ASSERT_TRUE(theApp.InitInstance());
    ASSERT_NE(theApp.GetMainFrame(), nullptr);
    EXPECT_TRUE(theApp.GetMainFrame()->isVisible());
    EXPECT_EQ(theApp.m_strAppTitle, "Kestrela 4");
    QStringList menus;
    // The '&' marks the mnemonic letter in a Qt menu text and has to go before the titles are
    // compared.
    for (QAction* a : theApp.GetMainFrame()->menuBar()->actions())
        menus << a->text().remove('&');
    EXPECT_TRUE(menus.contains("File")) << menus.join(',').toStdString();
    EXPECT_TRUE(menus.contains("Help")) << menus.join(',').toStdString();

    // While running the run counts as unfinished: a kill now leaves "No".
    EXPECT_EQ(StoredText("SafeToOpen", "Safe"), "No");

    theApp.GetMainFrame()->close();
    EXPECT_TRUE(theApp.QuitRequested());
    EXPECT_EQ(StoredText("SafeToOpen", "Safe"), "Yes");
    // No collection was open at the close, so the first entry of the reopen list is empty.
    EXPECT_EQ(StoredText("OpenDatabases", "DB0"), "");
    theApp.ExitInstance();
}

// "Locale"\"Language" picks the bundle of the next start: its main menu is the one shown.
TEST_F(KesAppTest, StartsInTheStoredLanguage)
{
    // Keeps the '&' marks, because the menu bar texts below are compared unstripped.
    auto titles = [](const MenuTemplate& menu) {
        QStringList out;
        for (const MenuItem& popup : menu.items)
            out << popup.text;
        return out;
    };
    const auto english = LanguageBundle::LoadFile(ResourceManager::BundlePath(0, QStringLiteral(KES_BUILD_RESOURCE_DIR)));
    ASSERT_TRUE(english && english->Menu(1));
    for (int language = 1; language <= 4; ++language) {
        SCOPED_TRACE(ResourceManager::LanguageName(language).toStdString());
        const auto bundle = LanguageBundle::LoadFile(ResourceManager::BundlePath(language, QStringLiteral(KES_BUILD_RESOURCE_DIR)));
        ASSERT_TRUE(bundle && bundle->Menu(1));
        const QStringList expected = titles(*bundle->Menu(1));
        // A bundle with the English titles would let the comparison below pass even if the stored
        // language were ignored.
        EXPECT_NE(expected, titles(*english->Menu(1)));

        StoreNumber("Locale", "Language", language);
        ASSERT_TRUE(theApp.InitInstance());
        EXPECT_EQ(theApp.m_nLanguage, language);
        EXPECT_EQ(ResourceManager::Instance().Language(), language);
        QStringList shown;
        for (QAction* a : theApp.GetMainFrame()->menuBar()->actions())
            shown << a->text();
        EXPECT_EQ(shown, expected);
        // Looks one level deeper as well: the first entry of the first popup must come from the
        // same bundle as the titles.
        EXPECT_EQ(theApp.GetMainFrame()->menuBar()->actions().at(0)->menu()->actions().at(0)->text(),
                  bundle->Menu(1)->items.at(0).children.at(0).text);
        theApp.GetMainFrame()->close();
        theApp.ExitInstance();
    }
    // The resource manager is a single shared instance that outlives each start, so it would
    // otherwise stay on language 4.
    ResourceManager::Instance().LoadLanguageBundle(0);
}

TEST_F(KesAppTest, ReopensOnlyAfterACleanExit)
{
    struct Case {
        QString safe;
        bool reopen;
    };
    // "Yes" is accepted in any letter case shown here; an empty value counts as an unfinished run,
    // just like "No".
    for (const Case& c : {Case{"Yes", true}, Case{"yes", true}, Case{"No", false}, Case{"", false}}) {
        StoreText("SafeToOpen", "Safe", c.safe);
        ASSERT_TRUE(theApp.InitInstance());
        // Start-up overwrites the stored text with "No", so the old answer survives only in this
        // member, which has to be filled first.
        EXPECT_EQ(theApp.m_bPreviousRunSafe, c.reopen) << c.safe.toStdString();
        EXPECT_EQ(StoredText("SafeToOpen", "Safe"), "No");
        theApp.ExitInstance();
    }
}

TEST_F(KesAppTest, CloseIsRefusedWithABeepWhileAnOperationRuns)
{
    ASSERT_TRUE(theApp.InitInstance());
    CMainFrame* frame = theApp.GetMainFrame();
    // The third argument is what makes the program busy; the call with false further down ends
    // that state, and only then is a close accepted.
    frame->SetProgress(0, 10, true);
    ASSERT_TRUE(theApp.IsBusy());
    const int beeps = BeepCount();
    frame->close();
    EXPECT_EQ(BeepCount(), beeps + 1);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(theApp.QuitRequested());
    EXPECT_FALSE(theApp.m_bClosing);
    EXPECT_EQ(StoredText("SafeToOpen", "Safe"), "No");

    // A close clicked during the operation's pump is dropped the same way.
    QCoreApplication::postEvent(frame, new QCloseEvent);
    // False, because a refused close is not a request to abort the operation.
    EXPECT_FALSE(theApp.PumpMessages());
    EXPECT_EQ(BeepCount(), beeps + 2);
    EXPECT_TRUE(frame->isVisible());

    frame->SetProgress(-1, 10, false);
    frame->close();
    EXPECT_TRUE(theApp.QuitRequested());
    theApp.ExitInstance();
}

// Shows which calls of OnIdle reach the clients and that its result says whether another pass is
// wanted.
TEST_F(KesAppTest, IdlePassFeedsClientsUnlessModalOrBusy)
{
    ASSERT_TRUE(theApp.InitInstance());
    IdleClient a, b;
    theApp.AddIdleClient(&a);
    theApp.AddIdleClient(&b);

    // Count 0 belongs to the framework's own idle work.
    EXPECT_TRUE(theApp.OnIdle(0));
    EXPECT_EQ(a.updates, 0);

    EXPECT_FALSE(theApp.OnIdle(1));
    EXPECT_EQ(a.updates, 1);
    EXPECT_EQ(b.updates, 1);

    b.moreWork = true;
    // True only because b asks for more work; a has none, yet both get their second message here.
    EXPECT_TRUE(theApp.OnIdle(2));
    b.moreWork = false;

    ++theApp.m_nModalDepth;
    EXPECT_FALSE(theApp.OnIdle(1));
    --theApp.m_nModalDepth;
    theApp.GetMainFrame()->SetProgress(0, 10, true);
    EXPECT_FALSE(theApp.OnIdle(1));
    theApp.GetMainFrame()->SetProgress(-1, 10, false);
    // The two messages come from the passes with count 1 and count 2. The modal pass and the busy
    // pass added none.
    EXPECT_EQ(a.updates, 2);
    EXPECT_EQ(b.updates, 2);

    theApp.RemoveIdleClient(&a);
    theApp.RemoveIdleClient(&b);
    theApp.ExitInstance();
}

// The first client removes itself and deletes the second while the pass is still going through the
// list. The pass must neither call the deleted widget nor skip the third client because the list
// became shorter.
TEST_F(KesAppTest, AClientLeavingOrDestroyingAnotherDuringItsMessageDoesNotDisturbThePass)
{
    ASSERT_TRUE(theApp.InitInstance());
    auto first = std::make_unique<IdleClient>();
    auto second = std::make_unique<IdleClient>();
    IdleClient third;
    first->onUpdate = [&] { theApp.RemoveIdleClient(first.get()); second.reset(); };
    theApp.AddIdleClient(first.get());
    theApp.AddIdleClient(second.get());
    theApp.AddIdleClient(&third);
    second->onUpdate = [] { FAIL() << "a destroyed client got a message"; };
    // The destroyed client leaves the list in its destructor, as views do.
    QObject::connect(second.get(), &QObject::destroyed, [p = second.get()] { theApp.RemoveIdleClient(p); });

    theApp.OnIdle(1);
    EXPECT_EQ(first->updates, 1);
    EXPECT_EQ(third.updates, 1);
    theApp.OnIdle(1);
    // Still 1, since the first client left the list during the previous pass, while the third goes
    // on to 2.
    EXPECT_EQ(first->updates, 1);
    EXPECT_EQ(third.updates, 2);
    theApp.RemoveIdleClient(&third);
    theApp.ExitInstance();
}

// Both ways of stopping an operation are used up by the pump call that reports them, so the next
// call returns false and a later operation does not start out aborted.
TEST_F(KesAppTest, PumpReportsEscAndAnAbortRequestOnce)
{
    ASSERT_TRUE(theApp.InitInstance());
    EXPECT_FALSE(theApp.PumpMessages());

    theApp.m_bAbort = true;
    EXPECT_TRUE(theApp.PumpMessages());
    EXPECT_FALSE(theApp.m_bAbort);
    EXPECT_FALSE(theApp.PumpMessages());

    // The event is made with new because postEvent takes ownership and the queue deletes it.
    QCoreApplication::postEvent(theApp.GetMainFrame(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_TRUE(theApp.PumpMessages());
    EXPECT_FALSE(theApp.PumpMessages());
    theApp.ExitInstance();
}

TEST_F(KesAppTest, AnEscapedExceptionIsLoggedReportedOnceAndEndsTheProgramWithoutACleanExit)
{
    ASSERT_TRUE(theApp.InitInstance());
    Thrower thrower;
    // Both messages are queued before Run starts. The first one throws and ends the loop; had the
    // second been delivered too, there would be a second log line and a second box.
    PostMessage(&thrower, 0x400);
    PostMessage(&thrower, 0x400);  // removed with the rest of the queue
    theApp.Run();

    QFile log(LogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), QByteArray("Exception: disk on fire\n"));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes.front(), LoadKesString(IDS_UNEXPECTED_ERROR));
    EXPECT_FALSE(m_boxes.front().isEmpty());
    // The frame was never closed normally, so the "No" written at start-up stays and the next
    // start will not reopen collections.
    EXPECT_EQ(StoredText("SafeToOpen", "Safe"), "No");
}

TEST_F(KesAppTest, WithoutTheMachineDefaultsTheProgramSaysItIsNotInstalled)
{
    // Points the resources at a folder that was not created, so start-up fails with one message
    // and before a main window exists.
    ResourceManager::Instance().SetResourceFolder(m_home.filePath("nowhere"));
    EXPECT_FALSE(theApp.InitInstance());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
}
