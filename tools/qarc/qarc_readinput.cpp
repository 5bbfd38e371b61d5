/*
 * Reads command inputs, either whole into memory through qarc_readinput or in pieces through
 * QarcInput. Both refuse anything but an ordinary file within a size limit, and both fail when
 * more bytes than the limit arrive during the read. qarc_readable_kind is a looser check that also
 * lets block devices and missing paths through. QarcInput counts the bytes read and skipped in
 * read_, and rewind resets that count. zeros_from finds holes with SEEK_DATA and puts the reading
 * position back afterwards.
 */
#include "qarc_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An input is read whole or streamed only when it is an ordinary file no larger than the limit.
bool regular_within(const std::string& path, const struct stat& info, std::uint64_t maxsize, std::string& error) {
    if (!S_ISREG(info.st_mode)) {
        error = "'" + path + "' is not an ordinary file";
        return false;
    }
    if (static_cast<std::uint64_t>(info.st_size) > maxsize) {
        error = "'" + path + "' is too large: " + std::to_string(info.st_size) + " bytes, at most " +
                std::to_string(maxsize);
        return false;
    }
    return true;
}

}  // namespace

bool qarc_readable_kind(const std::string& path, std::string& error) {
    struct stat info {};
    // A failed stat passes, so that the reader which opens the path later reports the missing file
    // with its own message.
    if (stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode) || S_ISBLK(info.st_mode)) {
        return true;
    }
    // FIFOs, sockets and character devices all get the second message.
    error = "'" + path + "' is " + (S_ISDIR(info.st_mode) ? "a folder" : "not an ordinary file or block device");
    return false;
}

bool qarc_readinput(const std::string& path, std::vector<std::uint8_t>& data, std::string& error,
                    std::uint64_t maxsize) {
    data.clear();
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        error = "cannot open '" + path + "': " + std::strerror(errno);
        return false;
    }
    // The check runs on stat before fopen, so a device or FIFO is refused without being opened.
    if (!regular_within(path, info, maxsize, error)) {
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot open '" + path + "': " + std::strerror(errno);
        return false;
    }
    std::uint8_t buffer[16384];
    std::size_t got = 0;
    // A file that grows while it is read is still held to the limit.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && data.size() + got <= maxsize) {
        data.insert(data.end(), buffer, buffer + got);
    }
    const bool failed = std::ferror(file) != 0;
    // got is 0 only after a read that returned nothing; ferror separates an error from the end of
    // the file.
    const bool grew = got > 0;
    std::fclose(file);
    if (failed || grew) {
        // The data is cleared, so a failure never leaves part of an input behind.
        data.clear();
        error = grew ? "'" + path + "' grew past " + std::to_string(maxsize) + " bytes while it was read"
                     : "cannot read '" + path + "'";
        return false;
    }
    return true;
}

QarcInput::~QarcInput() {
    if (fd_ >= 0) ::close(fd_);
}

bool QarcInput::open(const std::string& path, std::uint64_t maxsize, std::string& error) {
    path_ = path;
    struct stat info {};
    // A device is refused before it is opened (opening one can act on it);
    // the opened file is checked again.
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        error = "'" + path + "' is not an ordinary file";
        return false;
    }
    // O_NONBLOCK keeps the open from waiting on a FIFO that took the name after the stat; the
    // fstat check then refuses it.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0 || fstat(fd_, &info) != 0) {
        error = "cannot open '" + path + "': " + std::strerror(errno);
        return false;
    }
    // On this failure fd_ stays open until the destructor closes it.
    if (!regular_within(path, info, maxsize, error)) {
        return false;
    }
    size_ = static_cast<std::uint64_t>(info.st_size);
    limit_ = maxsize;
    (void)posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

long long QarcInput::read(std::uint8_t* buffer, std::size_t count, std::string& error) {
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, count);
        // A read interrupted by a signal is retried.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = "cannot read '" + path_ + "': " + std::strerror(errno);
            return -1;
        }
        read_ += static_cast<std::uint64_t>(got);
        // A file that grows while it is read is still held to the limit.
        if (read_ > limit_) {
            error = "'" + path_ + "' grew past " + std::to_string(limit_) + " bytes while it was read";
            return -1;
        }
        return got;
    }
}

bool QarcInput::rewind(std::string& error) {
    if (lseek(fd_, 0, SEEK_SET) != 0) {
        error = "cannot read '" + path_ + "' again: " + std::strerror(errno);
        return false;
    }
    read_ = 0;
    return true;
}

std::uint64_t QarcInput::zeros_from(std::uint64_t offset) {
    // SEEK_DATA moves the file offset, so the reading position is saved first and restored
    // afterwards. If restoring it fails, the result is 0.
    const off_t here = lseek(fd_, 0, SEEK_CUR);
    if (here < 0) return 0;
    const off_t data = lseek(fd_, static_cast<off_t>(offset), SEEK_DATA);
    const int reason = errno;
    if (lseek(fd_, here, SEEK_SET) != here) return 0;
    if (data < 0) {
        // Past the last data: a hole up to the end, as far as the file knew at open.
        return reason == ENXIO && offset < size_ ? size_ - offset : 0;
    }
    // Data that starts right at offset gives 0.
    return static_cast<std::uint64_t>(data) > offset ? static_cast<std::uint64_t>(data) - offset : 0;
}

bool QarcInput::skip(std::uint64_t count, std::string& error) {
    // A seek past the end succeeds; the limit check below stops a skip that takes read_ past
    // limit_.
    if (lseek(fd_, static_cast<off_t>(count), SEEK_CUR) < 0) {
        error = "cannot read '" + path_ + "': " + std::strerror(errno);
        return false;
    }
    read_ += count;
    if (read_ > limit_) {
        error = "'" + path_ + "' grew past " + std::to_string(limit_) + " bytes while it was read";
        return false;
    }
    return true;
}
