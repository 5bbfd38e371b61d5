// qarc list ARCHIVE: one information line per member, in directory order.
#include <cstdio>
#include <string>
#include <vector>

#include "ccompressfile.h"
#include "escaped_name.h"
#include "qarc_archive.h"
#include "qarc_command.h"

namespace {

// Returns 0 after listing, or 1. When qarc_open_archive fails, this returns 1 without printing a
// message of its own.
int run_list(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        return qarc_fail("list needs ARCHIVE (see 'qarc list --help')");
    }
    CCompressFile archive;
    CcfLocation location;
    if (!qarc_open_archive(archive, args[0], location)) {
        return 1;
    }
    std::vector<char> line(64 + 32768);  // 56 characters before a name of at most 32,767
    // Positions start at 1. The loop stops at the first position where ccf_getfileinfo does not
    // return ccf_ok, so the end of the directory ends the listing.
    for (std::int32_t position = 1; ccf_getfileinfo(archive, position, line.data(), line.size()) == ccf_ok; ++position) {
        // Each line passes through escaped_name before printing, so the help's escaped control
        // characters and invalid UTF-8 come from here.
        std::printf("%s\n", escaped_name(line.data()).c_str());
    }
    // A failed close is reported through qarc_archive_failure under the archive's name.
    if (ccf_close(archive) != ccf_ok) {
        return qarc_archive_failure(args[0], archive);
    }
    // Individual printf results are not checked. A write error on standard output that shows at
    // this final flush still makes the exit status 1.
    return std::fflush(stdout) == 0 ? 0 : qarc_fail("standard output: write failed");
}

}  // namespace

// 'qarc list': its entry and help, listed in the command table (qarc_commands.cpp).
int qarc_run_list(const std::vector<std::string>& args) { return run_list(args); }

const char qarc_list_help[] =
    "Usage: qarc list ARCHIVE\n"
    "Prints one line per member of the archive at the end of ARCHIVE, in\n"
    "directory order:\n"
    "  original size, compressed size, (saving%), CRC-32, MM-DD-YYYY HH:MM, name\n"
    "A member without a known time shows 00-00-0000 00:00. Control characters\n"
    "and invalid UTF-8 in a name are shown escaped (\\n, \\033). Nothing else is\n"
    "written to standard output. The file is never changed, not even when it\n"
    "holds an older archive form (see 'qarc upgrade'). A file that holds no\n"
    "archive, and an archive error, are named on standard error and the exit\n"
    "status is then 1.\n";
