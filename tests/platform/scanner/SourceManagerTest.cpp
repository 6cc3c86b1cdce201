/*
 * Drives a scanner source through SourceManagerEntry with the calls an application would make and
 * checks return codes, condition codes, pictures and notices. The normal path is: open the manager
 * on a parent window, open a source, enable it, wait for MSG_XFERREADY, transfer, end the
 * transfer, disable, close the source, close the manager. Notices travel as events of the parent
 * window, where an event filter offers each event to the source and records what comes back. The
 * tests share that window, the two identities and the recorded list through the fixture.
 */
#include "SaneTestConfig.h"

#include "platform/framework/ResourceManager.h"
#include "platform/scanner/ScanDialog.h"
#include "platform/scanner/SourceManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <cstring>
#include <vector>

using namespace platform::scanner;

namespace {

// Passes the events of the parent window to the source, as an application does, and keeps
// the notices the source took.
class NoticeCatcher : public QObject {
public:
    NoticeCatcher(Identity* app, Identity* source) : m_app(app), m_source(source) {}
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        // TWMessage starts as MSG_NULL, so an event the source takes without giving a notice is
        // swallowed but not recorded.
        Event ev{receiver, event, MSG_NULL};
        const uint16_t rc = SourceManagerEntry(m_app, m_source, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &ev);
        // With any other code the event is not the source's and must go on to the window.
        // Returning true below stops Qt from delivering the source's own events there.
        if (rc != TWRC_DSEVENT)
            return false;
        if (ev.TWMessage != MSG_NULL)
            notices.push_back(ev.TWMessage);
        return true;
    }
    std::vector<uint16_t> notices;

private:
    Identity* m_app;
    Identity* m_source;
};

class SourceManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both identities are zeroed before use. The tests open the source with no product name
        // set, and MSG_OPENDS then fills in the default device's name and an Id.
        std::memset(&app, 0, sizeof app);
        CopyIdentityText(app.ProductName, "tester");
        std::memset(&source, 0, sizeof source);
        window.resize(200, 100);
        window.show();
        window.installEventFilter(&catcher);
    }
    void TearDown() override
    {
        // Leave the process's manager closed whatever the test left open.
        UserInterface ui{};
        // The calls undo the opening steps in reverse order, because a source cannot be closed
        // before it is disabled, nor the manager before its source. Their results are ignored: a
        // test that closed everything itself makes them fail harmlessly.
        PendingXfers pending{};
        Control(&source, DAT_PENDINGXFERS, MSG_RESET, &pending);
        Control(&source, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
        Control(nullptr, DAT_IDENTITY, MSG_CLOSEDS, &source);
        Control(nullptr, DAT_PARENT, MSG_CLOSEDSM, &window);
    }

    // A null dest addresses the manager itself, otherwise the call goes to the source with that
    // identity.
    uint16_t Control(Identity* dest, uint16_t dat, uint16_t msg, void* data)
    {
        return SourceManagerEntry(&app, dest, DG_CONTROL, dat, msg, data);
    }
    // Asks for the reason of the latest failure, so it belongs directly after the failing call,
    // before another call can set a different one.
    uint16_t Condition()
    {
        Status status{};
        Control(nullptr, DAT_STATUS, MSG_GET, &status);
        return status.ConditionCode;
    }
    // The pump is called again and again while the page is read; when it returns true the transfer
    // is cancelled. The default is an empty function, for transfers that need no pump.
    uint16_t Transfer(QByteArray* dib, std::function<bool()> pump = {})
    {
        NativeTransfer xfer{dib, std::move(pump)};
        return SourceManagerEntry(&app, &source, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &xfer);
    }
    // Opens the manager and the default source and enables it.
    void OpenAndEnable(bool showUI)
    {
        ASSERT_EQ(Control(nullptr, DAT_PARENT, MSG_OPENDSM, &window), TWRC_SUCCESS) << SourceManagerErrorText().toStdString();
        ASSERT_EQ(Control(nullptr, DAT_IDENTITY, MSG_OPENDS, &source), TWRC_SUCCESS) << SourceManagerErrorText().toStdString();
        UserInterface ui{static_cast<uint16_t>(showUI ? 1 : 0), 0, &window};
        ASSERT_EQ(Control(&source, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS)
            << SourceManagerErrorText().toStdString();
    }
    void DeliverNotices()
    {
        // The source posts its notices instead of sending them, so the recorded list is out of
        // date until this has run.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    Identity app;
    Identity source;
    QWidget window;
    // Declared last because it takes the addresses of app and source. It is also destroyed first,
    // and Qt then drops it from the window's filters.
    NoticeCatcher catcher{&app, &source};
};

}  // namespace

TEST_F(SourceManagerTest, ListsTheTestDevicesAndScansAPageWithoutADialog)
{
    kes::test::SaneTestConfig config;
    ASSERT_TRUE(config.IsValid());
    ASSERT_EQ(Control(nullptr, DAT_PARENT, MSG_OPENDSM, &window), TWRC_SUCCESS);

    Identity id{};
    std::vector<std::string> names;
    // The first pass asks for MSG_GETFIRST and later ones for MSG_GETNEXT; the call after the last
    // device does not succeed and ends the loop.
    for (uint16_t msg = MSG_GETFIRST; Control(nullptr, DAT_IDENTITY, msg, &id) == TWRC_SUCCESS; msg = MSG_GETNEXT)
        names.emplace_back(id.ProductName);
    EXPECT_EQ(names, (std::vector<std::string>{"test:0", "test:1"}));
    ASSERT_EQ(Control(nullptr, DAT_IDENTITY, MSG_GETDEFAULT, &id), TWRC_SUCCESS);
    EXPECT_STREQ(id.ProductName, "test:0");

    ASSERT_EQ(Control(nullptr, DAT_IDENTITY, MSG_OPENDS, &source), TWRC_SUCCESS);
    EXPECT_STREQ(source.ProductName, "test:0");
    // The Id given on opening is what later calls on the source are matched by.
    EXPECT_NE(source.Id, 0u);
    UserInterface ui{0, 0, &window};
    ASSERT_EQ(Control(&source, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);

    // Without a dialog the source announces its page at once...
    DeliverNotices();
    ASSERT_EQ(catcher.notices, std::vector<uint16_t>{MSG_XFERREADY});
    QByteArray dib;
    ASSERT_EQ(Transfer(&dib), TWRC_XFERDONE) << SourceManagerErrorText().toStdString();
    const kes::test::DibHeader h = kes::test::ReadDibHeader(dib);
    EXPECT_EQ(h.width, 100);
    EXPECT_EQ(h.height, 50);
    EXPECT_EQ(h.bitCount, 8);

    // ...and asks to be closed once it is ended.
    PendingXfers pending{7, 0};
    ASSERT_EQ(Control(&source, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.Count, 0);
    DeliverNotices();
    // The recorded list is never cleared within a test, so the earlier MSG_XFERREADY is expected
    // again in front.
    EXPECT_EQ(catcher.notices, (std::vector<uint16_t>{MSG_XFERREADY, MSG_CLOSEDSREQ}));

    EXPECT_EQ(Control(&source, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    EXPECT_EQ(Control(nullptr, DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_SUCCESS);
    EXPECT_EQ(Control(nullptr, DAT_PARENT, MSG_CLOSEDSM, &window), TWRC_SUCCESS);
}

TEST_F(SourceManagerTest, CallsOutOfSequenceFailAndChangeNothing)
{
    kes::test::SaneTestConfig config;
    UserInterface ui{0, 0, &window};
    QByteArray dib;

    // The manager is not open yet, but it still answers the question for the condition code.
    EXPECT_EQ(Control(nullptr, DAT_IDENTITY, MSG_OPENDS, &source), TWRC_FAILURE);
    EXPECT_EQ(Condition(), TWCC_SEQERROR);

    ASSERT_EQ(Control(nullptr, DAT_PARENT, MSG_OPENDSM, &window), TWRC_SUCCESS);
    EXPECT_EQ(Control(nullptr, DAT_PARENT, MSG_OPENDSM, &window), TWRC_FAILURE);
    EXPECT_EQ(Control(&source, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_FAILURE);
    EXPECT_EQ(Condition(), TWCC_SEQERROR);

    ASSERT_EQ(Control(nullptr, DAT_IDENTITY, MSG_OPENDS, &source), TWRC_SUCCESS) << SourceManagerErrorText().toStdString();
    EXPECT_EQ(Control(nullptr, DAT_IDENTITY, MSG_OPENDS, &source), TWRC_FAILURE);
    EXPECT_EQ(Condition(), TWCC_MAXCONNECTIONS);
    // The source is open but not enabled, so there is no page to transfer.
    EXPECT_EQ(Transfer(&dib), TWRC_FAILURE);
    EXPECT_EQ(Condition(), TWCC_SEQERROR);
    // A copy that differs only in its Id, showing that the Id decides whether a call reaches the
    // open source.
    Identity stranger = source;
    stranger.Id += 5;
    EXPECT_EQ(Control(&stranger, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_FAILURE);
    EXPECT_EQ(Condition(), TWCC_BADDEST);
    // The manager refuses to close while a source is open.
    EXPECT_EQ(Control(nullptr, DAT_PARENT, MSG_CLOSEDSM, &window), TWRC_FAILURE);
    EXPECT_EQ(Condition(), TWCC_SEQERROR);

    // The source is still open and can be enabled as if nothing had been tried.
    EXPECT_EQ(Control(&source, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    EXPECT_TRUE(dib.isEmpty());
}

TEST_F(SourceManagerTest, FailedReadIsReportedAndTheTransferCanBeReset)
{
    // The device fails only when data is read, so enabling still works and the page is still
    // announced.
    kes::test::SaneTestConfig config("read-status-code \"SANE_STATUS_JAMMED\"\n");
    OpenAndEnable(false);
    DeliverNotices();
    ASSERT_EQ(catcher.notices, std::vector<uint16_t>{MSG_XFERREADY});

    // Filled beforehand to show that a failed transfer empties the caller's buffer and does not
    // merely leave it alone.
    QByteArray dib("left over");
    EXPECT_EQ(Transfer(&dib), TWRC_FAILURE);
    EXPECT_EQ(Condition(), TWCC_BUMMER);
    EXPECT_FALSE(SourceManagerErrorText().isEmpty());
    EXPECT_TRUE(dib.isEmpty());

    PendingXfers pending{};
    // The failed page still counts as pending; the reset ends it so that the source can be
    // disabled.
    EXPECT_EQ(Control(&source, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
    UserInterface ui{};
    EXPECT_EQ(Control(&source, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
}

TEST_F(SourceManagerTest, EscDuringASlowReadCancelsItWhileThePumpRuns)
{
    // A 600 dpi page that the device hands over a buffer every 0.2 s: it would take seconds.
    kes::test::SaneTestConfig config("resolution 600.0\nread-delay true\nread-delay-duration 200000\n");
    OpenAndEnable(false);
    DeliverNotices();
    ASSERT_EQ(catcher.notices, std::vector<uint16_t>{MSG_XFERREADY});

    int pumped = 0;
    QByteArray dib;
    // The pump returns true on its third call only, so a single request has to be enough to
    // cancel. It may be called again before the read ends, hence at least 3 below.
    EXPECT_EQ(Transfer(&dib, [&] { return ++pumped == 3; }), TWRC_CANCEL);
    EXPECT_GE(pumped, 3);
    EXPECT_TRUE(dib.isEmpty());

    PendingXfers pending{};
    // A cancelled transfer must be ended like a finished one.
    EXPECT_EQ(Control(&source, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
}

TEST_F(SourceManagerTest, ScanDialogSetsItsOptionsAndAnnouncesPages)
{
    // The bundle is loaded before the source is enabled, since enabling it with its interface
    // creates the dialog.
    ASSERT_EQ(platform::framework::ResourceManager::Instance().LoadLanguageBundle(0, QStringLiteral(KES_BUILD_RESOURCE_DIR)), 0);
    kes::test::SaneTestConfig config;
    OpenAndEnable(true);

    ScanDialog* dialog = nullptr;
    // The source does not hand out its dialog, so the test looks for it among the application's
    // visible top-level windows.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<ScanDialog*>(w); d && d->isVisible())
            dialog = d;
    ASSERT_NE(dialog, nullptr);
    auto* mode = dialog->Controls().ControlAs<QComboBox>(ScanDialog::IDC_SCAN_MODE);
    auto* resolution = dialog->Controls().ControlAs<QComboBox>(ScanDialog::IDC_SCAN_RESOLUTION);
    ASSERT_TRUE(mode && resolution);
    EXPECT_EQ(mode->currentText(), QStringLiteral("Gray"));
    EXPECT_TRUE(mode->findText(QStringLiteral("Color")) >= 0);
    EXPECT_EQ(resolution->currentText(), QStringLiteral("50 dpi"));

    // Colour at 100 dpi: the page doubles and comes as 24-bit pixels.
    mode->setCurrentIndex(mode->findText(QStringLiteral("Color")));
    resolution->setCurrentIndex(resolution->findText(QStringLiteral("100 dpi")));
    // Button 1 starts the scan, and button 2 further down closes the dialog.
    qobject_cast<QPushButton*>(dialog->GetDlgItem(1))->click();
    DeliverNotices();
    ASSERT_EQ(catcher.notices, std::vector<uint16_t>{MSG_XFERREADY});
    EXPECT_FALSE(dialog->isEnabled());  // while the page is read and handed over

    QByteArray dib;
    ASSERT_EQ(Transfer(&dib), TWRC_XFERDONE) << SourceManagerErrorText().toStdString();
    const kes::test::DibHeader h = kes::test::ReadDibHeader(dib);
    // The plain scan gives 100 x 50 pixels at 50 dpi, so twice the resolution gives 200 x 100.
    EXPECT_EQ(h.width, 200);
    EXPECT_EQ(h.height, 100);
    EXPECT_EQ(h.bitCount, 24);
    PendingXfers pending{};
    ASSERT_EQ(Control(&source, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
    EXPECT_TRUE(dialog->isEnabled());

    // Close asks the application to close the source; disabling it removes the dialog.
    QPointer<ScanDialog> watched = dialog;
    qobject_cast<QPushButton*>(dialog->GetDlgItem(2))->click();
    DeliverNotices();
    // Exactly one close request: with the dialog open, ending a page does not ask for closing as
    // it does without one.
    EXPECT_EQ(catcher.notices, (std::vector<uint16_t>{MSG_XFERREADY, MSG_CLOSEDSREQ}));
    UserInterface ui{};
    EXPECT_EQ(Control(&source, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    EXPECT_TRUE(watched.isNull());
}

TEST_F(SourceManagerTest, NoticeThatOutlivesItsSourceIsNotTheSourcesEvent)
{
    kes::test::SaneTestConfig config;
    OpenAndEnable(false);  // posts the page notice
    UserInterface ui{0, 0, &window};
    // Nothing has been delivered yet, so the first notice is still queued when its enabling ends.
    // Both notices then arrive together in DeliverNotices.
    ASSERT_EQ(Control(&source, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    ASSERT_EQ(Control(&source, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);  // posts another
    DeliverNotices();
    // Only the second enabling's notice counts.
    EXPECT_EQ(catcher.notices, std::vector<uint16_t>{MSG_XFERREADY});
}
