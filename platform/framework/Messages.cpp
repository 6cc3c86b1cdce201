/*
 * Carries numbered messages over Qt's event system, either delivered on the spot with the result
 * read back or queued for later.
 */
#include "Messages.h"

#include <QCoreApplication>
#include <QObject>

namespace platform::framework {

MessageEvent::MessageEvent(unsigned message, WPARAM wParam, LPARAM lParam)
    : QEvent(EventType()), m_message(message), m_wParam(wParam), m_lParam(lParam)
{
}

QEvent::Type MessageEvent::EventType()
{
    // registerEventType gives a new number on each call, so the static keeps one for the whole
    // run.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

LRESULT SendMessage(QObject* target, unsigned message, WPARAM wParam, LPARAM lParam)
{
    if (!target)
        return 0;
    MessageEvent e(message, wParam, lParam);
    QCoreApplication::sendEvent(target, &e);
    return e.m_result;
}

void PostMessage(QObject* target, unsigned message, WPARAM wParam, LPARAM lParam)
{
    if (target)
        QCoreApplication::postEvent(target, new MessageEvent(message, wParam, lParam));
}

}  // namespace platform::framework
