/*
 * Renames files and builds copies through Linux system calls, turning errno into a result and an
 * optional error number. A copy takes two calls: CopyToTemporary fills a hidden file in the target
 * folder, then PlaceCopy renames it to its final name, by way of MoveNoReplace unless replacing is
 * wanted. The temporary must lie in the target's own folder, since a rename cannot cross file
 * systems. Nothing is shared between calls except what the caller passes on.
 */
#include "platform/shell/FileOperations.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace platform::shell {

namespace {

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// Called by system call number, so it does not depend on the C library having a wrapper. Without
// that number it reports ENOSYS, which sends MoveNoReplace to its hard link path.
int Renameat2NoReplace(const char* from, const char* to)
{
#ifdef SYS_renameat2
    return int(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE));
#else
    errno = ENOSYS;
    return -1;
#endif
}

// 16u << 20 is 16,777,216 bytes. Progress is reported between calls, so a 40 MiB file whose calls
// each copy in full reports 16, 32 and then 40 MiB.
constexpr std::size_t kKernelChunk = 16u << 20;  // bytes per copy_file_range call

void SetError(int* out, int value)
{
    if (out)
        *out = value;
}

// Writes all of `count` bytes; false on an error (errno set).
bool WriteAll(int fd, const char* data, std::int64_t count)
{
    // write may take fewer bytes than asked, so the loop moves on by what was taken. A signal
    // before any byte was written (EINTR) just repeats the call.
    while (count > 0) {
        const ssize_t n = ::write(fd, data, std::size_t(count));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        count -= n;
    }
    return true;
}

}  // namespace

// Tries three ways in turn, each only when the one before is unsupported. *error stays 0 for
// Moved, Exists and CrossDevice; only Failed sets it.
MoveResult MoveNoReplace(const QString& from, const QString& to, int* error)
{
    const QByteArray src = Native(from), dst = Native(to);
    SetError(error, 0);
    if (Renameat2NoReplace(src.constData(), dst.constData()) == 0)
        return MoveResult::Moved;
    int e = errno;
    if (e == EINVAL || e == ENOSYS || e == ENOTSUP) {
        // The file system knows no such flag: a second name, then the first one goes. A link
        // never replaces a file either.
        if (::link(src.constData(), dst.constData()) == 0) {
            if (::unlink(src.constData()) == 0)
                return MoveResult::Moved;
            // errno is saved before the new link is removed, because that unlink may overwrite it.
            // Removing the link leaves the file under its old name alone.
            e = errno;
            ::unlink(dst.constData());
            SetError(error, e);
            return MoveResult::Failed;
        }
        e = errno;
        if (e == EPERM || e == ENOTSUP || e == EOPNOTSUPP || e == EMLINK) {
            // No links either (some removable-disk file systems): a rename, once nothing is
            // seen at the target.
            struct stat st {};
            // lstat does not follow links, so a dangling symbolic link at the target also counts
            // as existing.
            if (::lstat(dst.constData(), &st) == 0)
                return MoveResult::Exists;
            if (::rename(src.constData(), dst.constData()) == 0)
                return MoveResult::Moved;
            e = errno;
        }
    }
    // Reached with the errno of whichever way was tried last: a link refused with EEXIST ends here
    // just as a refused renameat2 does.
    if (e == EEXIST || e == ENOTEMPTY)
        return MoveResult::Exists;
    if (e == EXDEV)
        return MoveResult::CrossDevice;
    SetError(error, e);
    return MoveResult::Failed;
}

