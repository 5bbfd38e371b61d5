// The platform layer on POSIX systems (Linux first).
#include "platform.h"
#include "platform_file_times.h"
#include "platform_posix_internal.h"
#include "platform_startup_values.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern char** environ;

namespace platform {

namespace detail {

std::string read_own_executable_path() {
    char buffer[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0) {
        return {};
    }
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::int32_t read_timezone_bias() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr) {
        return 0;
    }
    // tm_gmtoff is what local time is ahead of UTC; the bias is what to add to it.
    return static_cast<std::int32_t>(-local.tm_gmtoff);
}

}  // namespace detail

bool name_exists(const char* path) {
    struct stat st{};
    return ::stat(path, &st) == 0;
}

bool ordinary_file_exists(const char* path) {
    struct stat st{};
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    const char* base = std::strrchr(path, '/');
    base = base == nullptr ? path : base + 1;
    return base[0] != '.';
}

bool is_readable(const char* path) { return ::access(path, R_OK) == 0; }

bool make_directory(const char* path) {
    if (::mkdir(path, 0777) == 0) {
        return true;
    }
    struct stat st{};
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool unlock_first_byte(std::FILE* file) {
    struct flock region {};
    region.l_type = F_UNLCK;
    region.l_whence = SEEK_SET;
    region.l_start = 0;
    region.l_len = 1;
    return ::fcntl(::fileno(file), F_SETLK, &region) == 0;
}

PathStyle native_path_style() { return PathStyle::posix; }


LocalTime local_now() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    ::localtime_r(&now, &t);
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

std::time_t system_time_of(const LocalTime& local) {
    std::tm t{};
    t.tm_year = local.year - 1900;
    t.tm_mon = local.month - 1;
    t.tm_mday = local.day;
    t.tm_hour = local.hour;
    t.tm_min = local.minute;
    t.tm_sec = local.second;
    t.tm_isdst = -1;  // let the C library decide, as the wall clock did
    return std::mktime(&t);
}

bool set_file_time(const char* path, const LocalTime& local) {
    const std::time_t when = system_time_of(local);
    if (when == static_cast<std::time_t>(-1)) {
        return false;
    }
    struct timespec times[2];
    times[0].tv_sec = when;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, path, times, 0) == 0;
}

mode_t mode_with_attributes(mode_t mode, std::uint32_t attributes) {
    mode &= 07777;
    if ((attributes & attribute_readonly) != 0) {
        return mode & static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
    }
    // Reading the umask means setting it; it is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mode | static_cast<mode_t>(S_IWUSR | ((S_IWGRP | S_IWOTH) & ~mask));
}

bool set_file_attributes(const char* path, std::uint32_t attributes) {
    struct stat st{};
    if (::stat(path, &st) != 0) {
        return false;
    }
    const mode_t mode = mode_with_attributes(st.st_mode, attributes);
    return mode == (st.st_mode & 07777) || ::chmod(path, mode) == 0;
}

bool shell_open(const char* path) {
    // The viewer is started as a grandchild, so that no zombie is left behind;
    // the path is one argument, never shell text. The child waits a moment for
    // the opener: one that cannot start or ends with a failure in that time is
    // reported, one still running by then is taken to be showing the file.
    const pid_t child = ::fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        ::setsid();
        const int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, STDIN_FILENO);
            ::dup2(devnull, STDOUT_FILENO);
            ::dup2(devnull, STDERR_FILENO);
        }
        const char* opener = std::getenv("QUILLON_OPENER");
        if (opener == nullptr || opener[0] == '\0') {
            opener = "xdg-open";
        }
        char* argv[] = {const_cast<char*>(opener), const_cast<char*>(path), nullptr};
        pid_t grandchild = 0;
        if (::posix_spawnp(&grandchild, opener, nullptr, nullptr, argv, environ) != 0) {
            ::_exit(127);
        }
        constexpr int wait_steps = 200;  // 2 seconds in steps of 10 ms
        for (int step = 0; step < wait_steps; ++step) {
            int status = 0;
            const pid_t done = ::waitpid(grandchild, &status, WNOHANG);
            if (done == grandchild) {
                ::_exit(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1);
            }
            if (done < 0 && errno != EINTR) {
                break;
            }
            const struct timespec pause{0, 10 * 1000 * 1000};
            ::nanosleep(&pause, nullptr);
        }
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform
