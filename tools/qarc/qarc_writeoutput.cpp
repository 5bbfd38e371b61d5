/*
 * Opens an output path for writing. A character device or FIFO is written directly, while any
 * other target gets a fresh hidden file beside it, after a symbolic link is followed. commit
 * flushes and syncs that file, then renames it over the target. abandon closes the stream and
 * deletes the hidden file, and the destructor calls abandon, so an output never committed leaves
 * no file behind. The hidden file's name is registered with platform::remove_on_signal until
 * commit succeeds or abandon runs. qarc_writeoutput uses this to write one whole buffer.
 */
#include "qarc_io.h"

#include "platform_process.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

std::string qarc_fresh_name(const std::string& path) {
    // The generator is seeded once per process; a clash is handled by O_EXCL in open, not by the
    // randomness.
    static std::minstd_rand generator(std::random_device{}());
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    std::string random(6, 'x');
    for (char& c : random) c = letters[generator() % 36];
    // "." + name + "." + 6 + ".tmp" within the 255 bytes of a file name.
    return path.substr(0, start) + "." + path.substr(start, 255 - 12) + "." + random + ".tmp";
}

QarcOutput::~QarcOutput() { abandon(); }

bool QarcOutput::open(const std::string& path, std::string& error) {
    path_ = path;
    target_ = path;
    struct stat info {};
    // Only a symbolic link at path changes target_, so that the rename replaces the file the link
    // leads to and keeps the link. path_ stays as given for messages.
    if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) == nullptr) {
            error = "cannot follow the link '" + path + "': " + std::strerror(errno);
            return false;
        }
        target_ = resolved;
    }
    // A target that does not exist yet falls through to creating the hidden file.
    if (stat(target_.c_str(), &info) == 0) {
        if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) {
            // A device or pipe takes the bytes as they come; it is never replaced.
            const int fd = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
            stream_ = fd < 0 ? nullptr : fdopen(fd, "wb");
            if (stream_ == nullptr) {
                error = "cannot write '" + path + "': " + std::strerror(errno);
                if (fd >= 0) ::close(fd);
                return false;
            }
            return true;
        }
        if (!S_ISREG(info.st_mode)) {
            error = "cannot write '" + path + "': it is " +
                    (S_ISDIR(info.st_mode) ? "a folder" : "neither an ordinary file, a character device nor a FIFO");
            return false;
        }
    }
    // Up to 100 names are tried. Only EEXIST moves on to another name; any other failure ends the
    // attempt.
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary_ = qarc_fresh_name(target_);
        // The umask shapes 0666 as it does for any new file.
        const int fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        // The name is registered for removal on a signal only once the file exists.
        if (fd >= 0) signal_slot_ = platform::remove_on_signal(temporary_);
        stream_ = fd < 0 ? nullptr : fdopen(fd, "wb");
        if (stream_ != nullptr) return true;
        error = "cannot create a file beside '" + path + "': " + std::strerror(errno);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(temporary_.c_str());
        }
        temporary_.clear();
        return false;
    }
    temporary_.clear();
    error = "cannot create a file beside '" + path + "': no free name";
    return false;
}

bool QarcOutput::commit(std::string& error) {
    if (stream_ == nullptr) {
        error = "cannot write '" + path_ + "'";
        return false;
    }
    errno = 0;
    // ferror also catches a write that failed earlier without the caller noticing.
    bool ok = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
    int saved = errno;
    const int fd = fileno(stream_);
    // A device or pipe may not sync; only a fresh file must reach the disk.
    if (ok && !temporary_.empty()) {
        ok = fsync(fd) == 0;
        saved = errno;
    }
    // A failing fclose replaces errno only when nothing failed before it, so the first cause is
    // reported.
    if (std::fclose(stream_) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    stream_ = nullptr;
    // On a device, success needs no rename. When the rename fails, its errno is taken below.
    if (ok && (temporary_.empty() || std::rename(temporary_.c_str(), target_.c_str()) == 0)) {
        temporary_.clear();
        platform::forget_on_signal(signal_slot_);
        signal_slot_ = -1;
        return true;
    }
    if (ok) saved = errno;
    error = "cannot write '" + path_ + "': " + (saved != 0 ? std::strerror(saved) : "write failed");
    // The stream is already closed here, so abandon only deletes the hidden file.
    abandon();
    return false;
}

void QarcOutput::abandon() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    platform::forget_on_signal(signal_slot_);
    signal_slot_ = -1;
}

bool qarc_writeoutput(const std::string& path, const std::vector<std::uint8_t>& data, std::string& error) {
    QarcOutput output;
    if (!output.open(path, error)) return false;
    // An empty buffer skips fwrite, and commit still creates an empty file. On a failed write, the
    // output's destructor deletes the hidden file.
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), output.stream()) != data.size()) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    return output.commit(error);
}
