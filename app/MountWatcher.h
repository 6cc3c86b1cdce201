#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>

class QSocketNotifier;

// Tells when a file system is mounted or unmounted. The kernel marks the mount table of the
// process as changed (an urgent-data condition on /proc/self/mountinfo); the watcher then
// compares the table with the one it saw last and calls its handler only for a real change.
class CMountWatcher : public QObject {
    Q_OBJECT
public:
    explicit CMountWatcher(std::function<void()> onChange, QObject* parent = nullptr);
    ~CMountWatcher() override;

    bool IsWatching() const { return m_fd >= 0; }  // false when the mount table cannot be watched

private:
    void OnActivated();
    QByteArray ReadTable() const;

    std::function<void()> m_onChange;      // called once per change of the table
    int m_fd = -1;                         // open mountinfo, -1 when none
    QSocketNotifier* m_pNotifier = nullptr; // watches m_fd for the change mark
    QByteArray m_lastTable;                // the table as last seen
};
