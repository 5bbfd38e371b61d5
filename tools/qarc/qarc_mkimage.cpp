// qarc mkimage [--best] DISKETTE OUT: a setup image from a raw 1.44 MB diskette image.
#include <cstdio>

#include "packer.h"
#include "qarc_command.h"
#include "qarc_io.h"

namespace {

int run_mkimage(const std::vector<std::string>& given) {
    // --best is taken only as the first argument. Elsewhere it counts as an ordinary argument, and
    // the count check then fails.
    const bool best = !given.empty() && given[0] == "--best";
    // The flag is dropped, so {"--best", "d.img", "out"} becomes {"d.img", "out"}.
    const std::vector<std::string> args(given.begin() + (best ? 1 : 0), given.end());
    if (args.size() != 2) return qarc_fail("mkimage needs DISKETTE and OUT (see 'qarc mkimage --help')");
    std::vector<std::uint8_t> disk;
    std::string error;
    // The diskette is read whole and held to pck_disksize bytes; a larger file is refused before
    // anything is read.
    if (!qarc_readinput(args[0], disk, error, pck_disksize)) return qarc_fail(error);
    std::vector<std::uint8_t> image;
    bool made = false;
    {
        QarcProgress progress("packing tracks of " + args[0]);
        made = pck_makeimage(disk.data(), disk.size(), image, error,
                             [&](std::size_t done, std::size_t total) { progress.update(done, total); },
                             best ? PckLevel::best : PckLevel::normal);
    }
    // The packer's error is prefixed with the quoted diskette name.
    if (!made) return qarc_fail("'" + args[0] + "': " + error);
    if (!qarc_writeoutput(args[1], image, error)) return qarc_fail(error);
    // The size is printed only after the output was written in full.
    std::printf("%s: setup image of %zu bytes\n", args[1].c_str(), image.size());
    return 0;
}

}  // namespace

// 'qarc mkimage': its entry and help, listed in the command table (qarc_commands.cpp).
int qarc_run_mkimage(const std::vector<std::string>& args) { return run_mkimage(args); }

const char qarc_mkimage_help[] =
    "Usage: qarc mkimage [--best] DISKETTE OUT\n"
    "Makes a setup image from DISKETTE, a raw image of a 1.44 MB diskette\n"
    "(exactly 1474560 bytes): the signature \"TeCompDisk\", 80 track\n"
    "records each holding one compressed block of the cylinder's 18432\n"
    "bytes, and the CRC-32 of all tracks. Add OUT to an archive as its\n"
    "first member with 'qarc create'. --best searches harder\n"
    "for slightly smaller tracks.\n";
