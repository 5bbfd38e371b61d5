// qarc decode BLOCK OUT: decodes one compressed block into a file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "ccompress.h"
#include "qarc_command.h"
#include "qarc_io.h"

namespace {

constexpr std::size_t input_buffer_size = std::size_t(256) << 10;

int run_decode(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        return qarc_fail("decode needs BLOCK and OUT (see 'qarc decode --help')");
    }
    const std::string& blockpath = args[0];
    const std::string& outpath = args[1];
    std::string error;
    if (!qarc_readable_kind(blockpath, error)) {
        return qarc_fail(error);
    }
    std::FILE* in = std::fopen(blockpath.c_str(), "rb");
    if (in == nullptr) {
        return qarc_fail(blockpath + ": " + std::strerror(errno));
    }
    // Fewer, larger reads than stdio's default.
    std::setvbuf(in, nullptr, _IOFBF, input_buffer_size);
    QarcOutput output;
    if (!output.open(outpath, error, true)) {
        std::fclose(in);
        return qarc_fail(error);
    }
    CCompress engine;
    engine.reporterrors = 0;  // the tool reports on standard error itself
    errno = 0;
    const std::int16_t result = ccm_decompressfile(engine, in, output.stream(), 0, -1, -1, 0xFFFFFFFFu);
    const int writeerror = errno;
    const bool readfailed = std::ferror(in) != 0;
    std::fclose(in);
    if (result == ccm_writeerror) {
        output.abandon();
        return qarc_fail("cannot write '" + outpath + "': " + std::strerror(writeerror));
    }
    if (result != ccm_ok) {
        output.abandon();
        return qarc_fail(blockpath + ": " + (readfailed ? std::string("cannot read: ") + std::strerror(writeerror)
                                                        : std::string(ccm_resulttext(result)) + " (" +
                                                              std::to_string(result) + ")"));
    }
    if (!output.commit(error)) {
        return qarc_fail(error);
    }
    return 0;
}

}  // namespace

// 'qarc decode': its entry and help, listed in the command table (qarc_commands.cpp).
int qarc_run_decode(const std::vector<std::string>& args) { return run_decode(args); }

const char qarc_decode_help[] =
    "Usage: qarc decode BLOCK OUT\n"
    "Decodes the compressed block in the file BLOCK (stored or lh5, short or\n"
    "long form) and writes the original bytes to OUT. The block's CRC-32 values\n"
    "are checked; on any failure OUT is not created (an existing OUT is left as\n"
    "it was), the reason is printed as 'qarc: BLOCK: <text> (<code>)' and the\n"
    "exit status is 1. OUT is written to a fresh file renamed over its name when\n"
    "complete; a character device or FIFO is written in place, and a link is\n"
    "followed to its target.\n";
