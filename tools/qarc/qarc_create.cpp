// qarc create OUT [--host FILE] [--crc-trailer] [--best] [--name NAME] FILE...
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>

#include "ccompressfile.h"
#include "packer.h"
#include "platform.h"
#include "qarc_command.h"
#include "qarc_io.h"

namespace {

std::string base_name(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool names_equal(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The file's modification time as an archive time (local wall clock).
std::uint32_t archive_time_of(const struct stat& info) {
    const std::time_t when = info.st_mtime;
    std::tm local {};
    if (!localtime_r(&when, &local)) return pck_notime;
    return ccf_timefromdate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                           local.tm_sec > 59 ? 59 : local.tm_sec);
}

struct Input {
    std::string path;
    std::string name;
};

int run_create(const std::vector<std::string>& args) {
    if (args.empty()) return qarc_fail("create needs OUT and at least one FILE (see 'qarc create --help')");
    const std::string out = args[0];
    std::string host;
    bool crctrailer = false;
    bool best = false;
    std::string pendingname;
    bool havename = false;
    bool optionsdone = false;
    std::vector<Input> inputs;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsdone && a == "--") {
            optionsdone = true;
        } else if (!optionsdone && a == "--host") {
            if (++i == args.size()) return qarc_fail("--host needs a FILE");
            if (!host.empty()) return qarc_fail("--host given twice");
            host = args[i];
        } else if (!optionsdone && a == "--crc-trailer") {
            crctrailer = true;
        } else if (!optionsdone && a == "--best") {
            best = true;
        } else if (!optionsdone && a == "--name") {
            if (++i == args.size()) return qarc_fail("--name needs a NAME");
            if (havename) return qarc_fail("--name '" + pendingname + "' is not followed by a FILE");
            pendingname = args[i];
            havename = true;
        } else if (!optionsdone && a.size() > 1 && a[0] == '-') {
            return qarc_fail("unknown option '" + a + "' (see 'qarc create --help')");
        } else {
            inputs.push_back({a, havename ? pendingname : base_name(a)});
            havename = false;
        }
    }
    if (havename) return qarc_fail("--name '" + pendingname + "' is not followed by a FILE");
    if (inputs.empty()) return qarc_fail("create needs at least one FILE to put in the archive");

    struct stat outinfo {};
    const bool outexists = stat(out.c_str(), &outinfo) == 0;
    std::vector<std::string> sources;
    if (!host.empty()) sources.push_back(host);
    for (const auto& in : inputs) sources.push_back(in.path);
    for (const auto& path : sources) {
        struct stat info {};
        if (stat(path.c_str(), &info) != 0) {
            return qarc_fail("cannot open '" + path + "': " + std::strerror(errno));
        }
        if (outexists && same_file(info, outinfo)) {
            return qarc_fail("OUT '" + out + "' is also an input; refusing to overwrite '" + path + "'");
        }
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string& name = inputs[i].name;
        if (name.empty() || name.size() > 32767) {
            return qarc_fail("member name of '" + inputs[i].path + "' must be 1 to 32767 bytes long");
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (names_equal(name, inputs[j].name)) {
                return qarc_fail("two members would be named '" + name + "' (names ignore letter case; use --name)");
            }
        }
    }
    if (inputs.size() > 32767) return qarc_fail("too many members (at most 32767)");

    // Offsets in the archive are signed 32-bit: the whole file stays below 2 GiB.
    // Stored is the worst case of a member, so the sizes on disk decide before
    // anything is read: each block's 17-byte header, each record's 34 bytes and
    // name, the archive and CRC trailers.
    std::uint64_t largest = 14 + 10;
    for (const auto& path : sources) {
        struct stat info {};
        if (stat(path.c_str(), &info) != 0) return qarc_fail("cannot open '" + path + "': " + std::strerror(errno));
        largest += static_cast<std::uint64_t>(info.st_size);
    }
    for (const auto& in : inputs) largest += 17 + 34 + in.name.size();
    if (largest > 0x7FFFFFFFu) {
        return qarc_fail("the archive could take " + std::to_string(largest) +
                         " bytes; host and archive must stay below 2 GiB (2147483648 bytes)");
    }
    std::string error;
    std::vector<std::uint8_t> hostbytes;
    if (!host.empty() && !qarc_readinput(host, hostbytes, error, 0x7FFFFFFFu)) return qarc_fail(error);
    std::vector<PckMember> members;
    std::size_t total = 0;
    for (const auto& in : inputs) {
        PckMember m;
        m.name = in.name;
        if (!qarc_readinput(in.path, m.data, error, 0x7FFFFFFFu)) return qarc_fail(error);
        struct stat info {};
        if (stat(in.path.c_str(), &info) != 0) return qarc_fail("cannot open '" + in.path + "'");
        m.time = archive_time_of(info);
        m.utctime = m.time == pck_notime ? pck_notime
                                         : m.time + static_cast<std::uint32_t>(platform::timezone_bias());
        m.attributes = platform::attribute_archive;
        total += m.data.size();
        members.push_back(std::move(m));
    }

    std::vector<std::uint8_t> archive;
    bool made = false;
    {
        QarcProgress progress("compressing " + std::to_string(members.size()) + " files");
        made = pck_makearchive(hostbytes, members, crctrailer, archive, error,
                               [&](std::size_t done, std::size_t all) { progress.update(done, all); },
                               best ? PckLevel::best : PckLevel::normal);
    }
    if (!made) return qarc_fail(error);
    if (!qarc_writeoutput(out, archive, error)) return qarc_fail(error);
    std::printf("%s: %zu members, %zu bytes of data, %zu bytes with host and archive\n", out.c_str(),
                members.size(), total, archive.size());
    return 0;
}

const QarcCommandRegistration registration(
    {"create", "create OUT [--host FILE] [--crc-trailer] [--best] [--name NAME] FILE...",
     "Usage: qarc create OUT [--host FILE] [--crc-trailer] [--best] [--name NAME] FILE...\n"
     "Writes OUT: the bytes of the host FILE (none without --host), then an\n"
     "archive of the FILEs in the given order, each one compressed block, with\n"
     "the \"TeCMP4\" directory and trailer.\n"
     "  --host FILE     put FILE's bytes in front of the archive (the setup\n"
     "                  program's executable)\n"
     "  --crc-trailer   end OUT with the \"TeCRCL\" CRC-32 of the whole file\n"
     "  --best          search harder for slightly smaller blocks\n"
     "  --name NAME     store the FILE that follows under NAME instead of its\n"
     "                  file name\n"
     "Members keep the files' modification times and get the archive attribute.\n"
     "OUT must not be one of the input files. The setup program takes member 1\n"
     "as its setup image (see 'qarc mkimage').\n",
     run_create});

}  // namespace
