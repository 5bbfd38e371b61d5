// qarc upgrade ARCHIVE: rewrites an archive of an older form in the current one.
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ccompressfile.h"
#include "qarc_archive.h"
#include "qarc_command.h"
#include "qarc_io.h"

namespace {

int run_upgrade(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        return qarc_fail("upgrade needs ARCHIVE (see 'qarc upgrade --help')");
    }
    // A link is followed: the file it leads to is the one rewritten.
    char resolved[PATH_MAX];
    if (realpath(args[0].c_str(), resolved) == nullptr) {
        return qarc_fail(args[0] + ": " + std::strerror(errno));
    }
    const std::string path = resolved;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return qarc_fail(args[0] + ": " + std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return qarc_fail(args[0] + ": not an ordinary file");
    }
    // The rewrite replaces the file by a new one, which would leave its other names behind.
    if (info.st_nlink > 1) {
        return qarc_fail(args[0] + ": the file has " + std::to_string(info.st_nlink) +
                         " names (hard links); a rewrite would split them, so it is left as it is");
    }
    CcfLocation location;
    {
        CCompressFile probe;
        if (!qarc_open_archive(probe, path, location)) {
            return 1;
        }
    }
    CCompressFile archive;
    archive.reporterrors = 0;  // the tool reports on standard error itself
    if (ccf_open(archive, path.c_str(), 0) != ccf_ok) {
        return qarc_archive_failure(args[0], archive);
    }
    const bool rewriting = archive.modified != 0;
    if (ccf_close(archive) != ccf_ok) {
        if (archive.result == ccf_closefailed && archive.oserror == 0) {
            return qarc_fail(args[0] + ": " + ccf_resulttext(archive.result) + " (" + std::to_string(archive.result) +
                             "): the rewritten archive failed its check; the file is left as it was");
        }
        return qarc_archive_failure(args[0], archive);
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
    "bytes in front, the file's permissions and its owner are kept; a link is\n"
    "followed and the file it leads to rewritten. The new file replaces the old\n"
    "one only when it is complete and every member of it decodes; on failure\n"
    "the file is left as it was. A file with several names (hard links) is\n"
    "refused, as is a file that holds no archive. A current archive is not\n"
    "touched.\n",
    run_upgrade,
});

}  // namespace
