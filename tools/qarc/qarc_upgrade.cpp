// qarc upgrade ARCHIVE: rewrites an archive of an older form in the current one.
#include <cstdio>
#include <string>
#include <vector>

#include "ccompressfile.h"
#include "qarc_archive.h"
#include "qarc_command.h"

namespace {

int run_upgrade(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        return qarc_fail("upgrade needs ARCHIVE (see 'qarc upgrade --help')");
    }
    CCompressFile archive;
    archive.reporterrors = 0;  // the tool reports on standard error itself
    if (ccf_open(archive, args[0].c_str(), 0) != ccf_ok) {
        return qarc_archive_failure(args[0], archive.result);
    }
    const bool rewriting = archive.modified != 0;
    if (ccf_close(archive) != ccf_ok) {
        return qarc_archive_failure(args[0], archive.result);
    }
    std::printf("%s: %s\n", args[0].c_str(), rewriting ? "rewritten in the current form" : "already current");
    return 0;
}

const QarcCommandRegistration registration({
    "upgrade",
    "upgrade ARCHIVE",
    "Usage: qarc upgrade ARCHIVE\n"
    "Opens and closes the archive at the end of ARCHIVE. An archive of an older\n"
    "form (\"TeCMP2\", \"TeCOMP\") is thereby rewritten in the current form\n"
    "(\"TeCMP4\"): blocks converted to the long form with payload CRCs, offsets\n"
    "recomputed, a whole-file CRC trailer kept when there was one. The host\n"
    "bytes in front are kept. The new file replaces the old one only when it is\n"
    "complete; on failure the file is left as it was. A current archive is not\n"
    "touched.\n",
    run_upgrade,
});

}  // namespace
