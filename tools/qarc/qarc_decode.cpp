// qarc decode BLOCK OUT: decodes one compressed block into a file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "ccompress.h"
#include "qarc_command.h"

namespace {

int failure(const std::string& blockpath, std::int16_t code) {
    return qarc_fail(blockpath + ": " + ccm_resulttext(code) + " (" + std::to_string(code) + ")");
}

int decode_to_device(std::FILE* in, const std::string& blockpath, const std::string& outpath) {
    std::FILE* out = std::fopen(outpath.c_str(), "wb");
    if (out == nullptr) {
        const int error = errno;
        std::fclose(in);
        return qarc_fail(outpath + ": " + std::strerror(error));
    }
    CCompress engine;
    engine.reporterrors = 0;
    const std::int16_t result = ccm_decompressfile(engine, in, out, 0, -1, -1, 0xFFFFFFFFu);
    std::fclose(in);
    const bool closed = std::fclose(out) == 0;
    if (result != ccm_ok || !closed) {
        return failure(blockpath, result != ccm_ok ? result : std::int16_t(ccm_writeerror));
    }
    return 0;
}

// The output appears under its name only when complete: it is written to a
// temporary file beside it and renamed into place.
int run_decode(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        return qarc_fail("decode needs BLOCK and OUT (see 'qarc decode --help')");
    }
    const std::string& blockpath = args[0];
    const std::string& outpath = args[1];

    std::FILE* in = std::fopen(blockpath.c_str(), "rb");
    if (in == nullptr) {
        return qarc_fail(blockpath + ": " + std::strerror(errno));
    }
    // A device or pipe (/dev/null, /dev/stdout) is written directly.
    struct stat outstat {};
    if (::stat(outpath.c_str(), &outstat) == 0 && !S_ISREG(outstat.st_mode)) {
        return decode_to_device(in, blockpath, outpath);
    }
    std::string temppath = outpath + ".XXXXXX";
    const int fd = ::mkstemp(temppath.data());
    if (fd < 0) {
        const int error = errno;
        std::fclose(in);
        return qarc_fail(outpath + ": " + std::strerror(error));
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    std::FILE* out = ::fdopen(fd, "wb");
    if (out == nullptr) {
        const int error = errno;
        ::close(fd);
        ::unlink(temppath.c_str());
        std::fclose(in);
        return qarc_fail(outpath + ": " + std::strerror(error));
    }

    CCompress engine;
    engine.reporterrors = 0;  // the tool reports on standard error itself
    const std::int16_t result = ccm_decompressfile(engine, in, out, 0, -1, 0, 0xFFFFFFFFu);
    std::fclose(in);
    const bool closed = std::fclose(out) == 0;

    if (result != ccm_ok || !closed) {
        ::unlink(temppath.c_str());
        return failure(blockpath, result != ccm_ok ? result : std::int16_t(ccm_writeerror));
    }
    if (std::rename(temppath.c_str(), outpath.c_str()) != 0) {
        const int error = errno;
        ::unlink(temppath.c_str());
        return qarc_fail(outpath + ": " + std::strerror(error));
    }
    return 0;
}

const QarcCommandRegistration registration({
    "decode",
    "decode BLOCK OUT",
    "Usage: qarc decode BLOCK OUT\n"
    "Decodes the compressed block in the file BLOCK (stored or lh5, short or\n"
    "long form) and writes the original bytes to OUT. The block's CRC-32 values\n"
    "are checked; on any failure OUT is not created (an existing OUT is left as\n"
    "it was), the reason is printed as 'qarc: BLOCK: <text> (<code>)' and the\n"
    "exit status is 1.\n",
    run_decode,
});

}  // namespace
