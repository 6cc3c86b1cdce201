/*
 * Drives CTwain sessions up and down their numbered states, first against a scripted source
 * manager, then over SANE's test backend. With FakeLoader installed, a session's triplets arrive
 * in FakeEntry, which logs them in the FakeManager behind g_fake and answers from its script,
 * while TestTwain collects the pages, error stages and states the session reports. A test fills
 * the script, calls the session and compares both records. The loader is set on the class, not on
 * a session, so it must be in place before a session loads its manager.
 */
#include "tests/platform/scanner/SaneTestConfig.h"

#include "app/KesAppBase.h"
#include "media/Twain.h"
#include "platform/framework/ResourceManager.h"
#include "platform/scanner/ScanDialog.h"
#include "platform/scanner/SelectSourceDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <deque>
#include <map>
#include <vector>

using namespace platform::scanner;

namespace {

// A stand-in application for what the session reads of it: a pump that takes nothing.
class PumpApp : public CKesAppBase {
public:
    bool PumpMessages() override { return false; }
    bool IsBusy() const override { return false; }
};

// A scripted source manager: answers success unless told otherwise, hands out the scripted
// pages, and records every triplet it was called with.
struct FakeManager {
    // The data group is not kept. The defaulted comparison lets whole call sequences be compared
    // as vectors.
    struct Call {
        uint16_t dat, msg;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    std::map<std::pair<uint16_t, uint16_t>, uint16_t> answers;  // (dat, msg) -> return code
    uint16_t eventMessage = MSG_NULL;                            // what the next event is
    // An empty queue answers TWRC_FAILURE, so a transfer the test did not script shows up as an
    // error.
    std::deque<uint16_t> transfers;                              // return codes of MSG_GET
    // An empty queue reports 0, which means that no page is left.
    std::deque<uint16_t> pendingCounts;                          // after each MSG_ENDXFER
    int pages = 0;                                               // pages handed out
};
// The entry point is a plain function without a context argument, so it reaches the running test's
// script through this pointer. It is set only between SetUp and TearDown.
FakeManager* g_fake = nullptr;
int g_nLoads = 0;

// Image transfers and events are answered from their own script fields and return early, so
// entries in answers have no effect on them. Other triplets end at the answers table, where a
// missing entry means success.
uint16_t FakeEntry(Identity*, Identity*, uint32_t dg, uint16_t dat, uint16_t msg, void* data)
{
    FakeManager& f = *g_fake;
    f.calls.push_back({dat, msg});
    if (dg == DG_IMAGE) {
        const uint16_t rc = f.transfers.empty() ? TWRC_FAILURE : f.transfers.front();
        if (!f.transfers.empty())
            f.transfers.pop_front();
        // Only a completed transfer hands out a page. The counter is raised first, so the texts
        // run "page 1", "page 2" and so on.
        if (rc == TWRC_XFERDONE)
            *static_cast<NativeTransfer*>(data)->pDib = QByteArray("page ") + QByteArray::number(++f.pages);
        return rc;
    }
    if (dat == DAT_EVENT) {
        static_cast<Event*>(data)->TWMessage = f.eventMessage;
        return f.eventMessage == MSG_NULL ? TWRC_NOTDSEVENT : TWRC_DSEVENT;
    }
    // Fills in the count, then goes on to the table below, so a test can still script a return
    // code for MSG_ENDXFER.
    if (dat == DAT_PENDINGXFERS && msg == MSG_ENDXFER) {
        static_cast<PendingXfers*>(data)->Count = f.pendingCounts.empty() ? 0 : f.pendingCounts.front();
        if (!f.pendingCounts.empty())
            f.pendingCounts.pop_front();
    }
    const auto it = f.answers.find({dat, msg});
    return it == f.answers.end() ? TWRC_SUCCESS : it->second;
}

EntryPoint FakeLoader()
{
    ++g_nLoads;
    return &FakeEntry;
}

// Acts as a machine without a source manager, yet counts the attempt so that repeated loading can
// be noticed.
EntryPoint MissingLoader()
{
    ++g_nLoads;
    return nullptr;
}

// A session that keeps what it is told.
class TestTwain : public CTwain {
public:
    explicit TestTwain(bool showUI = true) { m_bShowUI = showUI; }
    // Closes nothing itself: the closing calls made when a session dies come from CTwain's
    // destruction, when virtual calls no longer reach the overrides below. Tests of destruction
    // therefore look at the fake's log, not at states.
    ~TestTwain() override = default;

