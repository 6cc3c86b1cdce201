// The drive table, stored paths and their volumes, the working folder and the list of open
// collections saved at exit.

#include "KesApp.h"

#include "MainFrm.h"
#include "MountWatcher.h"

#include "document/KesDoc.h"
#include "document/RangeHint.h"

#include "platform/framework/Document.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/WaitCursor.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

using namespace platform::framework;

namespace {

// The update hint kind that tells views the availability of files changed.

bool IsSeparator(QChar c)
{
    return c == '/' || c == '\\';
}

qsizetype IndexOfSeparator(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (IsSeparator(text[i]))
            return i;
    return -1;
}

// The path with symbolic links of its existing part resolved, so that it is compared with
// mount points as the kernel sees them. The part that does not exist is kept as written.
QString PhysicalPath(const QString& path)
{
    QString head = QDir::cleanPath(path);
    QString tail;
    while (!head.isEmpty() && head != QLatin1String("/")) {
        const QString real = QFileInfo(head).canonicalFilePath();
        if (!real.isEmpty())
            return real + tail;
        const qsizetype cut = head.lastIndexOf('/');
        if (cut < 0)
            break;
        tail = head.mid(cut) + tail;
        head = cut == 0 ? QStringLiteral("/") : head.left(cut);
    }
    return head + tail;
}

// The mount that carries a volume name. A mount of the whole file system is preferred to
// one of a folder of it (a bind mount), so that paths within the volume fit it.
const MountedVolume* FindMountNamed(const MountList& mounts, const QString& name)
{
    const MountedVolume* found = nullptr;
    for (const MountedVolume& m : mounts) {
        if (!m.IsNamed(name))
            continue;
        if (m.root == QLatin1String("/"))
            return &m;
        if (!found)
            found = &m;
    }
    return found;
}

// Where a path within a volume (relative to the file system's root) lies under a mount.
QString PathOnMount(const MountedVolume& mount, const QString& inVolume)
{
    QString rest = '/' + inVolume;
    if (mount.root != QLatin1String("/") && (rest == mount.root || rest.startsWith(mount.root + '/')))
        rest = rest.mid(mount.root.size());
    if (mount.mountPoint == QLatin1String("/"))
        return QDir::cleanPath(rest);
    return QDir::cleanPath(mount.mountPoint + rest);
}

// Re-roots an absolute path that was written while its volume was mounted somewhere else.
// Where it was mounted is not stored, so the old mount point is found from the path itself:
// the first folder named like the volume (automounters name mount points after the label or
// the UUID; a folder of that name on the volume comes after it), else the mount point of the
// file system that holds the path now (another disk in the old place, or the root). The whole
// path below it is taken, found or not: a shorter tail could name another file of the same
// name elsewhere on the volume.
QString ReRoot(const QString& path, const MountedVolume& target, const QString& wanted, const MountList& mounts)
{
    const QStringList parts = path.split('/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i].compare(wanted, Qt::CaseInsensitive) == 0 || target.IsNamed(parts[i]))
            return PathOnMount(target, parts.mid(i + 1).join('/'));
    }
    const MountedVolume* now = FindMountOf(mounts, path);
    const QString rest = now && now->mountPoint != QLatin1String("/") ? path.mid(now->mountPoint.size() + 1) : parts.join('/');
    return PathOnMount(target, rest);
}

}  // namespace

// ---- drive table ----------------------------------------------------------------------------

const MountList& CKesApp::DriveTable()
{
    if (!m_bDriveTableRead) {
        m_driveTable = m_mountSource ? m_mountSource() : ReadMountTable();
        m_bDriveTableRead = true;
    }
    return m_driveTable;
}

void CKesApp::ResetDriveTable()
{
    m_driveTable.clear();
    m_bDriveTableRead = false;
}

void CKesApp::SetMountTableSource(MountTableSource source)
{
    m_mountSource = std::move(source);
    ResetDriveTable();
}

QString& CKesApp::GetDriveVolumeName(QString& out, const QString& path)
{
    out.clear();
    if (!path.startsWith('/'))
        return out;
    if (const MountedVolume* m = FindMountOf(DriveTable(), PhysicalPath(path)))
        out = m->VolumeName();
    return out;
}

