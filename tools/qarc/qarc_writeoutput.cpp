#include "qarc_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool qarc_writeoutput(const std::string& path, const std::vector<std::uint8_t>& data, std::string& error) {
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot create a temporary file beside '" + path + "': " + std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; give it the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);

    bool ok = true;
    std::size_t written = 0;
    while (ok && written < data.size()) {
        const ssize_t n = write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    if (ok && fsync(fd) != 0) ok = false;
    const int saved = errno;
    if (close(fd) != 0 && ok) ok = false;
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return true;
    error = "cannot write '" + path + "': " + std::strerror(ok ? errno : saved);
    std::remove(temp.c_str());
    return false;
}