    std::vector<QByteArray> images;
    std::vector<int> errors;
    std::vector<int> states;

protected:
    void OnImage(QByteArray dib) override { images.push_back(std::move(dib)); }
    void OnError(int stage) override { errors.push_back(stage); }
    void OnStateChange(int state) override { states.push_back(state); }
};

class TwainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_fake = &fake;
        g_nLoads = 0;
        CTwain::SetSourceManagerLoader(&FakeLoader);
        window.resize(200, 100);
        window.show();
    }
    // Sessions are local to the test bodies and are gone by now, so their closing calls still
    // found g_fake set.
    void TearDown() override
    {
        CTwain::SetSourceManagerLoader(nullptr);
        g_fake = nullptr;
    }
    // The calls made since the last look.
    std::vector<FakeManager::Call> TakeCalls() { return std::exchange(fake.calls, {}); }

    PumpApp app;
    FakeManager fake;
    QWidget window;
    // Its content does not matter: FakeEntry decides from eventMessage what the event means.
    QEvent anyEvent{QEvent::User};
};

using Call = FakeManager::Call;

}  // namespace

TEST_F(TwainTest, DestroyingAnEnabledSessionClosesEverythingItOpened)
{
    {
        TestTwain twain;
        ASSERT_TRUE(twain.OpenAndEnable(&window));
        EXPECT_EQ(twain.GetState(), 5);
        EXPECT_EQ(TakeCalls(), (std::vector<Call>{{DAT_PARENT, MSG_OPENDSM}, {DAT_IDENTITY, MSG_OPENDS},
                                                  {DAT_USERINTERFACE, MSG_ENABLEDS}}));
    }
    // Closing mirrors opening in reverse: disable the source, close it, then close the manager.
    EXPECT_EQ(TakeCalls(), (std::vector<Call>{{DAT_USERINTERFACE, MSG_DISABLEDS}, {DAT_IDENTITY, MSG_CLOSEDS},
                                              {DAT_PARENT, MSG_CLOSEDSM}}));
    // The manager was let go: a new session loads it again.
    TestTwain next;
    EXPECT_TRUE(next.LoadSourceManager());
    // One load by the destroyed session and one by this one; a count of 1 would mean the manager
    // had stayed loaded.
    EXPECT_EQ(g_nLoads, 2);
}

TEST_F(TwainTest, ThreePagesInOneGoReachOnImageBeforeTheSourceGoesBackToEnabled)
{
    TestTwain twain;
    ASSERT_TRUE(twain.OpenAndEnable(&window));
    TakeCalls();
    fake.eventMessage = MSG_XFERREADY;
    fake.transfers = {TWRC_XFERDONE, TWRC_XFERDONE, TWRC_XFERDONE};
    // What MSG_ENDXFER reports after each page: 2 and 1 keep the session in state 6 for another
    // transfer, 0 takes it back to 5. The single ProcessMessage call below runs through all three
    // pages.
    fake.pendingCounts = {2, 1, 0};
    twain.states.clear();

    EXPECT_TRUE(twain.ProcessMessage(&window, &anyEvent));
    ASSERT_EQ(twain.images.size(), 3u);
    EXPECT_EQ(twain.images[0], "page 1");
    EXPECT_EQ(twain.images[2], "page 3");
    EXPECT_TRUE(twain.errors.empty());
    EXPECT_EQ(twain.states, (std::vector<int>{6, 7, 6, 7, 6, 7, 5}));
}

TEST_F(TwainTest, CancelledTransferIsEndedAndResetWithoutAnImage)
{
    TestTwain twain;
    ASSERT_TRUE(twain.OpenAndEnable(&window));
    TakeCalls();
    fake.eventMessage = MSG_XFERREADY;
    fake.transfers = {TWRC_CANCEL};
    fake.pendingCounts = {1};  // the source would have had more: they are reset
    twain.states.clear();

    EXPECT_TRUE(twain.ProcessMessage(&window, &anyEvent));
    EXPECT_TRUE(twain.images.empty());
    // Stage 3 is the transfer; 0 to 2 are the opening steps. A cancelled transfer is reported like
    // a failed one.
    EXPECT_EQ(twain.errors, std::vector<int>{3});
    // Ending the transfer leaves one page pending, hence 6 after 7; only the reset leads on to 5.
    EXPECT_EQ(twain.states, (std::vector<int>{6, 7, 6, 5}));
    EXPECT_EQ(TakeCalls(), (std::vector<Call>{{DAT_EVENT, MSG_PROCESSEVENT}, {DAT_IMAGENATIVEXFER, MSG_GET},
                                              {DAT_PENDINGXFERS, MSG_ENDXFER}, {DAT_PENDINGXFERS, MSG_RESET}}));
}

