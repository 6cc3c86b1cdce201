#pragma once

#include "Ids.h"

#include <QEvent>

class QObject;

namespace platform::framework {

// A private window message: a number with two parameters, delivered as one Qt event type.
// Sent messages run the receiver's handler at once and carry its result back; posted ones
// wait in the queue like any other event.
class MessageEvent : public QEvent {
public:
    MessageEvent(unsigned message, WPARAM wParam, LPARAM lParam);

    static QEvent::Type EventType();

    unsigned m_message;   // the message number
    WPARAM m_wParam;      // first parameter
    LPARAM m_lParam;      // second parameter
    LRESULT m_result = 0; // the handler's result (sent messages)
    bool m_bHandled = false;
};

// Delivers a message synchronously; returns the handler's result (0 when nobody took it).
LRESULT SendMessage(QObject* target, unsigned message, WPARAM wParam = 0, LPARAM lParam = 0);
// Queues a message for the target.
void PostMessage(QObject* target, unsigned message, WPARAM wParam = 0, LPARAM lParam = 0);

}  // namespace platform::framework
