#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class QFile;

namespace platform::shell {

// Moving and copying files so that no file is ever lost or replaced by accident.
//
// A move renames by renameat2 with RENAME_NOREPLACE; where the file system refuses that flag,
// a hard link made and the old name removed (link never replaces either); only where neither
// is possible a rename guarded by a look at the target. A copy is written to a temporary file
// in the target folder and put in place only once complete, so a failed or stopped copy
// leaves the target as it was; replacing an existing target is a rename of the complete copy
// over it.

enum class MoveResult {
    Moved,        // the file has its new name
    Exists,       // a file of the target name exists; nothing changed
    CrossDevice,  // the target lies on another file system; nothing changed
    Failed,       // another error (its number in *error); nothing changed
};

// Renames `from` to `to` without replacing a file there.
MoveResult MoveNoReplace(const QString& from, const QString& to, int* error = nullptr);

// True when both paths name one file (the same device and inode), however they are spelled.
// False when either cannot be read.
bool SameFile(const QString& a, const QString& b);

// Copies the bytes of an open file into a new temporary file in `folder` (its name in
// *temporary). With `keepTimesAndMode` the copy takes the source's permission bits and access
// and modification times. Reads until the end of the file, however long (sizes are 64-bit):
// in the kernel (copy_file_range) where the file systems allow it, else through one buffer of
// `bufferSize` bytes; the file is never held whole in memory. A write that fails or a source
// that cannot be read removes the temporary file. `progress` (when set) hears the bytes copied so far. False with
// the error number in *error.
bool CopyToTemporary(QFile& source, const QString& folder, bool keepTimesAndMode, QString* temporary, int* error,
                     std::int64_t bufferSize = 128 * 1024,
                     const std::function<void(std::int64_t)>& progress = {});

// Puts a complete temporary copy in place: without replacing (Exists when a file appeared at
// the target meanwhile), or over an existing target. The temporary file is removed when it
// could not be put in place.
MoveResult PlaceCopy(const QString& temporary, const QString& target, bool replace, int* error = nullptr);

// A file's permission bits and access and modification times.
struct TimesAndMode {
    std::int64_t accessSeconds = 0, accessNanoseconds = 0;
    std::int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
    unsigned mode = 0;  // permission bits, set-id and sticky bits included
};
// Those of the file at `path` (a link followed); false with the error number in *error.
bool ReadTimesAndMode(const QString& path, TimesAndMode& out, int* error = nullptr);
// Gives the file at `path` (a link followed) those times and bits.
bool ApplyTimesAndMode(const QString& path, const TimesAndMode& from, int* error = nullptr);

// The system's text for an error number.
QString ErrorText(int error);

}  // namespace platform::shell
