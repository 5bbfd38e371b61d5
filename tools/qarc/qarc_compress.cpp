// qarc compress [--best] IN OUT: one long-form block of a file.
#include <cstdio>

#include "packer.h"
#include "qarc_command.h"
#include "qarc_io.h"

namespace {

int run_compress(const std::vector<std::string>& given) {
    const bool best = !given.empty() && given[0] == "--best";
    const std::vector<std::string> args(given.begin() + (best ? 1 : 0), given.end());
    if (args.size() != 2) return qarc_fail("compress needs IN and OUT (see 'qarc compress --help')");
    std::vector<std::uint8_t> data;
    std::string error;
    // A block's length is a signed 32-bit count, header included.
    if (!qarc_readinput(args[0], data, error, 0x7FFFFFEEu)) return qarc_fail(error);
    std::vector<std::uint8_t> block;
    {
        QarcProgress progress("compressing " + args[0]);
        block = pck_makeblock(data.data(), data.size(),
                              [&](std::size_t done, std::size_t total) { progress.update(done, total); },
                              best ? PckLevel::best : PckLevel::normal);
    }
    if (!qarc_writeoutput(args[1], block, error)) return qarc_fail(error);
    std::printf("%s: %zu bytes -> %zu bytes (%s)\n", args[1].c_str(), data.size(), block.size(),
                block[0] == 3 ? "compressed" : "stored");
    return 0;
}

const QarcCommandRegistration registration({"compress", "compress [--best] IN OUT",
                                            "Usage: qarc compress [--best] IN OUT\n"
                                            "Compresses the file IN into OUT as one long-form block: method 3\n"
                                            "(lh5) with the CRC-32 of the data and of the payload, or method 2\n"
                                            "(stored) when compression does not make it smaller. 'qarc decode'\n"
                                            "turns OUT back into IN. --best searches harder for a\n"
                                            "slightly smaller block, taking two to three times as long.\n",
                                            run_compress});

}  // namespace
