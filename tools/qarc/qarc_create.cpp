// qarc create OUT [--host FILE] [--crc-trailer] [--best] [--name NAME] FILE...
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>

#include "archive_format.h"
#include "ccompressfile.h"
#include "little_endian.h"
#include "packer.h"
#include "platform.h"
#include "platform_file_times.h"
#include "qarc_command.h"
#include "qarc_io.h"
#include "qarc_writeblock.h"

namespace {

// Only '/' separates folders here. "dir/a.txt" gives "a.txt", and "a\\b" stays whole. A path
// ending in '/' gives an empty name, which the length check in run_create rejects.
std::string base_name(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Two paths are one file when both device and inode match, which also catches hard links and other
// spellings of the same path.
bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// This comparison folds case for ASCII letters only, so "SETUP.EXE" equals "setup.exe", and every
// other byte must match exactly. run_create uses it to reject duplicate member names.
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
    // tm_sec can be 60 during a leap second, so it is clamped to 59. If localtime_r fails, the
    // member gets pck_notime.
    const std::time_t when = info.st_mtime;
    std::tm local {};
    if (!localtime_r(&when, &local)) return pck_notime;
    return ccf_timefromdate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                           local.tm_sec > 59 ? 59 : local.tm_sec);
}

namespace af = archive_format;
constexpr std::uint64_t max_file = 0x7FFFFFFF;  // file positions are signed 32-bit
// A zero run of 65536 bytes or more in the host becomes a hole in OUT. Shorter runs are read and
// copied like other bytes.
constexpr std::uint64_t hole_worth_keeping = std::uint64_t(64) << 10;

// The host's bytes in order; where the host is sparse, the output keeps the
// hole instead of reading and writing its zeros.
bool copy_host(const std::string& path, QarcStreamWriter& writer, std::string& error) {
    // `at` tracks the position in the host so that zeros_from knows where to look. Each turn
    // either skips a long zero run in both input and output, or copies up to 1 MiB. A read of 0
    // bytes ends the copy successfully.
    QarcInput host;
    if (!host.open(path, max_file, error)) return false;
    std::vector<std::uint8_t> piece(std::size_t(1) << 20);
    for (std::uint64_t at = 0;;) {
        const std::uint64_t zeros = host.zeros_from(at);
        if (zeros >= hole_worth_keeping) {
            if (!host.skip(zeros, error)) return false;
            if (!writer.zeros(zeros)) {
                error = writer.error();
                return false;
            }
            at += zeros;
            continue;
        }
        const long long got = host.read(piece.data(), piece.size(), error);
        if (got < 0) return false;
        if (got == 0) return true;
        if (!writer.write(piece.data(), static_cast<std::size_t>(got))) {
            error = writer.error();
            return false;
        }
        at += static_cast<std::uint64_t>(got);
    }
}

// Each input holds the path to read and the name its member gets in the directory.
struct Input {
    std::string path;
    std::string name;
};

