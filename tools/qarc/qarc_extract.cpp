// qarc extract ARCHIVE [-C DIR] [MEMBER...]: extracts members into files.
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "ccompressfile.h"
#include "qarc_archive.h"
#include "qarc_command.h"

namespace {

// Why a member name may not be written under DIR, or empty when it may.
// Both slash and backslash separate directories in member names.
std::string refusal(const std::string& name) {
    if (name.empty()) {
        return "empty name";
    }
    if (name[0] == '/' || name[0] == '\\') {
        return "absolute name";
    }
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])) != 0) {
        return "drive prefix";
    }
    int depth = 0;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) {
            end = name.size();
        }
        const std::string part = name.substr(start, end - start);
        if (part == "..") {
            if (--depth < 0) {
                return "climbs out of the target directory";
            }
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    if (depth == 0) {
        return "names the target directory itself";
    }
    return {};
}

int run_extract(const std::vector<std::string>& args) {
    std::string archivepath;
    std::string dir = ".";
    std::vector<std::string> members;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-C") {
            if (i + 1 == args.size()) {
                return qarc_fail("-C needs a directory (see 'qarc extract --help')");
            }
            dir = args[++i];
        } else if (archivepath.empty()) {
            archivepath = args[i];
        } else {
            members.push_back(args[i]);
        }
    }
    if (archivepath.empty()) {
        return qarc_fail("extract needs ARCHIVE (see 'qarc extract --help')");
    }
    CCompressFile archive;
    if (!qarc_open_unchanged(archive, archivepath)) {
        return qarc_archive_failure(archivepath, archive.result);
    }
    if (members.empty()) {
        for (std::int32_t slot = 0; slot < ccf_maxentries; ++slot) {
            if (archive.entries[slot]) {
                members.emplace_back(archive.entries[slot]->name.get());
            }
        }
    }
    int failures = 0;
    for (const std::string& name : members) {
        const std::string why = refusal(name);
        if (!why.empty()) {
            ++failures;
            qarc_fail("member '" + name + "' refused: " + why + "; nothing written for it");
            continue;
        }
        std::string target = dir + "/" + name;
        for (char& c : target) {
            c = c == '\\' ? '/' : c;
        }
        const std::int16_t code = ccf_extractfile(archive, name.c_str(), target.c_str());
        if (code != ccf_ok) {
            ++failures;
            qarc_fail(archivepath + ": member '" + name + "': " + ccf_resulttext(code) + " (" +
                      std::to_string(code) + ")");
        }
    }
    ccf_close(archive);
    return failures == 0 ? 0 : 1;
}

const QarcCommandRegistration registration({
    "extract",
    "extract ARCHIVE [-C DIR] [MEMBER...]",
    "Usage: qarc extract ARCHIVE [-C DIR] [MEMBER...]\n"
    "Extracts the named members (names match without regard to letter case),\n"
    "or all members, of the archive at the end of ARCHIVE into files under DIR\n"
    "(default: the current directory), making directories as needed. Each file\n"
    "gets the member's stored time and attributes. A member name that is\n"
    "absolute, has a drive prefix or climbs out of DIR with '..' is refused\n"
    "and nothing is written for it; '\\' in names separates directories. A\n"
    "member that fails to decode leaves no file. Every failure is named on\n"
    "standard error and makes the exit status 1. The archive is never changed.\n",
    run_extract,
});

}  // namespace
