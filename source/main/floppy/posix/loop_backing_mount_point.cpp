/*
 * Finds a mounted loop device backed by a given regular file. It scans the sysfs loop entries,
 * matches each backing file to the image by device and inode, and asks disk_mount_point about that
 * loop's major:minor number.
 */
#include "floppy_linux.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

std::string loop_backing_mount_point(const std::string& path, const char* mount_table, const char* sysfs_block) {
    struct stat image {};
    // A file that cannot be stat'ed, or is no regular file, is never reported as backed.
    if (::stat(path.c_str(), &image) != 0 || !S_ISREG(image.st_mode)) {
        return {};
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> block(::opendir(sysfs_block), ::closedir);
    if (block == nullptr) {
        return {};
    }
    while (const dirent* entry = ::readdir(block.get())) {
        const std::string name = entry->d_name;
        if (name.compare(0, 4, "loop") != 0) {
            continue;
        }
        const std::string device = std::string(sysfs_block) + "/" + name;
        // The kernel names the backing file by the path it was attached with.
        const std::string backing = sysfs_first_line(device + "/loop/backing_file");
        struct stat backed {};
        // Comparing device and inode rather than text matches the image even when it was attached
        // through another path or a link.
        if (backing.empty() || ::stat(backing.c_str(), &backed) != 0 || backed.st_dev != image.st_dev ||
            backed.st_ino != image.st_ino) {
            continue;
        }
        // A matching loop that is not mounted lets the scan go on, since the same file may back
        // several loops.
        const std::string mounted = disk_mount_point(sysfs_first_line(device + "/dev"), mount_table);
        if (!mounted.empty()) {
            return mounted;
        }
    }
    return {};
}