TEST_F(TwainTest, FailedTransferThatCannotBeResetEndsTheLoop)
{
    TestTwain twain;
    ASSERT_TRUE(twain.OpenAndEnable(&window));
    fake.eventMessage = MSG_XFERREADY;
    fake.transfers = {TWRC_FAILURE};
    // With the reset refused, the session cannot leave state 6. The transfer queue is empty after
    // the first failure, so a loop that tried again would fail again and add further entries to
    // errors.
    fake.answers[{DAT_PENDINGXFERS, MSG_RESET}] = TWRC_FAILURE;

    twain.ProcessMessage(&window, &anyEvent);
    EXPECT_EQ(twain.errors, std::vector<int>{3});
    EXPECT_EQ(twain.GetState(), 6);
    EXPECT_TRUE(twain.images.empty());
    // The session may close now, so that the next test finds no manager loaded.
    fake.answers.erase({DAT_PENDINGXFERS, MSG_RESET});
}

TEST_F(TwainTest, FailingStepReportsItsStageAndReturnsToTheStartingState)
{
    struct Case {
        uint16_t dat, msg;
        int stage;
        std::vector<Call> undo;  // what is closed again after the failure
    };
    // The stage is the position of the failing step, and undo lists only steps that had succeeded.
    // When enabling fails, the source and the manager are closed, but no MSG_DISABLEDS is sent.
    const Case cases[] = {
        {DAT_PARENT, MSG_OPENDSM, 0, {}},
        {DAT_IDENTITY, MSG_OPENDS, 1, {{DAT_PARENT, MSG_CLOSEDSM}}},
        {DAT_USERINTERFACE, MSG_ENABLEDS, 2, {{DAT_IDENTITY, MSG_CLOSEDS}, {DAT_PARENT, MSG_CLOSEDSM}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        // Drops the failure scripted for the previous case, which would otherwise stop this one at
        // an earlier step.
        fake.answers.clear();
        fake.answers[{c.dat, c.msg}] = TWRC_FAILURE;
        TestTwain twain;
        EXPECT_FALSE(twain.OpenAndEnable(&window));
        EXPECT_EQ(twain.errors, std::vector<int>{c.stage});
        EXPECT_EQ(twain.GetState(), 1);
        std::vector<Call> calls = TakeCalls();
        // Calls up to the failing one are the normal opening. All that follows it must be the
        // undoing, in exactly this order.
        const auto failed = std::find(calls.begin(), calls.end(), Call{c.dat, c.msg});
        ASSERT_NE(failed, calls.end());
        EXPECT_EQ(std::vector<Call>(failed + 1, calls.end()), c.undo);
    }
}

TEST_F(TwainTest, MissingSourceManagerIsAskedForOnceAndMakesEveryOperationFail)
{
    // Replaces the loader from SetUp before the session exists; TearDown removes it again.
    CTwain::SetSourceManagerLoader(&MissingLoader);
    TestTwain twain;
    EXPECT_FALSE(twain.IsAvailable());
    EXPECT_FALSE(twain.IsAvailable());
    // The failed load is remembered: two questions, one attempt.
    EXPECT_EQ(g_nLoads, 1);
    EXPECT_FALSE(twain.OpenAndEnable(&window));
    EXPECT_EQ(twain.errors, std::vector<int>{0});
    EXPECT_EQ(twain.GetState(), 1);
    EXPECT_EQ(twain.GetReturnCode(), TWRC_CANCEL);
    EXPECT_FALSE(twain.ProcessMessage(&window, &anyEvent));
}

TEST_F(TwainTest, EventsReachTheSourceOnlyWhileItIsEnabled)
{
    TestTwain twain;
    // Stops one step short of enabling: the source is open but may not be given events yet.
    ASSERT_TRUE(twain.OpenSourceManager(&window) && twain.OpenSource());
    TakeCalls();
    fake.eventMessage = MSG_CLOSEDSREQ;
    EXPECT_FALSE(twain.ProcessMessage(&window, &anyEvent));
    // The event was not even offered to the source, so the scripted close request went unseen.
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(twain.GetReturnCode(), TWRC_NOTDSEVENT);

    // Enabled: the source's close request closes it.
    ASSERT_TRUE(twain.EnableSource(&window));
    EXPECT_TRUE(twain.ProcessMessage(&window, &anyEvent));
    // From 5 to 3: the source is disabled and closed, while the manager stays open.
    EXPECT_EQ(twain.GetState(), 3);
}

// ---- over SANE's test backend ---------------------------------------------------------------

class TwainSaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A null loader takes out any fake, so these sessions work with the platform's own source
        // manager.
        CTwain::SetSourceManagerLoader(nullptr);
        window.resize(300, 200);
        window.show();
    }
    // Finds a visible top-level window of type T, or null if there is none. Tests need it because
    // the session creates its dialogs itself and hands out no pointer.
    template <class T>
    static T* Shown()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<T*>(w); d && d->isVisible())
                return d;
        return nullptr;
    }

    PumpApp app;
    kes::test::SaneTestConfig config;
    QWidget window;
};

