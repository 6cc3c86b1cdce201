#pragma once

#include <QString>
#include <QStringList>

namespace platform::registry {
class Store;
}

namespace platform::framework {

// The recent-file list of the File menu: the most recently opened files first, each once, at
// most Capacity() of them, kept in the framework's private profile as "Recent File List" /
// "File1", "File2", ...
class RecentFileList {
public:
    RecentFileList(registry::Store& profile, int capacity);

    int Capacity() const { return m_nCapacity; }
    const QStringList& Files() const { return m_files; }
    QString At(int index) const { return index >= 0 && index < m_files.size() ? m_files.at(index) : QString(); }

    void Add(const QString& path);  // moves it to the front
    void Remove(int index);
    void Read();
    void Write() const;

    // The menu text of entry `index`: "&1 name" with the file's path shortened to fit.
    QString MenuText(int index) const;

private:
    registry::Store& m_profile;
    int m_nCapacity;
    QStringList m_files;  // most recent first, no empty entries, no repeats
};

}  // namespace platform::framework
