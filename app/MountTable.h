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
    // else, for a network file system, the share it comes from, in the form a record can hold
    // (StoredVolumeName). Empty: no readable volume.
    QString VolumeName() const;
    // True when the volume is known by this name (its volume name, its label, UUID or share
    // name as they stand, ignoring case), so names stored before they were fitted still match.
    bool IsNamed(const QString& name) const;
};

// The most characters a record keeps of a volume name (the width of its volume-name columns).
inline constexpr int kMaxVolumeNameLength = 32;

// A volume name as a record keeps it: a UUID longer than a record holds (36 characters with its
// hyphens) loses its hyphens, which leaves its 32 hex digits whole; any other name longer than
// that is cut after a whole character.
QString StoredVolumeName(const QString& name);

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
