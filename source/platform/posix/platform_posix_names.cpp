// Names on disk and fresh files on POSIX systems.
#include "platform_file_times.h"
#include "platform_names.h"
#include "platform_posix_internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace platform {

// Uses lstat, so a symbolic link is reported as a link and not as what it points to; any lstat
// failure, not only a missing name, gives missing.
NameKind name_kind(const char* path) {
    struct stat st{};
    if (::lstat(path, &st) != 0) {
        return NameKind::missing;
    }
    if (S_ISREG(st.st_mode)) {
        return NameKind::file;
    }
    if (S_ISLNK(st.st_mode)) {
        return NameKind::link;
    }
    if (S_ISDIR(st.st_mode)) {
        return NameKind::directory;
    }
    return NameKind::special;
}

// O_EXCL makes the open fail when anything already stands at the name, and O_NOFOLLOW makes a
// symbolic link there fail instead of being followed, so any stream returned is a file this call
// created.
std::FILE* create_new_file(const char* path) {
    // The umask shapes 0666 exactly as it does for any new file.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    // The file was just created by this call, so it is removed again; errno is saved first because
    // close and unlink may overwrite it.
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        ::unlink(path);
        errno = error;
    }
    return file;
}

// Two names are the same file when device and inode agree; a link at path is followed, while one
// at other is compared as the link itself.
bool same_file(const char* path, const char* other) {
    struct stat a{};
    struct stat b{};
    return ::stat(path, &a) == 0 && ::lstat(other, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool set_file_time(std::FILE* file, const LocalTime& local) {
    const std::time_t when = system_time_of(local);
    // Buffered bytes are flushed first because, written later, they would move the modification
    // time again; -1 from system_time_of means the local time could not be converted.
    if (when == static_cast<std::time_t>(-1) || std::fflush(file) != 0) {
        return false;
    }
    struct timespec times[2];
    times[0].tv_sec = when;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    return ::futimens(::fileno(file), times) == 0;
}

bool set_file_attributes(std::FILE* file, std::uint32_t attributes) {
    const int fd = ::fileno(file);
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        return false;
    }
    const mode_t mode = mode_with_attributes(st.st_mode, attributes);
    // Only the permission and set-ID bits are compared, so fchmod is skipped when nothing would
    // change.
    return mode == (st.st_mode & 07777) || ::fchmod(fd, mode) == 0;
}

bool copy_mode_and_owner(std::FILE* file, const char* from) {
    const int fd = ::fileno(file);
    struct stat source{};
    struct stat own{};
    if (::stat(from, &source) != 0 || ::fstat(fd, &own) != 0) {
        return false;
    }
    // The owner first: changing it may clear the set-user-ID and set-group-ID bits.
    if ((own.st_uid != source.st_uid || own.st_gid != source.st_gid) &&
        ::fchown(fd, source.st_uid, source.st_gid) != 0) {
        return false;
    }
    return ::fchmod(fd, source.st_mode & 07777) == 0;
}

std::FILE* open_for_append(const char* path) {
    // O_NONBLOCK: a FIFO at the name must not hold the caller up.
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        return nullptr;
    }
    struct stat st{};
    // Anything but a regular file, such as a FIFO or device opened above, is closed and refused.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = errno;
        ::close(fd);
        errno = S_ISREG(st.st_mode) ? error : EINVAL;
        return nullptr;
    }
    // Non-blocking mode is cleared again so that later writes block as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    std::FILE* file = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? ::fdopen(fd, "a") : nullptr;
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

std::FILE* open_null_sink() { return std::fopen("/dev/null", "wb"); }

int system_refuses_image_target(const char*) {
    // Nothing beyond the rules every system shares.
    return 0;
}

}  // namespace platform
