/*
 * Keeps the recent files in memory, newest first, and copies them to and from numbered profile
 * entries. Read fills the list, Add and Remove change it, and nothing is stored until Write.
 */
#include "RecentFileList.h"

#include "DocTemplate.h"

#include "platform/registry/Store.h"

#include <QDir>
#include <QFileInfo>

namespace platform::framework {

namespace {
const QString kSection = QStringLiteral("Recent File List");
QString Entry(int i)
{
    return QStringLiteral("File%1").arg(i + 1);
}
}  // namespace

RecentFileList::RecentFileList(registry::Store& profile, int capacity) : m_profile(profile), m_nCapacity(capacity) {}

void RecentFileList::Add(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString full = QFileInfo(path).absoluteFilePath();
    // The key serves only for comparing; the list stores the full path as given this time.
    const QString key = DocTemplate::ComparablePath(full);
    for (int i = 0; i < m_files.size(); ++i) {
        if (DocTemplate::ComparablePath(m_files.at(i)) == key) {
            m_files.removeAt(i);
            break;
        }
    }
    m_files.prepend(full);
    while (m_files.size() > m_nCapacity)
        m_files.removeLast();
}

void RecentFileList::Remove(int index)
{
    if (index >= 0 && index < m_files.size())
        m_files.removeAt(index);
}

void RecentFileList::Read()
{
    m_files.clear();
    for (int i = 0; i < m_nCapacity; ++i) {
        const QString path = m_profile.GetText({kSection}, Entry(i)).value_or(QString());
        // Gaps close up: with File1 and File3 stored, they become entries 0 and 1.
        if (!path.isEmpty() && !m_files.contains(path))
            m_files.append(path);
    }
}

void RecentFileList::Write() const
{
    if (m_profile.IsReadOnly())
        return;
    registry::Store::Batch batch(m_profile);
    for (int i = 0; i < m_nCapacity; ++i) {
        // Entries past the end of the list are deleted, or the next Read would bring removed files
        // back.
        if (i < m_files.size())
            m_profile.SetText({kSection}, Entry(i), m_files.at(i));
        else if (m_profile.TypeOf({kSection}, Entry(i)) != registry::ValueType::None)
            m_profile.DeleteValue({kSection}, Entry(i));
    }
}

QString RecentFileList::MenuText(int index) const
{
    QString path = QDir::toNativeSeparators(At(index));
    const QString home = QDir::homePath();
    // The slash keeps a sibling such as /home/user2 from matching /home/user.
    if (path.startsWith(home + '/'))
        path = QStringLiteral("~") + path.mid(home.size());
    constexpr int kMax = 48;
    if (path.size() > kMax) {
        const QString name = QFileInfo(path).fileName();
        // The 4 is the length of ".../". A 10-character name keeps 34 characters of path, 48 in
        // all; a name over 44 keeps none and exceeds the limit.
        const int keep = std::max(0, kMax - 4 - static_cast<int>(name.size()));
        path = path.left(keep) + QStringLiteral(".../") + name;
    }
    path.replace('&', QStringLiteral("&&"));
    return QStringLiteral("&%1 %2").arg(index + 1).arg(path);
}

}  // namespace platform::framework
