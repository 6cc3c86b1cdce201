/*
 * Holds one descriptor on the mount table for the watcher's whole life, both to wait for the
 * change mark and to reread the text that is compared.
 */
#include "MountWatcher.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

CMountWatcher::CMountWatcher(std::function<void()> onChange, QObject* parent)
    : QObject(parent), m_onChange(std::move(onChange))
{
    m_fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    // Taken before the notifier exists, so the first activation already has a table to compare
    // with.
    m_lastTable = ReadTable();
    m_pNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Exception, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &CMountWatcher::OnActivated);
}

CMountWatcher::~CMountWatcher()
{
    // Deleted ahead of the close and not left to QObject, so it never watches a closed descriptor.
    delete m_pNotifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

QByteArray CMountWatcher::ReadTable() const
{
    QByteArray table;
    if (::lseek(m_fd, 0, SEEK_SET) < 0)
        return table;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        table.append(buffer, n);
    }
    return table;
}

void CMountWatcher::OnActivated()
{
    QByteArray table = ReadTable();
    if (table == m_lastTable)
        return;
    m_lastTable = std::move(table);
    if (m_onChange)
        m_onChange();
}
