// qarc extract ARCHIVE [-C DIR] [MEMBER...]: extracts members into files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ccompressfile.h"
#include "escaped_name.h"
#include "platform_file_times.h"
#include "platform_names.h"
#include "platform_process.h"
#include "qarc_archive.h"
#include "qarc_command.h"
#include "qarc_io.h"

namespace {

// The folders and file a member name leads to under DIR, with "." and ".."
// resolved in the text itself; both slash and backslash separate folders.
// Empty with the reason in why when the name may not be written under DIR.
std::vector<std::string> components_of(const std::string& name, std::string& why) {
    // Reasons are set first so that a rejected name returns an empty list. "a/./b/../c" gives
    // ["a","c"], "../x" climbs out, "a/.." names DIR itself, and "C:x" has a drive prefix.
    std::vector<std::string> parts;
    if (name.empty()) {
        why = "empty name";
    } else if (name[0] == '/' || name[0] == '\\') {
        why = "absolute name";
    } else if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])) != 0) {
        why = "drive prefix";
    }
    if (!why.empty()) return {};
    std::size_t start = 0;
    // The loop runs until start passes name.size(), so the last part is read even without a
    // trailing separator. Empty parts, as in "a//b", are skipped.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part == "..") {
            if (parts.empty()) {
                why = "climbs out of the target directory";
                return {};
            }
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    // This also catches names like "." or "a/..", which resolve to nothing.
    if (parts.empty()) why = "names the target directory itself";
    return parts;
}

