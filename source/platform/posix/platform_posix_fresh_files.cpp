// Renames, the user's private temporary directory and the terminal, on POSIX
// systems.
#include "platform_errors.h"
#include "platform_files.h"
#include "platform_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

bool replace_name(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

std::string error_text(int error) {
    return std::strerror(error);
}

std::string error_text(const SystemError& error) {
    if (error.domain == ErrorDomain::windows) {
        return "Windows error " + std::to_string(error.value);
    }
    return error_text(error.value);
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
