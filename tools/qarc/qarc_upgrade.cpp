// qarc upgrade ARCHIVE: rewrites an archive of an older form in the current one.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Holds the lock on the archive until the command ends.
struct QarcLock {
    explicit QarcLock(int descriptor) : fd(descriptor) {}
    ~QarcLock() { close(fd); }
    int fd;
    QarcLock(const QarcLock&) = delete;
    QarcLock& operator=(const QarcLock&) = delete;
};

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
    // Two upgrades of one file take turns: the second waits for the first and
    // then finds the new file, which is current.
    int lock = -1;
    struct stat info {};
    for (;;) {
        lock = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (lock < 0) {
            return qarc_fail(args[0] + ": " + std::strerror(errno));
        }
        struct stat locked {};
        if (flock(lock, LOCK_EX) != 0 || fstat(lock, &locked) != 0) {
            const int error = errno;
            close(lock);
            return qarc_fail(args[0] + ": cannot lock it: " + std::strerror(error));
        }
        if (stat(path.c_str(), &info) != 0) {
            const int error = errno;
            close(lock);
            return qarc_fail(args[0] + ": " + std::strerror(error));
        }
        if (info.st_dev == locked.st_dev && info.st_ino == locked.st_ino) {
            break;  // the file at the name is the one locked
        }
        close(lock);  // replaced while waiting: lock the new one
    }
    const QarcLock unlock{lock};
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
    // A file that fails its own whole-file CRC is damaged: a rewrite would
    // seal the damage with a fresh CRC.
    if (location.hascrctrailer) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        const CcfCrcTrailer crc =
            file == nullptr ? CcfCrcTrailer::unreadable : ccf_checkcrctrailer(ccf_standardfileops(), file);
        if (file != nullptr) {
            std::fclose(file);
        }
        if (crc == CcfCrcTrailer::differs) {
            return qarc_fail(args[0] + ": the whole-file CRC-32 (\"TeCRCL\") does not match: the file is damaged; "
                             "it is left as it was");
        }
        if (crc != CcfCrcTrailer::matches) {
            return qarc_fail(args[0] + ": cannot read it to check its whole-file CRC-32");
        }
    }
    CCompressFile archive;
    archive.reporterrors = 0;  // the tool reports on standard error itself
    if (ccf_open(archive, path.c_str(), CcfOpenMode::existing) != ccf_ok) {
        return qarc_archive_failure(args[0], archive);
    }
    // Reading leaves a "TeCMP3" archive as it is; upgrading stores it as "TeCMP4".
    if (location.form == CcfForm::tecmp3 && ccf_prepareformodify(archive) != ccf_ok) {
        const int result = qarc_archive_failure(args[0], archive);
        ccf_close(archive);
        return result;
    }
    const bool rewriting = archive.modified != 0;
    if (ccf_close(archive) != ccf_ok) {
        if (archive.result == ccf_closefailed && archive.oserror == 0 && archive.resultdetail == nullptr) {
            return qarc_fail(args[0] + ": " + ccf_resulttext(archive.result) + " (" + std::to_string(archive.result) +
                             "): the rewritten archive failed its check; the file is left as it was");
        }
        return qarc_archive_failure(args[0], archive);
    }
    std::printf("%s: %s\n", args[0].c_str(), rewriting ? "rewritten in the current form" : "already current");
    return 0;
}

}  // namespace

// 'qarc upgrade': its entry and help, listed in the command table (qarc_commands.cpp).
int qarc_run_upgrade(const std::vector<std::string>& args) { return run_upgrade(args); }

const char qarc_upgrade_help[] =
    "Usage: qarc upgrade ARCHIVE\n"
    "Rewrites the archive at the end of ARCHIVE when it has an older form\n"
    "(\"TeCMP3\", \"TeCMP2\", \"TeCOMP\") in the current form\n"
    "(\"TeCMP4\"): blocks converted to the long form with payload CRCs, offsets\n"
    "recomputed, a whole-file CRC trailer kept when there was one. The host\n"
    "bytes in front, the file's permissions and its owner are kept; a link is\n"
    "followed and the file it leads to rewritten. The new file replaces the old\n"
    "one only when it is complete and every member of it decodes; on failure\n"
    "the file is left as it was. Every byte in front of the archive's first\n"
    "block is kept. A file with several names (hard links) is refused, as is a\n"
    "file that holds no archive and one whose whole-file CRC does not match. A\n"
    "current archive is not touched. Two upgrades of one file take turns.\n";
