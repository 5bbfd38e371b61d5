// Files made fresh beside their final name, and the user's private
// temporary directory, on POSIX systems.
#include "platform_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

std::FILE* create_file_beside(const std::string& target, std::string& temporary, int& error) {
    const std::size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string pattern = directory + "." + name + ".XXXXXX.tmp";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkstemps opens with O_CREAT | O_EXCL, which never follows a link at the name.
    const int fd = ::mkstemps(buffer.data(), 4);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    // The mode a new file would get, not mkstemp's 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    std::FILE* file = ::fdopen(fd, "w+b");
    if (file == nullptr) {
        error = errno;
        ::close(fd);
        ::unlink(buffer.data());
        return nullptr;
    }
    temporary.assign(buffer.data());
    return file;
}

bool replace_name(const std::string& from, const std::string& to, int& error) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        error = errno;
        return false;
    }
    return true;
}

std::string error_text(int error) {
    return std::strerror(error);
}

namespace {

// True when path is a real directory of this user that nobody else may enter.
bool is_private_directory(const std::string& path) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        return false;
    }
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) {
        return false;
    }
    return true;
}

}  // namespace

bool private_temp_directory(std::string& directory) {
    std::string base;
    std::string leaf = "quillon";
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
        base = runtime;
    } else {
        const char* tmpdir = std::getenv("TMPDIR");
        base = tmpdir != nullptr && tmpdir[0] == '/' ? tmpdir : "/tmp";
        leaf += "-" + std::to_string(::geteuid());
    }
    if (base.back() != '/') {
        base += '/';
    }
    std::string chosen = base + leaf;
    if (::mkdir(chosen.c_str(), 0700) != 0 && errno != EEXIST) {
        chosen.clear();
    }
    if (chosen.empty() || !is_private_directory(chosen)) {
        // Someone else holds the usual name: a fresh directory of a random name.
        std::string pattern = base + leaf + "-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) == nullptr) {
            return false;
        }
        chosen.assign(buffer.data());
    }
    directory = chosen + "/";
    return true;
}

bool standard_error_is_terminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

}  // namespace platform

#include <csignal>

namespace platform {
namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void record_interrupt(int) {
    interrupted = 1;
}

}  // namespace

void catch_interrupt() {
    struct sigaction action{};
    action.sa_handler = record_interrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

bool interrupt_requested() {
    return interrupted != 0;
}

}  // namespace platform
