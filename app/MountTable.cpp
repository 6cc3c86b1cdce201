/*
 * Turns the kernel's mount table into a list of volumes and answers which of them holds a path and
 * what name a record keeps for it. ReadMountTable first gathers the label and UUID links, then
 * parses the table line by line and joins each mount to its links through NameFor. FindMountOf
 * searches the finished list, and the MountedVolume methods derive names from the stored fields
 * without touching the disk again. Nothing is cached between calls, so a fresh table needs a new
 * read.
 */
#include "MountTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// File systems whose volume is a share on another machine: without a label they are known by
// the share they come from.
bool IsNetworkFileSystem(const QString& type)
{
    static const QStringList kTypes = {
        QStringLiteral("nfs"), QStringLiteral("nfs4"), QStringLiteral("cifs"), QStringLiteral("smb3"),
        QStringLiteral("smbfs"), QStringLiteral("ncpfs"), QStringLiteral("afs"), QStringLiteral("9p"),
        QStringLiteral("ceph"), QStringLiteral("glusterfs"), QStringLiteral("davfs"), QStringLiteral("fuse.sshfs"),
        QStringLiteral("fuse.glusterfs"), QStringLiteral("fuse.davfs2"), QStringLiteral("fuse.rclone"),
    };
    return kTypes.contains(type);
}

// mountinfo writes blanks, tabs, newlines and backslashes of a field as \ooo.
QString UnescapeOctal(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // The first digit stops at 3 so that the value fits a byte (\377 is 255). A backslash
        // without three such digits is copied as it stands.
        if (c == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' && field[i + 2] >= '0' &&
            field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            // For \040 this gives 0, 4 << 3 and 0, so 32, a blank.
            out += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
        } else {
            out += c;
        }
    }
    return QString::fromUtf8(out);
}

// udev writes every byte of a link name that is not safe in a file name as \xHH.
QString UnescapeUdev(const QString& name)
{
    const QByteArray in = QFile::encodeName(name);
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] == 'x') {
            bool ok = false;
            const int byte = in.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out += static_cast<char>(byte);
                // With the loop's own step this passes all four characters of \xHH.
                i += 3;
                continue;
            }
        }
        out += in[i];
    }
    // Decoded only now, since a UTF-8 character may be spread over several escapes.
    return QString::fromUtf8(out);
}

// One link of /dev/disk/by-label or by-uuid: the device it points at and the name it gives.
struct DiskLink {
    QString device;  // canonical path of the device node
    dev_t rdev = 0;  // its device number, 0 when it is not a block device
    QString name;    // decoded label or UUID
};

std::vector<DiskLink> ReadDiskLinks(const QString& folder)
{
    std::vector<DiskLink> links;
    const QDir dir(folder);
    // QDir::System is needed because links to device nodes are not regular files and QDir::Files
    // alone would leave them out.
    for (const QString& entry : dir.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        DiskLink link;
        link.device = QFileInfo(dir.filePath(entry)).canonicalFilePath();
        if (link.device.isEmpty())
            continue;  // a dangling link
        struct stat st {};
        if (::stat(QFile::encodeName(link.device).constData(), &st) == 0 && S_ISBLK(st.st_mode))
            link.rdev = st.st_rdev;
        link.name = UnescapeUdev(entry);
        links.push_back(std::move(link));
    }
    return links;
}

QString NameFor(const std::vector<DiskLink>& links, dev_t dev, const QString& sourceDevice)
{
    for (const DiskLink& link : links) {
        // The device number is tried along with the path because some file systems, btrfs among
        // them, show a number in mountinfo that belongs to no block device. The tests for 0 and
        // for an empty path keep two unknowns from matching each other.
        if ((link.rdev != 0 && link.rdev == dev) || (!sourceDevice.isEmpty() && link.device == sourceDevice))
            return link.name;
    }
    return QString();
}

}  // namespace