// The key under which a written name is remembered: names that differ only
// in ASCII letter case are one name to the systems the archive serves.
std::string key_of(const std::vector<std::string>& parts) {
    // ["Docs","Read.ME"] becomes "/docs/read.me", so "A/b" and "a/B" share one key.
    std::string key;
    for (const std::string& p : parts) {
        key += "/";
        for (char c : p) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return key;
}

// start() must succeed before extract() is called. It opens DIR once and records the archive's
// device and inode. written_ holds the key of every name the run has claimed.
class Extractor {
public:
    Extractor(CCompressFile& archive, std::string archivepath, std::string dir)
        : archive_(archive), archivepath_(std::move(archivepath)), dir_(std::move(dir)) {}

    bool start() {
        std::error_code ignored;
        // A failure to create DIR is ignored here; the open that follows reports it.
        std::filesystem::create_directories(dir_, ignored);
        dirfd_ = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirfd_ < 0) {
            qarc_fail("cannot open the directory '" + escaped_name(dir_) + "': " + std::strerror(errno));
            return false;
        }
        if (::stat(archivepath_.c_str(), &archiveinfo_) != 0) {
            qarc_fail(escaped_name(archivepath_) + ": " + std::strerror(errno));
            return false;
        }
        return true;
    }
    ~Extractor() {
        if (dirfd_ >= 0) ::close(dirfd_);
    }

    // Extracts member `position` under name; false after naming the failure.
    bool extract(std::int32_t position, const CCompressFileEntry& entry, const std::string& name) {
        std::string why;
        const std::vector<std::string> parts = components_of(name, why);
        if (!why.empty()) return refuse(name, why);
        // The key is claimed before anything is written, so a later member with the same key is
        // refused even if this member fails below.
        if (!written_.insert(key_of(parts)).second) {
            return refuse(name, "an earlier member was already extracted to that name");
        }
        std::string shown = dir_;
        // Folders are entered one at a time and never through a link.
        int fd = ::dup(dirfd_);
        // Every part except the last is a folder. mkdirat accepts EEXIST, and the openat that
        // follows, with O_DIRECTORY and O_NOFOLLOW, checks that what stands there is a real
        // folder.
        for (std::size_t i = 0; fd >= 0 && i + 1 < parts.size(); ++i) {
            shown += "/" + parts[i];
            if (::mkdirat(fd, parts[i].c_str(), 0777) != 0 && errno != EEXIST) {
                const int error = errno;
                ::close(fd);
                return fail(shown, "cannot make the folder", error);
            }
            const int next = ::openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // errno is saved before close, because close could change it.
            const int error = errno;
            ::close(fd);
            if (next < 0) {
                // ELOOP means a link stands there and ENOTDIR means a file does. Either way the
                // message carries no system text.
                return fail(shown, error == ELOOP || error == ENOTDIR ? "is not a folder (a link or file stands there)"
                                                                      : "cannot enter the folder",
                            error == ELOOP || error == ENOTDIR ? 0 : error);
            }
            fd = next;
        }
        if (fd < 0) return fail(dir_, "cannot open the directory", errno);
        // parts is never empty here, because components_of returns an empty list only after
        // setting a reason.
        const std::string& leaf = parts.back();
        shown += "/" + leaf;
        const bool ok = write_member(fd, leaf, shown, position, entry);
        ::close(fd);
        return ok;
    }

private:
    // Both refuse and fail print one message and return false, which extract passes up to
    // run_extract, where it is counted as a failure.
    bool refuse(const std::string& name, const std::string& why) {
        qarc_fail("member '" + escaped_name(name) + "' refused: " + why + "; nothing written for it");
        return false;
    }
    bool fail(const std::string& path, const std::string& what, int error) {
        qarc_fail(escaped_name(path) + ": " + what + (error != 0 ? std::string(": ") + std::strerror(error) : ""));
        return false;
    }

    bool write_member(int fd, const std::string& leaf, const std::string& shown, std::int32_t position,
                      const CCompressFileEntry& entry) {
        struct stat info {};
        // The name is examined without following a link. A link or regular file may stand there,
        // because the rename replaces it instead of writing through it.
        if (::fstatat(fd, leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISDIR(info.st_mode)) return fail(shown, "a folder stands there; not replaced", 0);
            if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
                return fail(shown, "a device, FIFO or socket stands there; not replaced", 0);
            }
            if (info.st_dev == archiveinfo_.st_dev && info.st_ino == archiveinfo_.st_ino) {
                return fail(shown, "is the archive being read; not replaced", 0);
            }
        }
        // A fresh file beside the name, renamed over it only when complete.
        std::string fresh;
        int out = -1;
        // A name already taken (EEXIST) is retried with another fresh name, up to 100 times. Any
        // other error ends the attempts, and errno then gives the reason.
        for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
            fresh = qarc_fresh_name(leaf);
            out = ::openat(fd, fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (out < 0 && errno != EEXIST) break;
        }
        if (out < 0) return fail(shown, "cannot create a file beside it", errno);
        // A terminating signal removes it; nothing else may leave it behind.
        const int signal_slot = platform::remove_on_signal(fresh, fd);
        struct ForgetOnReturn {
            int slot;
            ~ForgetOnReturn() { platform::forget_on_signal(slot); }
        } const forget{signal_slot};
        std::FILE* stream = ::fdopen(out, "wb");
        if (stream == nullptr) {
            const int error = errno;
            ::close(out);
            ::unlinkat(fd, fresh.c_str(), 0);
            return fail(shown, "cannot write", error);
        }
        const std::int16_t code = ccf_extractfiletostream(archive_, position, stream);
        bool ok = code == ccf_ok;
        // oserror is read right after the extraction, so an OS failure during it can be reported
        // below.
        int error = archive_.oserror;
        if (ok) {
            platform::LocalTime date{};
            // The stored UTC time, minus the bias, is preferred; the local time is used when no
            // UTC time was stored. Seconds are zeroed before the time is set.
            const std::uint32_t local =
                entry.utctime != ccf_notime ? entry.utctime - static_cast<std::uint32_t>(platform::timezone_bias())
                                            : entry.time;
            if (ccf_datefromtime(local, date)) {
                date.second = 0;
                platform::set_file_time(stream, date);
            }
            platform::set_file_attributes(stream, entry.attributes);
            // errno is cleared so that a failure of fflush or fsync is reported with its own cause
            // rather than an earlier one.
            errno = 0;
            ok = std::fflush(stream) == 0 && ::fsync(out) == 0;
            error = errno;
        }
        // fclose also closes `out`. Its error is taken only if nothing failed earlier.
        if (std::fclose(stream) != 0 && ok) {
            ok = false;
            error = errno;
        }
        // The rename happens only after the data is flushed and synced, so the name holds either
        // the earlier file or the complete member.
        if (ok && ::renameat(fd, fresh.c_str(), fd, leaf.c_str()) != 0) {
            ok = false;
            error = errno;
        }
        if (ok) return true;
        ::unlinkat(fd, fresh.c_str(), 0);
        // A failure from the archive code with no OS error is reported with the archive's own text
        // and code. Any other failure reports the OS error.
        if (code != ccf_ok && error == 0) {
            qarc_fail(escaped_name(archivepath_) + ": member '" + escaped_name(entry.name.get()) +
                      "': " + ccf_resulttext(code) + " (" + std::to_string(code) + "); nothing written to " +
                      escaped_name(shown));
            return false;
        }
        return fail(shown, "cannot write", error);
    }

    CCompressFile& archive_;
    std::string archivepath_;
    std::string dir_;
    // dirfd_ stays -1 until start() opens DIR, so the destructor closes it only when it was
    // opened.
    int dirfd_ = -1;
    struct stat archiveinfo_ {};
    std::set<std::string> written_;
};

bool names_match(const char* a, const std::string& b) {
    return compare_names(a, b.c_str(), compare_ignore_case) == 0 && std::strlen(a) == b.size();
}