bool CKesApp::ResolveVolumePath(QString& path, const QString& volumeName, Document* doc)
{
    Q_UNUSED(doc);
    if (path.isEmpty())
        return true;

    QString wanted = volumeName;
    QString inVolume;       // the path within the volume, for the two volume-relative forms
    bool relative = false;  // the path is in one of those forms

    if (path.size() > 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        // A share of this machine, "//localhost/VOLUME/folders/file", names its volume
        // itself; a share of any other machine is taken as it stands.
        const QString text = path.mid(2);
        const qsizetype cut = IndexOfSeparator(text);
        const QString server = cut < 0 ? text : text.left(cut);
        if (server.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
            return true;
        const QString rest = cut < 0 ? QString() : text.mid(cut + 1);
        const qsizetype cut2 = IndexOfSeparator(rest);
        const QString volume = cut2 < 0 ? rest : rest.left(cut2);
        if (volume.isEmpty())
            return true;
        wanted = volume;
        inVolume = cut2 < 0 ? QString() : rest.mid(cut2 + 1);
        relative = true;
    } else if (!path.startsWith('/') && path.contains(':')) {
        // The colon form of another platform, "VOLUME:folders:file"; the volume is the one
        // the caller names, not the text before the first colon.
        inVolume = path.mid(path.indexOf(':') + 1).replace(':', '/');
        relative = true;
    }
    if (relative)
        inVolume.replace('\\', '/');

    if (wanted.isEmpty()) {
        if (relative)
            path = inVolume;
        return true;
    }

    const MountList& mounts = DriveTable();
    if (!relative) {
        if (!path.startsWith('/'))
            return true;  // not a place on any volume
        const MountedVolume* holder = FindMountOf(mounts, PhysicalPath(path));
        if (holder && holder->IsNamed(wanted))
            return true;  // the volume is where the path says
    }
    const MountedVolume* target = FindMountNamed(mounts, wanted);
    if (!target) {
        path.clear();
        return false;
    }
    path = relative ? PathOnMount(*target, inVolume) : ReRoot(QDir::cleanPath(path), *target, wanted, mounts);
    return true;
}

void CKesApp::RefreshAllViews()
{
    // Every view of every open collection checks again which of its files are there.
    // A copy: a view may close its collection while it handles the hint.
    const std::list<Document*> docs = m_docList;
    for (Document* doc : docs) {
        if (std::find(m_docList.begin(), m_docList.end(), doc) == m_docList.end())
            continue;
        CRangeHint hint(HINT_FILES_CHANGED, HINT_ALL, HINT_ALL);
        if (auto* collection = dynamic_cast<CKesDoc*>(doc))
            collection->NotifyViews(nullptr, 0, &hint);
    }
}

void CKesApp::OnRefreshVolumes()
{
    WaitCursor wait;
    ResetDriveTable();
    RefreshAllViews();
}

void CKesApp::OnMountsChanged()
{
    ResetDriveTable();
    RefreshAllViews();
}

void CKesApp::WatchMounts()
{
    if (!m_pMountWatcher && m_pMainWnd)
        m_pMountWatcher = new CMountWatcher([this] { OnMountsChanged(); }, m_pMainWnd);
}

// ---- open collections at exit ---------------------------------------------------------------

void CKesApp::SaveOpenCollections()
{
    const QString section = QStringLiteral("OpenDatabases");
    for (int i = 0; i < KES_MAX_REOPEN; ++i)
        WriteProfileString(section, QStringLiteral("DB%1").arg(i), QString());
    // The collections in opening order, then the open portfolios of each collection in turn,
    // so that every portfolio finds its collection open when the list is opened again.
    QStringList paths;
    for (Document* doc : m_docList)
        paths << doc->GetPathName();
    for (Document* doc : m_docList)
        if (auto* collection = dynamic_cast<CKesDoc*>(doc))
            for (const CKesDoc* portfolio : collection->m_portfolioDocs)
                paths << portfolio->GetPathName();
    int n = 0;
    for (const QString& path : paths) {
        if (n >= KES_MAX_REOPEN)
            break;
        if (!path.isEmpty())
            WriteProfileString(section, QStringLiteral("DB%1").arg(n++), path);
    }
    WriteProfileString(QStringLiteral("SafeToOpen"), QStringLiteral("Safe"), QStringLiteral("Yes"));
}

// ---- working folder -------------------------------------------------------------------------

QString MakeLongPath(const QString& path)
{
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool SetCurrentDir(const QString& path)
{
    return !path.isEmpty() && QDir::setCurrent(path);
}

bool IsWritableFolder(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return false;
    QTemporaryFile probe(QDir(path).filePath(QStringLiteral("kesXXXXXX.tmp")));
    return probe.open();  // removed again when the probe goes
}

QStringList WorkingFolderCandidates()
{
    return {QDir::tempPath(), qEnvironmentVariable("TEMP"), qEnvironmentVariable("TMP"), QStringLiteral("/var/tmp"),
            QStringLiteral("/tmp")};
}

bool CKesApp::FindTempFolder()
{
    return FindTempFolder(WorkingFolderCandidates());
}

bool CKesApp::FindTempFolder(const QStringList& candidates)
{
    for (const QString& candidate : candidates) {
        if (!IsWritableFolder(candidate))
            continue;
        // The folder as the system names it once it is current: the form RestoreWorkingDir
        // compares with.
        const QString saved = MakeLongPath(QDir::currentPath());
        if (!SetCurrentDir(candidate))
            continue;
        m_workDir = MakeLongPath(QDir::currentPath());
        SetCurrentDir(saved);
        return true;
    }
    MessageBoxId(IDS_NO_WORKING_FOLDER, MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL);
    return false;
}

void CKesApp::RestoreWorkingDir()
{
    if (!m_workDir.isEmpty() && MakeLongPath(QDir::currentPath()) != m_workDir)
        SetCurrentDir(m_workDir);
}

void CKesApp::ResetWorkingDir()
{
    RestoreWorkingDir();
}
