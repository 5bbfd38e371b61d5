// qarc compress [--best] IN OUT: one long-form block of a file.
#include <cstdio>

#include "packer.h"
#include "qarc_command.h"
#include "qarc_io.h"
#include "qarc_writeblock.h"

namespace {

// Only a first argument of "--best" counts as the option. ["--best","a","b"] leaves args
// ["a","b"], while ["a","--best","b"] leaves three arguments and fails the count check.
int run_compress(const std::vector<std::string>& given) {
    const bool best = !given.empty() && given[0] == "--best";
    const std::vector<std::string> args(given.begin() + (best ? 1 : 0), given.end());
    if (args.size() != 2) return qarc_fail("compress needs IN and OUT (see 'qarc compress --help')");
    std::string error;
    QarcInput input;
    // A block's length is a signed 32-bit count, header included.
    if (!input.open(args[0], 0x7FFFFFEEu, error)) return qarc_fail(error);
    QarcOutput output;
    if (!output.open(args[1], error)) return qarc_fail(error);
    // Every byte of the block passes through this writer, so after the flush writer.position() is
    // the size of OUT that the summary line reports.
    QarcStreamWriter writer(output);
    QarcBlockFacts block;
    {
        // The progress object lives only inside this block, so it is gone before the flush, the
        // commit and the summary line.
        QarcProgress progress("compressing " + args[0]);
        if (!qarc_writeblock(writer, input, best ? PckLevel::best : PckLevel::normal,
                             [&](std::size_t done, std::size_t total) { progress.update(done, total); }, block,
                             error)) {
            return qarc_fail(error);
        }
    }
    // The flush comes before the commit, so OUT is committed only when all of its bytes have been
    // written. A failure at either step returns 1 without printing the summary.
    if (!writer.flush()) return qarc_fail(writer.error());
    if (!output.commit(error)) return qarc_fail(error);
    // block.size is the input's byte count and writer.position() is the block's length. Method 3
    // prints "compressed", and any other method prints "stored".
    std::printf("%s: %llu bytes -> %llu bytes (%s)\n", args[1].c_str(), static_cast<unsigned long long>(block.size),
                static_cast<unsigned long long>(writer.position()), block.method == 3 ? "compressed" : "stored");
    return 0;
}

}  // namespace

// 'qarc compress': its entry and help, listed in the command table (qarc_commands.cpp).
int qarc_run_compress(const std::vector<std::string>& args) { return run_compress(args); }

const char qarc_compress_help[] =
    "Usage: qarc compress [--best] IN OUT\n"
    "Compresses the file IN into OUT as one long-form block: method 3\n"
    "(lh5) with the CRC-32 of the data and of the payload, or method 2\n"
    "(stored) when compression does not make it smaller. 'qarc decode'\n"
    "turns OUT back into IN. --best searches harder for a\n"
    "slightly smaller block, taking two to three times as long.\n";