TEST_F(TwainSaneTest, AcquireWithoutTheDialogDeliversOnePageAndDropsBack)
{
    TestTwain twain(false);
    ASSERT_TRUE(twain.IsAvailable());
    twain.AcquireModal(&window);
    ASSERT_EQ(twain.images.size(), 1u);
    const kes::test::DibHeader h = kes::test::ReadDibHeader(twain.images[0]);
    EXPECT_EQ(h.width, 100);
    EXPECT_EQ(h.height, 50);
    EXPECT_TRUE(twain.errors.empty());
    EXPECT_EQ(twain.GetState(), 2);  // IsAvailable loaded the manager; acquiring began there
}

TEST_F(TwainSaneTest, AcquireThroughTheScanDialogTakesPagesUntilItIsClosed)
{
    ASSERT_EQ(platform::framework::ResourceManager::Instance().LoadLanguageBundle(0, QStringLiteral(KES_BUILD_RESOURCE_DIR)), 0);
    TestTwain twain(true);
    int scans = 0;
    QTimer clicker;
    clicker.setInterval(10);
    // AcquireModal blocks until the dialog closes, so the user is played by a timer ticking inside
    // its event loop. A tick acts only when the dialog is enabled and each requested page has
    // arrived: scan at 0 images, scan at 1, close at 2.
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        ScanDialog* dialog = Shown<ScanDialog>();
        if (!dialog || !dialog->isEnabled() || twain.images.size() != size_t(scans))
            return;
        // Two pages, then Close.
        const int button = scans < 2 ? 1 : 2;
        // Counted before the click, so a tick that comes while the page is still under way finds
        // fewer images than scans and waits.
        if (button == 1)
            ++scans;
        qobject_cast<QPushButton*>(dialog->GetDlgItem(button))->click();
    });
    clicker.start();
    twain.AcquireModal(&window);
    EXPECT_EQ(twain.images.size(), 2u);
    EXPECT_TRUE(twain.errors.empty());
    // Nothing loaded the manager beforehand, so acquiring began in state 1 and returns there,
    // unlike the test above.
    EXPECT_EQ(twain.GetState(), 1);
    EXPECT_EQ(Shown<ScanDialog>(), nullptr);
}

TEST_F(TwainSaneTest, ChosenSourceIsTheOneOpenedNext)
{
    ASSERT_EQ(platform::framework::ResourceManager::Instance().LoadLanguageBundle(0, QStringLiteral(KES_BUILD_RESOURCE_DIR)), 0);
    TestTwain twain(false);
    // Queued before SelectSource blocks, so it runs once the dialog's own event loop is going. It
    // picks the second source instead of the preselected first and accepts with button 1.
    QTimer::singleShot(0, [] {
        SelectSourceDialog* dialog = Shown<SelectSourceDialog>();
        ASSERT_NE(dialog, nullptr);
        auto* list = dialog->Controls().ControlAs<QListWidget>(SelectSourceDialog::IDC_SOURCE_LIST);
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->currentRow(), 0);
        list->setCurrentRow(1);
        qobject_cast<QPushButton*>(dialog->GetDlgItem(1))->click();
    });
    EXPECT_TRUE(twain.SelectSource(&window));
    // Choosing opens the manager only for the time of the dialog; the choice has to outlast that.
    EXPECT_EQ(twain.GetState(), 1);

    ASSERT_TRUE(twain.OpenAndEnable(&window));
    // The identity belongs to the class, not the session. It must now name the second row's
    // device, which shows that opening used the choice.
    EXPECT_STREQ(CTwain::SourceIdentity().ProductName, "test:1");
    EXPECT_TRUE(twain.DropToState(1));
}
