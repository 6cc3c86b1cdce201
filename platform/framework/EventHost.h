#pragma once

#include <QApplication>

namespace platform::framework {

class Application;

// The process's Qt application object. Every event passes its notify(), which gives the
// program's application object the first look (the pump's filtering, the message filter) and
// catches any exception that a handler lets escape, so that it never unwinds through Qt.
class EventHost : public QApplication {
public:
    EventHost(int& argc, char** argv);
    ~EventHost() override;

    static EventHost* Instance();

    bool notify(QObject* receiver, QEvent* event) override;

    int NotifyDepth() const { return m_nDepth; }  // nesting of notify() calls now running

private:
    int m_nDepth = 0;
};

}  // namespace platform::framework
