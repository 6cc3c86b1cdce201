#pragma once

#include <QString>

#include <functional>
#include <vector>

// One mounted file system: what the program calls a drive.
struct MountedVolume {
    QString mountPoint;  // where it is mounted, absolute, no trailing slash (but "/")
    QString root;        // the folder of the file system that is mounted there ("/" for all of it)
    QString source;      // the device or the remote share it comes from
    QString fsType;      // file-system type as the kernel names it
    QString label;       // volume label, empty when it has none
    QString uuid;        // file-system UUID, empty when it has none

    // The name a record keeps for the volume its file came from: the label, else the UUID,
    // else, for a network file system, the share it comes from. Empty: no readable volume.
    QString VolumeName() const;
    // True when the volume is known by this name (its volume name or its UUID, ignoring case).
    bool IsNamed(const QString& name) const;
};

using MountList = std::vector<MountedVolume>;
// Gives the current mount table; the real one reads the kernel's, tests give their own.
using MountTableSource = std::function<MountList()>;

// The mounts of this process, in mount order, with labels and UUIDs taken from udev's links
// in /dev/disk/by-label and /dev/disk/by-uuid. A table that cannot be read is empty.
MountList ReadMountTable();
// The same from other files: a mountinfo text and a folder laid out like /dev/disk.
MountList ReadMountTable(const QString& mountInfoPath, const QString& diskFolder);

// The mount that holds an absolute path: the one with the longest mount point that is a
// folder prefix of it (the later one of equal mount points, which hides the earlier). Null
// when none does.
const MountedVolume* FindMountOf(const MountList& mounts, const QString& path);
