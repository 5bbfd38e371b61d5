#include "qarc_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

bool qarc_readable_kind(const std::string& path, std::string& error) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode) || S_ISBLK(info.st_mode)) {
        return true;
    }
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
    if (!S_ISREG(info.st_mode)) {
        error = "'" + path + "' is not an ordinary file";
        return false;
    }
    if (static_cast<std::uint64_t>(info.st_size) > maxsize) {
        error = "'" + path + "' is too large: " + std::to_string(info.st_size) + " bytes, at most " +
                std::to_string(maxsize);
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
    const bool grew = got > 0;
    std::fclose(file);
    if (failed || grew) {
        data.clear();
        error = grew ? "'" + path + "' grew past " + std::to_string(maxsize) + " bytes while it was read"
                     : "cannot read '" + path + "'";
        return false;
    }
    return true;
}
