// qarc test ARCHIVE: decodes every member, checking its CRC-32 values.
#include <cstdio>
#include <string>
#include <vector>

#include "ccompressfile.h"
#include "ccr.h"
#include "escaped_name.h"
#include "qarc_archive.h"
#include "qarc_command.h"

namespace {

// The "TeCRCL" trailer's CRC-32 against the bytes before it.
bool host_crc_matches(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    std::uint8_t tail[10];
    const long end = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    const bool read = end >= 10 && std::fseek(file, end - 10, SEEK_SET) == 0 && std::fread(tail, 1, 10, file) == 10;
    std::fclose(file);
    std::uint32_t crc = 0;
    if (!read || !ccr_filerange(path.c_str(), 0, static_cast<std::uint32_t>(end - 10), crc)) {
        return false;
    }
    const std::uint32_t stored = static_cast<std::uint32_t>(tail[6]) | static_cast<std::uint32_t>(tail[7]) << 8 |
                                 static_cast<std::uint32_t>(tail[8]) << 16 | static_cast<std::uint32_t>(tail[9]) << 24;
    return crc == stored;
}

int run_test(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        return qarc_fail("test needs ARCHIVE (see 'qarc test --help')");
    }
    CCompressFile archive;
    CcfLocation location;
    if (!qarc_open_archive(archive, args[0], location)) {
        return 1;
    }
    // Members are taken by position, so that names that repeat, differ only in
    // letter case or hide a zero byte each get their own check. Their bytes go
    // nowhere: nothing is held in memory, whatever size a member claims.
    std::FILE* sink = std::fopen("/dev/null", "wb");
    if (sink == nullptr) {
        return qarc_fail("/dev/null: cannot open");
    }
    int failures = 0;
    int members = 0;
    for (std::int32_t slot = 0; slot < ccf_maxentries; ++slot) {
        const CCompressFileEntry* entry = archive.entries[slot].get();
        if (entry == nullptr) {
            continue;
        }
        ++members;
        const std::string name = escaped_name(entry->name.get());
        if (ccf_extractfiletostream(archive, members, sink) != ccf_ok) {
            ++failures;
            qarc_fail(args[0] + ": member '" + name + "': " + ccf_resulttext(archive.result) + " (" +
                      std::to_string(archive.result) + ") at position " + std::to_string(members));
        } else {
            std::printf("%s: OK\n", name.c_str());
        }
    }
    std::fclose(sink);
    ccf_close(archive);
    std::fflush(stdout);
    bool hostgood = true;
    if (location.hascrctrailer && !host_crc_matches(args[0])) {
        hostgood = false;
        qarc_fail(args[0] + ": the whole-file CRC-32 (\"TeCRCL\") does not match: the host file is damaged");
    }
    if (failures != 0) {
        return qarc_fail(args[0] + ": " + std::to_string(failures) + " of " + std::to_string(members) +
                         " members failed");
    }
    return hostgood ? 0 : 1;
}

}  // namespace

// 'qarc test': its entry and help, listed in the command table (qarc_commands.cpp).
int qarc_run_test(const std::vector<std::string>& args) { return run_test(args); }

const char qarc_test_help[] =
    "Usage: qarc test ARCHIVE\n"
    "Decodes every member of the archive at the end of ARCHIVE, one by one in\n"
    "directory order, and checks the CRC-32 values of its block; nothing is\n"
    "written. Prints 'NAME: OK' for each good member; each failing member is\n"
    "named with its position on standard error. When the file ends in a\n"
    "\"TeCRCL\" trailer, the CRC-32 of the whole file is checked too. Any failure,\n"
    "and a file that holds no archive, make the exit status 1. The file is\n"
    "never changed.\n";
