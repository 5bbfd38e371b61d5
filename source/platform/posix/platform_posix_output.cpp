// Output names on POSIX systems.
#include "platform_names.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {
namespace {

// True when path lies in the system's device folder, where a new or
// ordinary file is never what the user meant.
bool in_device_folder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    char resolved[PATH_MAX];
    if (::realpath(folder.c_str(), resolved) == nullptr) {
        return false;
    }
    const std::string real = resolved;
    return real == "/dev" || real.compare(0, 5, "/dev/") == 0;
}

}  // namespace

OutputTarget output_target(const std::string& name) {
    OutputTarget target;
    target.path = name;
    struct stat info {};
    if (::lstat(name.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(name.c_str(), resolved) == nullptr) {
            target.error = errno;
            return target;
        }
        target.path = resolved;
    }
    if (::stat(target.path.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            target.error = errno;
            return target;
        }
        target.kind = in_device_folder(target.path) ? OutputKind::device_folder : OutputKind::new_name;
        return target;
    }
    if (S_ISDIR(info.st_mode)) {
        target.kind = OutputKind::folder;
    } else if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) {
        target.kind = OutputKind::in_place;
    } else if (S_ISREG(info.st_mode)) {
        target.kind = in_device_folder(target.path) ? OutputKind::device_folder : OutputKind::file;
        // No write permission for anyone means "leave it alone", also to root.
        target.read_only = (info.st_mode & 0222) == 0 || ::access(target.path.c_str(), W_OK) != 0;
    } else {
        target.kind = OutputKind::other;
    }
    return target;
}

std::FILE* open_in_place(const char* path) {
    const int fd = ::open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !(S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode))) {
        ::close(fd);
        errno = EINVAL;  // the name was replaced by something else meanwhile
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

}  // namespace platform