QString StoredVolumeName(const QString& name)
{
    if (name.size() <= kMaxVolumeNameLength)
        return name;
    static const QRegularExpression uuidForm(QStringLiteral("^[0-9A-Fa-f]{8}(-[0-9A-Fa-f]{4}){3}-[0-9A-Fa-f]{12}$"));
    QString fitted = name;
    // Only the exact 8-4-4-4-12 form loses its hyphens; a long label that merely contains hyphens
    // goes on to the cut below.
    if (uuidForm.match(fitted).hasMatch())
        fitted.remove(QLatin1Char('-'));
    if (fitted.size() <= kMaxVolumeNameLength)
        return fitted;
    // Cut after a whole character: a surrogate pair stays together.
    int end = kMaxVolumeNameLength;
    // If character 32 is the first half of a pair, the name ends at 31 characters.
    if (fitted.at(end - 1).isHighSurrogate())
        --end;
    return fitted.left(end);
}

QString MountedVolume::VolumeName() const
{
    if (!label.isEmpty())
        return StoredVolumeName(label);
    if (!uuid.isEmpty())
        return StoredVolumeName(uuid);
    if (IsNetworkFileSystem(fsType))
        return StoredVolumeName(source);
    return QString();
}

bool MountedVolume::IsNamed(const QString& name) const
{
    if (name.isEmpty())
        return false;
    // Empty fields are skipped, so a volume without a label or UUID matches nothing through them.
    auto same = [&name](const QString& own) { return !own.isEmpty() && own.compare(name, Qt::CaseInsensitive) == 0; };
    return same(VolumeName()) || same(label) || same(uuid) || same(StoredVolumeName(uuid)) ||
           (IsNetworkFileSystem(fsType) && same(source));
}

MountList ReadMountTable()
{
    return ReadMountTable(QStringLiteral("/proc/self/mountinfo"), QStringLiteral("/dev/disk"));
}

MountList ReadMountTable(const QString& mountInfoPath, const QString& diskFolder)
{
    MountList mounts;
    QFile file(mountInfoPath);
    if (!file.open(QIODevice::ReadOnly))
        return mounts;
    const QByteArray text = file.readAll();
    const std::vector<DiskLink> labels = ReadDiskLinks(diskFolder + QStringLiteral("/by-label"));
    const std::vector<DiskLink> uuids = ReadDiskLinks(diskFolder + QStringLiteral("/by-uuid"));

    // id parent major:minor root mount-point options [optional fields...] - type source super-options
    for (const QByteArray& line : text.split('\n')) {
        // Splitting at blanks is sound only while the fields are still escaped; each one is
        // decoded after this.
        const QList<QByteArray> f = line.simplified().split(' ');
        const qsizetype dash = f.indexOf("-");
        // Six fields come before the optional ones, so the dash is at index 6 or later. In "25 1
        // 8:2 / / rw shared:1 - ext4 /dev/sda2 rw" it is at 7, the type at 8 and the source at 9.
        // The empty piece after the last newline is dropped here too.
        if (f.size() < 5 || dash < 6 || dash + 2 >= f.size())
            continue;
        MountedVolume m;
        m.root = UnescapeOctal(f[3]);
        m.mountPoint = UnescapeOctal(f[4]);
        m.fsType = UnescapeOctal(f[dash + 1]);
        m.source = UnescapeOctal(f[dash + 2]);
        if (!m.mountPoint.startsWith('/'))
            continue;
        const QList<QByteArray> number = f[2].split(':');
        const dev_t dev = number.size() == 2 ? makedev(number[0].toUInt(), number[1].toUInt()) : 0;
        // Resolved like the link targets, so that a /dev/mapper name and its dm node compare
        // equal. A source such as "tmpfs" is no path and stays empty.
        const QString device = m.source.startsWith('/') ? QFileInfo(m.source).canonicalFilePath() : QString();
        m.label = NameFor(labels, dev, device);
        m.uuid = NameFor(uuids, dev, device);
        mounts.push_back(std::move(m));
    }
    return mounts;
}

// The result points into the caller's list and is valid only as long as that list is neither
// changed nor destroyed.
const MountedVolume* FindMountOf(const MountList& mounts, const QString& path)
{
    const MountedVolume* best = nullptr;
    if (!path.startsWith('/'))
        return best;
    for (const MountedVolume& m : mounts) {
        // The root is a case of its own, as adding a slash to it would give "//". For the others
        // the added slash keeps "/media/a" from claiming "/media/ab".
        const bool holds = m.mountPoint == QLatin1String("/") ||
                           path == m.mountPoint || path.startsWith(m.mountPoint + '/');
        if (holds && (!best || m.mountPoint.size() >= best->mountPoint.size()))
            best = &m;
    }
    return best;
}
