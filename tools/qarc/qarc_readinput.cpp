#include "qarc_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

bool qarc_readinput(const std::string& path, std::vector<std::uint8_t>& data, std::string& error) {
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
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot open '" + path + "': " + std::strerror(errno);
        return false;
    }
    std::uint8_t buffer[16384];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) data.insert(data.end(), buffer, buffer + got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        data.clear();
        error = "cannot read '" + path + "'";
        return false;
    }
    return true;
}
