// qarc test ARCHIVE: decodes every member to memory, checking its CRC-32 values.
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ccompressfile.h"
#include "qarc_archive.h"
#include "qarc_command.h"

namespace {

int run_test(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        return qarc_fail("test needs ARCHIVE (see 'qarc test --help')");
    }
    CCompressFile archive;
    if (!qarc_open_unchanged(archive, args[0])) {
        return qarc_archive_failure(args[0], archive.result);
    }
    int failures = 0;
    int members = 0;
    for (std::int32_t slot = 0; slot < ccf_maxentries; ++slot) {
        const CCompressFileEntry* entry = archive.entries[slot].get();
        if (entry == nullptr) {
            continue;
        }
        ++members;
        const std::string name = entry->name.get();
        // One spare byte, so that an empty member still has a buffer.
        std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[std::size_t{entry->originalsize} + 1]);
        std::int16_t code = ccf_nomemory;
        if (buffer) {
            code = ccf_extractfiletomemory(archive, name.c_str(), buffer.get(), entry->originalsize);
        }
        if (code != ccf_ok) {
            ++failures;
            qarc_fail(args[0] + ": member '" + name + "': " + ccf_resulttext(code) + " (" + std::to_string(code) + ")");
        } else {
            std::printf("%s: OK\n", name.c_str());
        }
    }
    ccf_close(archive);
    std::fflush(stdout);
    if (failures != 0) {
        return qarc_fail(args[0] + ": " + std::to_string(failures) + " of " + std::to_string(members) +
                         " members failed");
    }
    return 0;
}

const QarcCommandRegistration registration({
    "test",
    "test ARCHIVE",
    "Usage: qarc test ARCHIVE\n"
    "Decodes every member of the archive at the end of ARCHIVE into memory and\n"
    "checks the CRC-32 values of its block. Prints 'NAME: OK' for each good\n"
    "member; each failing member is named on standard error and the exit\n"
    "status is then 1. The file is never changed.\n",
    run_test,
});

}  // namespace
