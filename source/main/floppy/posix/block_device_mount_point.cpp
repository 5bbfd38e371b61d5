/*
 * Finds where a block device is mounted by reading a mountinfo-style table. Each line's
 * major:minor field is compared with the device's own, and a partition whose parent disk matches
 * also counts, with sysfs linking partition to disk. Mount points come back with octal escapes
 * decoded; empty means not mounted.
 */
#include "floppy_linux.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// The mount table writes space, tab, newline and backslash as \ooo.
std::string unescaped(const std::string& field) {
    std::string plain;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Only a backslash followed by three octal digits, the first at most 3, is decoded, so the
        // value fits a byte: \040 gives 32, a space.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
            field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            plain += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            plain += field[i];
        }
    }
    return plain;
}

}  // namespace

// Empty when the file cannot be opened or read.
std::string sysfs_first_line(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string block_device_mount_point(const std::string& device, const char* mount_table) {
    struct stat named {};
    // A missing path or a non-block file yields no mount point.
    if (::stat(device.c_str(), &named) != 0 || !S_ISBLK(named.st_mode)) {
        return {};
    }
    return disk_mount_point(std::to_string(major(named.st_rdev)) + ":" + std::to_string(minor(named.st_rdev)),
                            mount_table);
}

std::string disk_mount_point(const std::string& disk, const char* mount_table) {
    std::ifstream table(mount_table);
    std::string line;
    while (std::getline(table, line)) {
        // mount ID, parent ID, major:minor, root, mount point, ...
        std::istringstream fields(line);
        std::string id, parent, mounted, root, point;
        if (!(fields >> id >> parent >> mounted >> root >> point)) {
            continue;
        }
        if (mounted == disk) {
            return unescaped(point);
        }
        // A partition's directory lies within its disk's.
        const std::string partition = "/sys/dev/block/" + mounted;
        struct stat marker {};
        // A partition's sysfs directory has a partition file, and the dev file one level up holds
        // its disk's major:minor.
        if (::stat((partition + "/partition").c_str(), &marker) == 0 &&
            sysfs_first_line(partition + "/../dev") == disk) {
            return unescaped(point);
        }
    }
    return {};
}
