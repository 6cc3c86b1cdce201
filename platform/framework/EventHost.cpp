/*
 * Wraps event delivery in a nesting count, a first look for the application and a catch-all for
 * exceptions.
 */
#include "EventHost.h"

#include "Application.h"

namespace platform::framework {

EventHost::EventHost(int& argc, char** argv) : QApplication(argc, argv) {}

EventHost::~EventHost() = default;

EventHost* EventHost::Instance()
{
    return static_cast<EventHost*>(QCoreApplication::instance());
}

bool EventHost::notify(QObject* receiver, QEvent* event)
{
    // A destructor does the decrement, so the count also drops on early return or exception; an
    // outermost event is filtered at depth 1.
    struct Depth {
        int& n;
        explicit Depth(int& d) : n(d) { ++n; }
        ~Depth() { --n; }
    } depth(m_nDepth);

    Application* app = Application::Current();
    try {
        if (app && app->FilterEvent(receiver, event, m_nDepth))
            return true;
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (app)
            app->OnEscapedException(std::current_exception());
        // An event whose handler threw is reported as handled.
        return true;
    }
}

}  // namespace platform::framework