// Arguments are read in two passes: options and FILEs first, then every check, all before OUT is
// opened. A usage error therefore never touches an existing OUT.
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
    // Options count only before "--", and a lone "-" is a FILE. --name applies only to the FILE
    // right after it, so a second --name before a FILE fails.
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
            // With "--name SETUP.EXE build/setup.bin x/y", the first member is named SETUP.EXE and
            // the second is named y.
            inputs.push_back({a, havename ? pendingname : base_name(a)});
            havename = false;
        }
    }
    if (havename) return qarc_fail("--name '" + pendingname + "' is not followed by a FILE");
    if (inputs.empty()) return qarc_fail("create needs at least one FILE to put in the archive");

    struct stat outinfo {};
    // Every source, host included, is checked against OUT by device and inode. An input that is
    // OUT fails here, before OUT could be opened and overwritten.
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
    // The name length is stored in 16 bits, and the range stops at 32767. Each name is compared
    // with all earlier ones, ignoring ASCII case.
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
    // The sources are stat'ed again here, and any failure stops the command before OUT is opened.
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
    QarcOutput output;
    if (!output.open(out, error)) return qarc_fail(error);
    QarcStreamWriter writer(output);
    if (!host.empty() && !copy_host(host, writer, error)) return qarc_fail(error);
    // The prefix is the host's length in OUT; the trailer records it as the place where the
    // archive begins.
    const std::uint64_t prefix = writer.position();

    // The total feeds the progress display only. A file that cannot be stat'ed is left out of it,
    // not reported; the open below reports the failure.
    std::uint64_t total = 0;
    for (const auto& in : inputs) {
        struct stat info {};
        if (stat(in.path.c_str(), &info) == 0) total += static_cast<std::uint64_t>(info.st_size);
    }
    std::vector<std::uint8_t> directory;
    std::uint64_t done = 0;
    {
        QarcProgress progress("compressing " + std::to_string(inputs.size()) + " files");
        for (const auto& in : inputs) {
            QarcInput input;
            if (!input.open(in.path, max_file, error)) return qarc_fail(error);
            struct stat info {};
            if (stat(in.path.c_str(), &info) != 0) return qarc_fail("cannot open '" + in.path + "'");
            const std::uint32_t time = archive_time_of(info);
            // The UTC time is the local archive time plus the platform's timezone bias. pck_notime
            // is kept as it is in both fields.
            const std::uint32_t utctime =
                time == pck_notime ? pck_notime : time + static_cast<std::uint32_t>(platform::timezone_bias());
            const std::uint64_t offset = writer.position();
            QarcBlockFacts block;
            // `part` counts this member's bytes so far, and `done` adds every earlier member, so
            // one progress line spans all the files.
            const PckProgress inner = [&](std::size_t part, std::size_t) {
                progress.update(static_cast<std::size_t>(done + part), static_cast<std::size_t>(total));
            };
            if (!qarc_writeblock(writer, input, best ? PckLevel::best : PckLevel::normal, inner, block, error)) {
                return qarc_fail(error);
            }
            done += block.size;
            // The position is checked after every block, so the 32-bit casts in the record below
            // never receive a value above max_file.
            if (writer.position() > max_file) return qarc_fail("the archive would not stay below 2 GiB");
            // A directory record is the 16-bit name length, the name bytes, and then the fixed
            // fields, which hold the offset where this member's block begins.
            le::append16(directory, static_cast<std::uint16_t>(in.name.size()));
            directory.insert(directory.end(), in.name.begin(), in.name.end());
            std::uint8_t fields[af::record_fields_tecmp4];
            af::write_record_fields(fields, {time, utctime, platform::attribute_archive,
                                             static_cast<std::uint32_t>(block.size),
                                             static_cast<std::uint32_t>(block.payloadsize),
                                             static_cast<std::uint32_t>(offset), block.crc, block.payloadcrc});
            directory.insert(directory.end(), fields, fields + sizeof fields);
        }
    }
    const std::uint64_t directoryoffset = writer.position();
    // This check includes the CRC trailer even when --crc-trailer is not given.
    if (directoryoffset + directory.size() + af::trailer_size + af::crctrailer_size > max_file) {
        return qarc_fail("the archive would not stay below 2 GiB");
    }
    std::uint8_t trailer[af::trailer_size];
    // The trailer stores where the archive starts (after the host) and where the directory starts.
    af::write_trailer(trailer, static_cast<std::uint32_t>(prefix), static_cast<std::uint32_t>(directoryoffset));
    bool written = writer.write(directory.data(), directory.size()) && writer.write(trailer, sizeof trailer);
    if (written && crctrailer) {
        std::uint8_t crcbytes[af::crctrailer_size];
        // The CRC is taken from the writer after the directory and trailer have been written, so
        // those bytes come before it.
        af::write_crc_trailer(crcbytes, writer.crc());
        written = writer.write(crcbytes, sizeof crcbytes);
    }
    // A failure at any write or at the flush reports the writer's error, and the commit is not
    // reached.
    if (!written || !writer.flush()) return qarc_fail(writer.error());
    if (!output.commit(error)) return qarc_fail(error);
    // `done` sums the members' original sizes. The last figure is the size of the whole of OUT.
    std::printf("%s: %zu members, %llu bytes of data, %llu bytes with host and archive\n", out.c_str(),
                inputs.size(), static_cast<unsigned long long>(done),
                static_cast<unsigned long long>(writer.position()));
    return 0;
}

}  // namespace

// 'qarc create': its entry and help, listed in the command table (qarc_commands.cpp).
int qarc_run_create(const std::vector<std::string>& args) { return run_create(args); }

const char qarc_create_help[] =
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
    "as its setup image (see 'qarc mkimage').\n";
