// qarc unimage IMAGE OUT: a setup image back to the raw diskette image.
#include <cstdio>

#include "packer.h"
#include "qarc_command.h"
#include "qarc_io.h"

namespace {

int run_unimage(const std::vector<std::string>& args) {
    if (args.size() != 2) return qarc_fail("unimage needs IMAGE and OUT (see 'qarc unimage --help')");
    std::vector<std::uint8_t> image;
    std::string error;
    // The signature, 80 records of a length and at most a track buffer, the CRC.
    constexpr std::size_t largest = 10 + pck_trackcount * (4 + pck_maxtrackrecord) + 4;
    if (!qarc_readinput(args[0], image, error, largest)) return qarc_fail(error);
    std::vector<std::uint8_t> disk;
    bool read = false;
    {
        QarcProgress progress("checking tracks of " + args[0]);
        read = pck_readimage(image.data(), image.size(), disk, error,
                             [&](std::size_t done, std::size_t total) { progress.update(done, total); });
    }
    if (!read) return qarc_fail("'" + args[0] + "': " + error);
    if (!qarc_writeoutput(args[1], disk, error)) return qarc_fail(error);
    std::printf("%s: diskette image of %zu bytes, all 80 tracks and the CRC check out\n", args[1].c_str(),
                disk.size());
    return 0;
}

}  // namespace

// 'qarc unimage': its entry and help, listed in the command table (qarc_commands.cpp).
int qarc_run_unimage(const std::vector<std::string>& args) { return run_unimage(args); }

const char qarc_unimage_help[] =
    "Usage: qarc unimage IMAGE OUT\n"
    "Decodes the setup image IMAGE back to the raw 1.44 MB diskette image\n"
    "OUT, checking the signature, every track record and the CRC-32 of\n"
    "all tracks. Nothing is written when any check fails.\n";
