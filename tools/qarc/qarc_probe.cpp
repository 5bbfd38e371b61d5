// qarc probe: tells the format of the diskette in a drive or of an image file.
#include "qarc_command.h"
#include "qarc_io.h"

#include "cfloppybackend.h"
#include "cposixfloppybackend.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// "A:" or "B:" (either case) name a drive; anything else is a path.
char drive_letter_of(const std::string& argument) {
    if (argument.size() == 2 && argument[1] == ':') {
        const char letter = argument[0];
        if (letter == 'A' || letter == 'a') {
            return 'A';
        }
        if (letter == 'B' || letter == 'b') {
            return 'B';
        }
    }
    return 0;
}

int run_probe(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        return qarc_fail("probe takes one drive or path (see qarc probe --help)");
    }
    if (args[0].empty()) {
        return qarc_fail("probe: the drive or path is empty (see qarc probe --help)");
    }
    // Probing only reads: the drive is opened read-only, an image with a shared lock.
    CPosixFloppyBackend backend(FloppyAccess::read_only);
    char drive = drive_letter_of(args[0]);
    if (drive == 0) {
        drive = 'A';
        backend.set_drive_path(drive, args[0]);
    }
    const std::string path = backend.drive_path(drive);
    std::string error;
    if (!qarc_readable_kind(path, error)) {
        return qarc_fail(error);
    }

    set_floppy_backend(&backend);
    CFloppyDisk disk;
    // cfd_open leaves the field alone only when it gets no work buffer.
    disk.last_error = platform::posix_error(ENOMEM);
    bool opened = cfd_open(disk, drive);
    // A boot sector alone does not make a diskette: an image file must hold every sector it claims.
    struct stat info {};
    const std::uint64_t needed = std::uint64_t{disk.total_sectors} * 512;
    if (opened && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uint64_t>(info.st_size) < needed) {
        const std::string media = std::to_string(disk.media);
        cfd_close(disk);
        set_floppy_backend(nullptr);
        return qarc_fail(path + ": holds " + std::to_string(info.st_size) + " bytes, but its boot sector describes " +
                         std::to_string(needed) + " (media " + media + ")");
    }
    if (opened) {
        std::printf("media %u, %u sectors, %u sectors per track, %u heads, %u cylinders\n",
                    static_cast<unsigned>(disk.media), static_cast<unsigned>(disk.total_sectors),
                    static_cast<unsigned>(disk.sectors_per_track), static_cast<unsigned>(disk.heads),
                    static_cast<unsigned>(disk.cylinders));
        cfd_close(disk);
    }
    set_floppy_backend(nullptr);

    if (!opened && disk.last_error.value != 0) {
        return qarc_fail(path + ": cannot open or read: " + platform::error_text(disk.last_error));
    }
    if (!opened) {
        return qarc_fail(path + ": not a known diskette format");
    }
    return 0;
}

}  // namespace

// 'qarc probe': its entry and help, listed in the command table (qarc_commands.cpp).
int qarc_run_probe(const std::vector<std::string>& args) { return run_probe(args); }

const char qarc_probe_help[] =
    "Usage: qarc probe DRIVE-OR-PATH\n"
    "Opens a floppy drive (A: or B:) or a diskette image file read-only, reads its\n"
    "boot sector and prints the media code (1 to 8; 7 is the 1.44 MB format the\n"
    "setup diskette needs), total sectors, sectors per track, heads and cylinders.\n"
    "A: is /dev/fd0 and B: is /dev/fd1 unless QUILLON_DRIVE_A or QUILLON_DRIVE_B\n"
    "names another block device or image file.\n"
    "Exits 1 when the drive does not open, the medium is of no known format, or\n"
    "an image file is shorter than the format it claims.\n";