bool SameFile(const QString& a, const QString& b)
{
    // stat follows symbolic links, so a link and the file it points to compare as the same. Inode
    // numbers are unique only within one device, hence both are compared.
    struct stat sa {}, sb {};
    if (::stat(Native(a).constData(), &sa) != 0 || ::stat(Native(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool CopyToTemporary(QFile& source, const QString& folder, bool keepTimesAndMode, QString* temporary, int* error,
                     std::int64_t bufferSize, const std::function<void(std::int64_t)>& progress)
{
    SetError(error, 0);
    const int in = source.handle();
    if (in < 0) {
        SetError(error, EBADF);
        return false;
    }
    QByteArray pattern = Native(folder);
    if (!pattern.endsWith('/'))
        pattern += '/';
    pattern += ".kes-copy-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkostemp replaces the six X's in place, so name holds the real path afterwards. It creates
    // the file readable and writable by its owner alone, and the final mode is set only after the
    // bytes are in.
    const int out = ::mkostemp(name.data(), O_CLOEXEC);
    if (out < 0) {
        SetError(error, errno);
        return false;
    }
    // The error number comes in by value, taken before close and unlink can change errno.
    const auto fail = [&](int e) {
        ::close(out);
        ::unlink(name.data());
        SetError(error, e);
        return false;
    };
    std::int64_t copied = 0;
    // The source may have been read already; both copy loops work from its file offset, so it is
    // set back to the start.
    if (::lseek(in, 0, SEEK_SET) < 0)
        return fail(errno);
    // The kernel copies without the bytes passing through this process where it can.
    bool kernel = true;
    while (kernel) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kKernelChunk, 0);
        if (n > 0) {
            copied += n;
            if (progress)
                progress(copied);
            continue;
        }
        if (n == 0) {
            if (copied == 0 && ::lseek(in, 0, SEEK_CUR) == 0) {
                // Some file systems report nothing for files whose size they do not know:
                // the plain loop decides.
                kernel = false;
                break;
            }
            break;
        }
        if (errno == EINTR)
            continue;
        // Falling back is allowed only while nothing has been copied: both offsets are then still
        // 0 and the plain loop starts clean. Once bytes have gone over, the same errors end the
        // copy.
        if (copied == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                            errno == ENOTSUP || errno == EBADF || errno == EPERM)) {
            kernel = false;
            break;
        }
        return fail(errno);
    }
    // After a kernel copy the buffer is empty and the loop below is skipped. A bufferSize of 0 or
    // less becomes 131,072 bytes, since reading into an empty buffer would look like the end of
    // the file.
    std::vector<char> buffer(kernel ? 0 : std::size_t(bufferSize > 0 ? bufferSize : 128 * 1024));
    while (!kernel) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (n == 0)
            break;  // the end, however long the file has become meanwhile
        if (!WriteAll(out, buffer.data(), n))
            return fail(errno);
        copied += n;
        if (progress)
            progress(copied);
    }
    struct stat st {};
    if (::fstat(in, &st) != 0)
        return fail(errno);
    // Times are set after the last write, which would otherwise move the modification time again.
    // The mask 07777 keeps the set-id and sticky bits; the plain copy's 0777 drops them.
    if (keepTimesAndMode) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::fchmod(out, st.st_mode & 07777) != 0 || ::futimens(out, times) != 0)
            return fail(errno);
    } else if (::fchmod(out, st.st_mode & 0777) != 0) {
        return fail(errno);
    }
    // Some file systems report a failed write only at close, so its result counts. The fail helper
    // is not used here because it would close the descriptor a second time.
    if (::close(out) != 0) {
        const int e = errno;
        ::unlink(name.data());
        SetError(error, e);
        return false;
    }
    if (temporary)
        *temporary = QFile::decodeName(name.data());
    return true;
}

// Uses up the temporary file whatever the outcome: it is either renamed or removed. With replace
// set, rename swaps the target in one step, so other programs see the old file or the complete new
// one.
MoveResult PlaceCopy(const QString& temporary, const QString& target, bool replace, int* error)
{
    SetError(error, 0);
    MoveResult result = MoveResult::Failed;
    if (replace) {
        if (::rename(Native(temporary).constData(), Native(target).constData()) == 0)
            return MoveResult::Moved;
        SetError(error, errno);
    } else {
        result = MoveNoReplace(temporary, target, error);
        if (result == MoveResult::Moved)
            return result;
    }
    QFile::remove(temporary);
    return result;
}

QString ErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool ReadTimesAndMode(const QString& path, TimesAndMode& out, int* error)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        if (error)
            *error = errno;
        return false;
    }
    out.accessSeconds = st.st_atim.tv_sec;
    out.accessNanoseconds = st.st_atim.tv_nsec;
    out.modifiedSeconds = st.st_mtim.tv_sec;
    out.modifiedNanoseconds = st.st_mtim.tv_nsec;
    out.mode = st.st_mode & 07777;
    return true;
}

bool ApplyTimesAndMode(const QString& path, const TimesAndMode& from, int* error)
{
    const QByteArray name = QFile::encodeName(path);
    struct timespec times[2] = {};
    times[0].tv_sec = time_t(from.accessSeconds);
    times[0].tv_nsec = long(from.accessNanoseconds);
    times[1].tv_sec = time_t(from.modifiedSeconds);
    times[1].tv_nsec = long(from.modifiedNanoseconds);
    // The mode is set first, and a failure there skips the times. When only the times fail, the
    // new mode stays in place.
    if (::chmod(name.constData(), mode_t(from.mode)) != 0 || ::utimensat(AT_FDCWD, name.constData(), times, 0) != 0) {
        if (error)
            *error = errno;
        return false;
    }
    return true;
}

}  // namespace platform::shell
