/*
 * Runs the program through its global application object and checks the start-up window, the About
 * box and the language dialog. Start stores the "ShowWelcome" number if one is given and runs
 * InitInstance; After moves the start tick back and runs one idle pass; ExitInstance must come
 * before the next Start. Modal dialogs block their caller, so Answer has a timer operate them from
 * inside their own loop. The stored number ties the runs together: one start writes it from the
 * check box and the next reads it to choose between welcome window and splash.
 */
#include "AppTestHome.h"

#include "app/AboutDlg.h"
#include "app/KesApp.h"
#include "app/LanguageDlg.h"
#include "app/MainFrm.h"

#include "database/DirectQuery.h"
#include "database/KeywordOperations.h"
#include "document/KesDoc.h"
#include "platform/framework/ResourceManager.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <functional>
#include <set>

using namespace platform::framework;

namespace {

// Takes the URLs the program asks the desktop to open, so that no browser starts.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by the slot's name, "Open", so the slot must keep that name and the
    // class needs its moc output, included at the end.
    UrlCatcher()
    {
        for (const char* scheme : {"file", "http", "https"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "Open");
    }
    // Handlers are global to the process; without this, later tests would not get the desktop's
    // own handling of these schemes back.
    ~UrlCatcher() override
    {
        for (const char* scheme : {"file", "http", "https"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    // URLs in the order they were opened. One catcher serves a whole table of cases, so the test
    // empties the list before each click.
    QList<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls << url; }
};

class WelcomeTest : public AppTestHome {
protected:
    void TearDown() override
    {
        // Ends the program before the base class takes its surroundings down. It also runs after
        // tests that have already called ExitInstance, so a second call in a row has to be
        // harmless.
        theApp.ExitInstance();
        AppTestHome::TearDown();
    }

    // Starts the program as it starts for a user.
    void Start(const QStringList& arguments = {}, int showWelcome = -1)
    {
        // A negative number leaves the store as it is, so the program sees either nothing or what
        // the previous run wrote.
        if (showWelcome >= 0)
            StoreNumber("Settings", "ShowWelcome", showWelcome);
        // As in argv, the first entry is the program's name. The command line is joined from the
        // same list, so the two forms agree.
        theApp.m_arguments = QStringList{QStringLiteral("kestrela")} + arguments;
        theApp.m_strCmdLine = platform::framework::Application::JoinArguments(theApp.m_arguments);
        // A failed ASSERT leaves only this helper and the test goes on, which is why the callers
        // check the window pointer themselves before using it.
        ASSERT_TRUE(theApp.InitInstance());
    }
    // Time passes for the start-up window, then an idle pass.
    static void After(qint64 ms)
    {
        // Backdating the start replaces real waiting: After(7100) makes the idle pass see at least
        // 7100 ms gone by. The little time the calls take adds to that, so limits are tested with
        // a margin.
        theApp.m_dwStartupTick = CKesApp::TickCount() - ms;
        theApp.OnIdle(0);
    }
    // Answers the next modal dialog of the template with `act` from inside its loop.
    template <class D>
    static void Answer(unsigned templateId, std::function<void(D&)> act, QTimer& poll)
    {
        // The timer is captured by reference and owns the connection, so the caller's timer has to
        // live until the dialog has closed. While no dialog of type D is active the cast gives
        // null and the next tick tries again.
        QObject::connect(&poll, &QTimer::timeout, [&poll, templateId, act] {
            auto* dlg = dynamic_cast<D*>(QApplication::activeModalWidget());
            if (!dlg || !dlg->isVisible())
                return;
            // Stopped before `act` runs, because `act` may spin the event loop itself, as the
            // credits check does, and a further tick would answer the same dialog twice.
            poll.stop();
            EXPECT_EQ(dlg->TemplateId(), templateId);
            act(*dlg);
            // Reached with the dialog still open when `act` returned early, for example on a
            // failed ASSERT. Without this the modal loop would never end and the test would hang.
            if (dlg->isVisible())
                dlg->EndDialog(IDCANCEL);
        });
        poll.start(5);
    }
    static bool ShownWith(int id) { return theApp.m_pStartupWnd->GetDlgItem(id)->isVisibleTo(theApp.m_pStartupWnd); }
};

}  // namespace

TEST_F(WelcomeTest, StartupShowsWelcomeOrSplashOnlyWithoutArgumentsAndNotMinimised)
{
    struct Case {
        const char* name;
        QStringList arguments;
        int showWelcome;  // -1 not stored
        int cmdShow;
        int shown;        // 0 none, else the template
    };
    // The first case relies on nothing being stored yet, so it must stay first: the others write
    // their number into the same store.
    const Case cases[] = {
        {"first start", {}, -1, 0, CAboutDlg::IDD_WELCOME},
        {"welcome off", {}, 0, 0, CAboutDlg::IDD_ABOUT},
        {"a collection named", {"/nowhere/pics.kes"}, 1, 0, 0},
        {"minimised", {}, 1, 2, 0},
    };
    for (const Case& c : cases) {
        theApp.m_nCmdShow = c.cmdShow;
        Start(c.arguments, c.showWelcome);
        if (!c.shown) {
            EXPECT_TRUE(theApp.m_pStartupWnd.isNull()) << c.name;
        } else {
            ASSERT_FALSE(theApp.m_pStartupWnd.isNull()) << c.name;
            CAboutDlg* wnd = theApp.m_pStartupWnd;
            EXPECT_EQ(wnd->TemplateId(), static_cast<unsigned>(c.shown)) << c.name;
            EXPECT_TRUE(wnd->isVisible()) << c.name;
            EXPECT_FALSE(wnd->isModal()) << c.name;
            EXPECT_EQ(wnd->parentWidget(), theApp.m_pMainWnd) << c.name;
            // Credits belong to the About window; the splash has no OK and no check box.
            EXPECT_FALSE(ShownWith(CAboutDlg::IDC_CREDITS)) << c.name;
            const bool welcome = c.shown == CAboutDlg::IDD_WELCOME;
            EXPECT_EQ(ShownWith(IDOK), welcome) << c.name;
            EXPECT_EQ(ShownWith(CAboutDlg::IDC_DONT_SHOW), welcome) << c.name;
            // The box says "don't show", the reverse of the stored number: 0 gives a ticked box on
            // the splash, while 1 or nothing stored gives an unticked one on the welcome window.
            EXPECT_EQ(wnd->IsDlgButtonChecked(CAboutDlg::IDC_DONT_SHOW), welcome ? 0 : 1) << c.name;
            EXPECT_TRUE(wnd->GetDlgItemText(CAboutDlg::IDC_TITLE).startsWith("Kestrela 4")) << c.name;
            EXPECT_EQ(wnd->GetDlgItemText(CAboutDlg::IDC_BUILD), "Build 1") << c.name;
        }
        theApp.ExitInstance();
        // The application object outlives the test, so a leftover 2 would make later starts
        // minimised and without a window.
        theApp.m_nCmdShow = 0;
    }
}

TEST_F(WelcomeTest, StartupWindowTimesOutAndWritesShowWelcomeFromItsBox)
{
    struct Case {
        int showWelcome;
        bool tick;       // the user ticks "don't show"
        qint64 early;    // still up after this long
        qint64 late;     // gone after this long
        int stored;      // "ShowWelcome" afterwards
    };
    // The pairs bracket each limit: the welcome window goes between 6900 and 7100 ms, the splash
    // between 3900 and 4100. In the second case the ticked box turns the stored 1 into 0.
    for (const Case& c : {Case{1, false, 6900, 7100, 1}, Case{1, true, 6900, 7100, 0}, Case{0, false, 3900, 4100, 0}}) {
        Start({}, c.showWelcome);
        ASSERT_FALSE(theApp.m_pStartupWnd.isNull());
        if (c.tick)
            theApp.m_pStartupWnd->CheckDlgButton(CAboutDlg::IDC_DONT_SHOW, 1);
        After(c.early);
        EXPECT_FALSE(theApp.m_pStartupWnd.isNull()) << c.early;
        After(c.late);
        EXPECT_TRUE(theApp.m_pStartupWnd.isNull()) << c.late;
        EXPECT_EQ(StoredNumber("Settings", "ShowWelcome"), c.stored) << c.late;
        theApp.ExitInstance();
    }
    // The ticked box of the second case makes the next start show the splash.
    Start();
    ASSERT_FALSE(theApp.m_pStartupWnd.isNull());
    EXPECT_TRUE(theApp.m_pStartupWnd->IsSplashMode());

    // The running loop, left alone, closes it by itself when its time is up.
    theApp.m_dwStartupTick = CKesApp::TickCount() - 3700;
    // With 3700 ms gone and a limit between 3900 and 4100, the splash has at most 400 ms left, so
    // it goes well before the quit at 1000 ms. No idle pass is called by hand here; the loop must
    // make its own.
    QTimer::singleShot(1000, [] { theApp.PostQuitMessage(0); });
    theApp.RunMessageLoop();
    EXPECT_TRUE(theApp.m_pStartupWnd.isNull());
}

TEST_F(WelcomeTest, SplashClosesOnAClickOrKeyAndWelcomeOnlyOnItsButtons)
{
    for (int input = 0; input < 2; ++input) {
        Start({}, 0);
        ASSERT_FALSE(theApp.m_pStartupWnd.isNull());
        // A second pointer tells two steps apart: the application lets go of the splash at once,
        // but the object itself lives until its deferred deletion is processed.
        QPointer<CAboutDlg> splash = theApp.m_pStartupWnd.data();
        // The input goes to the main window, not to the splash, so the splash has to close on
        // events meant for other widgets.
        QWidget* target = theApp.m_pMainWnd;
        if (input == 0) {
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
        } else {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
            QApplication::sendEvent(target, &key);
        }
        EXPECT_TRUE(theApp.m_pStartupWnd.isNull()) << input;
        // No event loop runs here, so deferred deletions have to be delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(splash.isNull()) << input;
        EXPECT_EQ(StoredNumber("Settings", "ShowWelcome"), 0);
        theApp.ExitInstance();
    }

    // The welcome window ignores keys and clicks elsewhere; OK only hides it, the idle pass
    // at its time destroys it.
    Start({}, 1);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(theApp.m_pMainWnd, &key);
    ASSERT_FALSE(theApp.m_pStartupWnd.isNull());
    theApp.m_pStartupWnd->CheckDlgButton(CAboutDlg::IDC_DONT_SHOW, 1);
    theApp.m_pStartupWnd->OnOK();
    EXPECT_EQ(StoredNumber("Settings", "ShowWelcome"), 0);
    ASSERT_FALSE(theApp.m_pStartupWnd.isNull());
    EXPECT_FALSE(theApp.m_pStartupWnd->isVisible());
    After(100);
    EXPECT_FALSE(theApp.m_pStartupWnd.isNull());
    // OK does not bring the destruction forward: the hidden window still exists at 100 ms and goes
    // only once its usual seven seconds or so are over.
    After(7100);
    EXPECT_TRUE(theApp.m_pStartupWnd.isNull());
}

TEST_F(WelcomeTest, WelcomeChoicesAreCarriedOutAtIdleTimeAndFailuresReported)
{
    UrlCatcher catcher;
    struct Case {
        int button;
        QString url;      // what the desktop was asked to open; empty: nothing
        bool reported;    // a failure message
    };
    const Case cases[] = {
        {CAboutDlg::IDC_README, QUrl::fromLocalFile(CKesApp::ReadMePath()).toString(), false},
        {CAboutDlg::IDC_WEB, "https://kestrela.sourceforge.io/", false},
        {CAboutDlg::IDC_SAMPLE, "", false},
        {CAboutDlg::IDC_SAMPLE, "", true},  // a resource folder without the sample
    };
    QTemporaryDir empty;
    for (const Case& c : cases) {
        Start({}, 1);
        ASSERT_FALSE(theApp.m_pStartupWnd.isNull());
        m_boxes.clear();
        catcher.urls.clear();
        // Switched after Start, so that the program itself comes up with its real resources and
        // only the search for the sample fails.
        if (c.reported)
            ResourceManager::Instance().SetResourceFolder(empty.path());
        qobject_cast<QAbstractButton*>(theApp.m_pStartupWnd->GetDlgItem(c.button))->click();
        EXPECT_FALSE(theApp.m_pStartupWnd->isVisible());
        EXPECT_TRUE(catcher.urls.isEmpty());  // not before the idle pass
        // The start tick is not moved, so the window goes because of the choice made and not
        // because its time is up.
        theApp.OnIdle(0);
        EXPECT_TRUE(theApp.m_pStartupWnd.isNull()) << c.button;
        EXPECT_EQ(StoredNumber("Settings", "ShowWelcome"), 1);
        // value(0) gives an empty URL for an empty list, so a URL that was not opened shows as a
        // failed comparison and not as an access out of range.
        if (c.url.isEmpty())
            EXPECT_TRUE(catcher.urls.isEmpty()) << c.button;
        else
            EXPECT_EQ(catcher.urls.value(0).toString(), c.url) << c.button;
        EXPECT_EQ(m_boxes.size(), c.reported ? 1u : 0u) << c.button;
        if (c.button == CAboutDlg::IDC_SAMPLE) {
            // The build's sample: six pictures of three themes, each with its file in place.
            ASSERT_EQ(theApp.m_docList.size(), c.reported ? 0u : 1u);
            if (!c.reported) {
                auto* doc = dynamic_cast<CKesDoc*>(theApp.m_docList.front());
                ASSERT_TRUE(doc);
                EXPECT_EQ(doc->GetPathName(), CKesApp::SampleCollectionPath());
                CKesSet& set = doc->m_mainSet;
                std::vector<std::int32_t> ids;
                ASSERT_TRUE(QueryIdentifiers(doc->GetRootDatabase(), "SELECT ID FROM KesData ORDER BY ID", &ids));
                EXPECT_EQ(ids.size(), 6u);
                std::set<QString> themes;
                for (std::int32_t id : ids) {
                    QString location, volume, keywords;
                    ASSERT_TRUE(set.ReadPath(id, location, volume));
                    EXPECT_TRUE(QFileInfo(location).isFile()) << location.toStdString();
                    EXPECT_TRUE(doc->GetThumbnail(id, true)) << location.toStdString();
                    GetRecordKeywords(set, keywords, id);
                    // The keywords come separated by tabs, and each record adds one joined string.
                    // A record with two themes would add "Garden,Sky" and break the comparison
                    // below, so six records giving three names means one theme each.
                    themes.insert(keywords.split('\t', Qt::SkipEmptyParts).join(','));
                }
                EXPECT_EQ(themes, (std::set<QString>{"Garden", "Landscapes", "Sky"}));
                theApp.CloseAllDocuments(false);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            // The resource manager is shared by the whole process; left on the empty folder, it
            // would spoil the following starts.
            ResourceManager::Instance().SetResourceFolder(QStringLiteral(KES_BUILD_RESOURCE_DIR));
        }
        theApp.ExitInstance();
    }
}

TEST_F(WelcomeTest, AboutBoxFollowsShowWelcomeAndScrollsCreditsUntilClosed)
{
    Start({"/o"});  // no start-up window
    ASSERT_TRUE(theApp.m_pStartupWnd.isNull());
    QPointer<CAboutDlg> about;
    // Round 0 starts with nothing stored, hence an unticked box, and leaves it ticked, storing 0.
    // Round 1 therefore finds it ticked and leaves it unticked, storing 1.
    for (int round = 0; round < 2; ++round) {
        QTimer poll;
        Answer<CAboutDlg>(CAboutDlg::IDD_ABOUT, [&](CAboutDlg& dlg) {
            about = &dlg;
            EXPECT_EQ(dlg.IsDlgButtonChecked(CAboutDlg::IDC_DONT_SHOW), round == 0 ? 0 : 1);
            EXPECT_TRUE(dlg.GetDlgItem(CAboutDlg::IDC_CREDITS)->isVisibleTo(&dlg));
            EXPECT_TRUE(dlg.GetDlgItem(IDOK)->isVisibleTo(&dlg));
            // Ticked and unticked: the last state counts.
            dlg.CheckDlgButton(CAboutDlg::IDC_DONT_SHOW, 1);
            dlg.CheckDlgButton(CAboutDlg::IDC_DONT_SHOW, 0);
            if (round == 0)
                dlg.CheckDlgButton(CAboutDlg::IDC_DONT_SHOW, 1);
            if (round == 1) {
                qobject_cast<QAbstractButton*>(dlg.GetDlgItem(CAboutDlg::IDC_CREDITS))->click();
                EXPECT_TRUE(dlg.CreditsRunning());
                EXPECT_EQ(dlg.GetDlgItemText(CAboutDlg::IDC_NOTES), " Notes: ");
                // Waiting this way keeps events running, so the credits can scroll. Only a
                // position above 0 is asked for, as the exact distance depends on timing.
                QTest::qWait(350);
                EXPECT_GT(dlg.CreditsScrollPos(), 0);
            }
            // Cancel stores the box too, as the check after OnAppAbout shows. The credits must
            // stop here, while the dialog object still exists, and not only when it is destroyed.
            dlg.OnCancel();
            EXPECT_FALSE(dlg.CreditsRunning());
        }, poll);
        theApp.OnAppAbout();
        EXPECT_EQ(StoredNumber("Settings", "ShowWelcome"), round == 0 ? 0 : 1) << round;
    }
    EXPECT_TRUE(about.isNull());
}

TEST_F(WelcomeTest, LanguageChoiceTakesEffectAtTheNextStartOnlyForABundleThatLoads)
{
    // A resource folder whose French bundle is a copy of the English one.
    QTemporaryDir folder;
    ASSERT_TRUE(QDir().mkpath(folder.filePath("lang")));
    const QString english = ResourceManager::BundlePath(0, QStringLiteral(KES_BUILD_RESOURCE_DIR));
    ASSERT_TRUE(QFile::copy(english, ResourceManager::BundlePath(0, folder.path())));
    // Bundle 0 is needed as well, because the folder replaces the whole resource folder. Bundle 2,
    // German, is left out so that choosing it fails.
    ASSERT_TRUE(QFile::copy(english, ResourceManager::BundlePath(1, folder.path())));
    Start({"/o"});
    ResourceManager::Instance().SetResourceFolder(folder.path());

    struct Case {
        const char* name;
        int choice;
        int message;      // 0 none, 1 the next-start notice, 2 the missing bundle
        int language;     // m_nLanguage and the stored number afterwards (-12345 not stored)
    };
    // The cases build on each other: "French again" counts as no change only because the case
    // before it set the language to 1.
    const Case cases[] = {
        {"same language", 0, 0, 0},
        {"German is missing", 2, 2, 0},
        {"French", 1, 1, 1},
        {"French again", 1, 0, 1},
    };
    int stored = -12345;
    for (const Case& c : cases) {
        m_boxes.clear();
        QTimer poll;
        Answer<CLanguageDlg>(CLanguageDlg::IDD, [&](CLanguageDlg& dlg) {
            auto* combo = qobject_cast<QComboBox*>(dlg.GetDlgItem(CLanguageDlg::IDC_LANGUAGE));
            ASSERT_TRUE(combo);
            EXPECT_EQ(combo->count(), 5);
            EXPECT_EQ(combo->currentIndex(), theApp.m_nLanguage) << c.name;
            combo->setCurrentIndex(c.choice);
            dlg.OnOK();
        }, poll);
        theApp.OnLanguage();
        // Only an accepted change writes the number. The first two cases thus still expect -12345,
        // and the last expects the 1 that "French" stored.
        if (c.message == 1)
            stored = c.language;
        ASSERT_EQ(m_boxes.size(), c.message ? 1u : 0u) << c.name;
        if (c.message == 1)
            EXPECT_TRUE(m_boxes[0].contains("next time")) << c.name;
        if (c.message == 2)
            EXPECT_TRUE(m_boxes[0].contains("German")) << c.name;
        EXPECT_EQ(theApp.m_nLanguage, c.language) << c.name;
        EXPECT_EQ(StoredNumber("Locale", "Language"), stored) << c.name;
    }
    // The loaded bundle stays until the program ends.
    EXPECT_EQ(ResourceManager::Instance().Language(), 0);
    ResourceManager::Instance().SetResourceFolder(QStringLiteral(KES_BUILD_RESOURCE_DIR));
}

#include "WelcomeTest.moc"
