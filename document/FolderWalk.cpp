/*
 * Gives a folder tree walk its keys, child paths and listings through stateless Qt calls.
 */
#include "document/FolderWalk.h"

#include <QDir>
#include <QFileInfo>

QString FolderWalkKey(const QString& folder)
{
    const QFileInfo info(folder);
    const QString real = info.canonicalFilePath();
    // The real path is empty when nothing exists there; the cleaned absolute path then serves.
    return real.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : real;
}

QString FolderWalkChild(const QString& folder, const QString& name)
{
    QString base = folder;
    // Turns /a// into /a but leaves the root / whole.
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base == QLatin1String("/") ? base + name : base + QLatin1Char('/') + name;
}

bool ListFolderEntries(const QString& folder, QFileInfoList& entries)
{
    entries.clear();
    const QFileInfo info(folder);
    const QDir dir(folder);
    // Checked first, since an unreadable folder would otherwise list like an empty one.
    if (!info.isDir() || !dir.isReadable())
        return false;
    entries = dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                                QDir::Name | QDir::IgnoreCase);
    return true;
}
