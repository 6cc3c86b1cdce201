/*
 * Exercises Application's message loop and its pump by posting events to small Qt objects and
 * checking what arrives and what is returned. RunMessageLoop runs until a quit or an escaped
 * exception, while PumpWaitingMessages handles the waiting events and reports whether to cancel.
 * Events are posted before the loop or pump is entered, so each test starts with a known queue.
 */
#include "platform/framework/Application.h"
#include "platform/framework/Beep.h"
#include "platform/framework/Messages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include <stdexcept>

using namespace platform::framework;

namespace {

// Idle: rounds of counts until the handler stops asking; the second round ends the loop.
class IdleApp : public Application {
public:
    // Counts 0, 1 and 2 return true and so ask for another call; count 3 falls through to the
    // round counter.
    bool OnIdle(long count) override
    {
        counts.push_back(count);
        if (count < 3)
            return true;
        // The first time count 3 arrives, rounds becomes 1 and a message is posted; the second
        // time it becomes 2 and the loop is told to quit. That gives 0 to 3 recorded twice.
        if (++rounds == 1)
            PostMessage(&target, 0x400);  // any delivered event starts idle time again
        else
            PostQuitMessage(0);
        return false;
    }
    std::vector<long> counts;
    int rounds = 0;
    QObject target;
};

class Receiver : public QWidget {
public:
    bool event(QEvent* e) override
    {
        // The type check must precede the casts, which are valid only for a MessageEvent. The
        // counter goes up before a throw, so a failing message is counted too.
        if (e->type() == MessageEvent::EventType()) {
            ++messages;
            if (static_cast<MessageEvent*>(e)->m_message == 0x666)
                throw std::runtime_error("handler failed");
            if (static_cast<MessageEvent*>(e)->m_message == 0x667)
                throw 42;
            return true;
        }
        if (e->type() == QEvent::KeyPress)
            ++keys;
        return QWidget::event(e);
    }
    int messages = 0;
    int keys = 0;
};

void PostKey(QObject* to, int key, const QString& text = QString())
{
    // postEvent takes ownership of the event, so each one must come from new and is not deleted
    // here.
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

}  // namespace

TEST(Loop, IdleCountGrowsUntilDeclinedAndRestartsAfterAnEvent)
{
    IdleApp app;
    EXPECT_EQ(app.RunMessageLoop(), Application::LoopEnd::Quit);
    EXPECT_EQ(app.counts, (std::vector<long>{0, 1, 2, 3, 0, 1, 2, 3}));
}

TEST(Loop, PumpDropsEscAndReportsItButDeliversOtherEvents)
{
    Application app;
    Receiver w;
    w.show();
    PostKey(&w, Qt::Key_Escape);
    PostMessage(&w, 0x400);
    EXPECT_TRUE(app.PumpWaitingMessages());
    EXPECT_EQ(w.keys, 0);
    // The message was queued behind Esc, so its arrival shows that the cancel key does not cut the
    // pump short.
    EXPECT_EQ(w.messages, 1);
    // The queue was drained: the next pump finds nothing to cancel.
    EXPECT_FALSE(app.PumpWaitingMessages());
}

TEST(Loop, PumpKeepsTypingOutOfFieldsAndRefusesCloseWithABeep)
{
    Application app;
    QLineEdit edit;
    edit.show();
    edit.setFocus();
    // The beep counter is not reset here, so the test compares against its starting value.
    const int beeps = BeepCount();
    PostKey(&edit, Qt::Key_A, "a");
    QCoreApplication::postEvent(&edit, new QCloseEvent);
    EXPECT_FALSE(app.PumpWaitingMessages());
    EXPECT_TRUE(edit.text().isEmpty());
    EXPECT_TRUE(edit.isVisible());
    EXPECT_EQ(BeepCount(), beeps + 1);

    // Outside a pump the same events are delivered.
    PostKey(&edit, Qt::Key_A, "a");
    QCoreApplication::processEvents();
    // One "a" rather than "aa" shows that the pump had dropped the earlier key, not merely delayed
    // it.
    EXPECT_EQ(edit.text(), "a");
}

TEST(Loop, AnEscapedExceptionEndsTheLoopAndIsKept)
{
    struct Case {
        unsigned message;
        bool standard;
    };
    for (const Case c : {Case{0x666, true}, Case{0x667, false}}) {
        Application app;
        Receiver w;
        PostMessage(&w, c.message);
        PostMessage(&w, 0x400);
        EXPECT_EQ(app.RunMessageLoop(), Application::LoopEnd::Exception);
        EXPECT_EQ(app.EscapedExceptionCount(), 1);
        bool wasStandard = false;
        try {
            // Rethrowing is how the kept exception is examined: 0x666 lands in the first handler,
            // while the int thrown for 0x667 reaches the catch-all and leaves wasStandard false.
            std::rethrow_exception(app.EscapedException());
        } catch (const std::exception& e) {
            wasStandard = std::string(e.what()) == "handler failed";
        } catch (...) {
        }
        EXPECT_EQ(wasStandard, c.standard);
        app.ClearEscapedException();
        app.DiscardWaitingMessages();
    }
}

TEST(Loop, PumpReportsAnExceptionThatEscapedDuringIt)
{
    Application app;
    Receiver w;
    PostMessage(&w, 0x666);
    // No Esc was posted, so true here comes from the exception alone.
    EXPECT_TRUE(app.PumpWaitingMessages());
    EXPECT_EQ(app.EscapedExceptionCount(), 1);
}