// The first argument that is not an option is ARCHIVE, and the rest are member names. Options may
// come before or after ARCHIVE until "--". A later -C overrides an earlier one.
int run_extract(const std::vector<std::string>& args) {
    std::string archivepath;
    std::string dir = ".";
    std::vector<std::string> wanted;
    bool options = true;  // until "--"
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (options && args[i] == "--") {
            options = false;
        } else if (options && args[i] == "-C") {
            if (i + 1 == args.size()) {
                return qarc_fail("-C needs a directory (see 'qarc extract --help')");
            }
            dir = args[++i];
        } else if (options && args[i].size() > 1 && args[i][0] == '-') {
            return qarc_fail("extract: unknown option '" + escaped_name(args[i]) +
                             "' (a name that starts with '-' goes after '--'; see 'qarc extract --help')");
        } else if (archivepath.empty()) {
            archivepath = args[i];
        } else {
            wanted.push_back(args[i]);
        }
    }
    if (archivepath.empty()) {
        return qarc_fail("extract needs ARCHIVE (see 'qarc extract --help')");
    }
    CCompressFile archive;
    CcfLocation location;
    // The function returns 1 without printing anything further here.
    if (!qarc_open_archive(archive, archivepath, location)) {
        return 1;
    }
    // Members by position: every member named (or all), in directory order.
    struct Chosen {
        std::int32_t position;
        const CCompressFileEntry* entry;
        std::string name;  // as the command line gave it, else the member's own
    };
    std::vector<Chosen> chosen;
    std::vector<bool> found(wanted.size(), false);
    std::int32_t position = 0;
    // Empty slots are skipped, so `position` is the member's 1-based number in directory order.
    // With slots 0 and 2 filled, they are members 1 and 2.
    for (std::int32_t slot = 0; slot < ccf_maxentries; ++slot) {
        const CCompressFileEntry* entry = archive.entries[slot].get();
        if (entry == nullptr) continue;
        ++position;
        if (wanted.empty()) chosen.push_back({position, entry, entry->name.get()});
        // A member named twice on the command line is found for both and written once.
        bool taken = false;
        // The command line's spelling becomes the name written on disk. Asking for "setup.exe"
        // when the member is "SETUP.EXE" writes setup.exe.
        for (std::size_t w = 0; w < wanted.size(); ++w) {
            if (names_match(entry->name.get(), wanted[w])) {
                found[w] = true;
                if (!taken) chosen.push_back({position, entry, wanted[w]});
                taken = true;
            }
        }
    }
    // Names that were not found are reported and counted, but the members that were found are
    // still extracted.
    int failures = 0;
    for (std::size_t w = 0; w < wanted.size(); ++w) {
        if (!found[w]) {
            ++failures;
            qarc_fail(escaped_name(archivepath) + ": member '" + escaped_name(wanted[w]) + "': " +
                      ccf_resulttext(ccf_filenotfound) + " (4)");
        }
    }
    Extractor extractor(archive, archivepath, dir);
    // If start fails, it has already printed the reason; the archive is closed and the status is
    // 1.
    if (!extractor.start()) {
        ccf_close(archive);
        return 1;
    }
    // Every chosen member is attempted even after a failure, and any failure makes the exit status
    // 1.
    for (const Chosen& c : chosen) {
        if (!extractor.extract(c.position, *c.entry, c.name)) ++failures;
    }
    ccf_close(archive);
    return failures == 0 ? 0 : 1;
}

}  // namespace

// 'qarc extract': its entry and help, listed in the command table (qarc_commands.cpp).
int qarc_run_extract(const std::vector<std::string>& args) { return run_extract(args); }

const char qarc_extract_help[] =
    "Usage: qarc extract ARCHIVE [-C DIR] [--] [MEMBER...]\n"
    "Extracts the named members (names match without regard to letter case),\n"
    "or all members, of the archive at the end of ARCHIVE into files under DIR\n"
    "(default: the current directory), making folders as needed; '\\' in names\n"
    "separates folders too. Each file gets the member's stored time and\n"
    "attributes. Refused, with nothing written for the member: a name that is\n"
    "absolute, has a drive prefix or climbs out of DIR with '..'; a name that\n"
    "an earlier member of the same run was already written to (letter case\n"
    "ignored); a folder on the way that is a link or a file; a folder, device,\n"
    "FIFO or the archive itself at the name. Each member is written to a fresh\n"
    "file beside its name and renamed over it only when complete, so a link or\n"
    "file at the name is replaced, never written through, and a member that\n"
    "fails leaves an earlier file as it was. Every failure is named on standard\n"
    "error and makes the exit status 1. The archive is never changed.\n"
    "After '--' every argument is a name, even one that starts with '-'. A\n"
    "member named twice is written once. Control characters and invalid UTF-8\n"
    "in names are shown escaped (\\n, \\033) in messages.\n";
