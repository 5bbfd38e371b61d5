// The rewrite of older forms in the current form, byte for byte, and its
// behaviour under injected file-operation faults.
#include <cstring>
#include <ostream>
#include <string>

#include "archive_fixture.h"

namespace archive_test {
namespace {

constexpr std::uint16_t dos_date_2002 = ((2002 - 1980) << 9) | (4 << 5) | 29;
constexpr std::uint16_t dos_time_2208 = (22 << 11) | (8 << 5) | 3;

// Two "TeCOMP" members, one stored and one lh5, and what the rewrite makes of them.
struct OldArchive {
    Bytes prefix;
    std::vector<Member> members;
    std::vector<Member> expected;
};

OldArchive tecomp_archive() {
    OldArchive a;
    a.prefix = noise_bytes(5000, 11);
    a.members = {stored_member("README.TXT", text_bytes(20000, 12)), lh5_member("MANUAL.HTM", text_bytes(50000, 13))};
    a.members[0].dosdate = dos_date_2002;
    a.members[0].dostime = dos_time_2208;
    a.members[0].attributes = 0x8021;  // negative as i16
    a.members[1].dosdate = (22 << 9) | (13 << 5) | 1;  // month 13: no time known
    a.members[1].dostime = 0x1234;
    a.expected = a.members;
    a.expected[0].time = 0x172F26C0;  // 2002-04-29 22:08:00, seconds dropped
    a.expected[0].utctime = 0x172F26C0 + 18000;
    a.expected[0].attributes = 0xFFFF8021;
    a.expected[1].time = 0xFFFFFFFF;
    a.expected[1].utctime = 0xFFFFFFFF;
    return a;
}

// "TeCMP2": a short lh5 block, a short stored block and a long lh5 block.
OldArchive tecmp2_archive() {
    OldArchive a;
    a.prefix = text_bytes(3000, 21);
    a.members = {lh5_member("one.htm", text_bytes(30000, 22)), stored_member("two.txt", noise_bytes(17000, 23)),
                 lh5_member("three.pdf", text_bytes(12000, 24))};
    a.members[0].shortform = true;
    a.members[1].shortform = true;
    a.members[0].time = ccf_timefromdate(2001, 2, 3, 4, 5, 6);
    a.members[1].time = 0xFFFFFFFF;
    a.members[2].time = ccf_timefromdate(2020, 2, 29, 23, 59, 59);
    a.expected = a.members;
    for (Member& m : a.expected) {
        m.shortform = false;
        m.utctime = m.time == 0xFFFFFFFF ? 0xFFFFFFFF : m.time + 18000;
    }
    a.expected[2].directorypayloadcrc = 0;  // copied unchanged: "TeCMP2" kept no payload CRC
    return a;
}

class ArchiveRewrite : public ArchiveTest {};

TEST_F(ArchiveRewrite, TeCOMPComesOutInTheCurrentForm) {
    const OldArchive a = tecomp_archive();
    const Bytes original = build_archive(Form::tecomp, a.prefix, a.members, false).bytes;
    const std::string path = write_archive("setup.exe", original);
    RecordingArchive archive;
    ASSERT_EQ(ccf_open(archive, path.c_str(), CcfOpenMode::existing), ccf_ok);
    EXPECT_EQ(archive.modified, 1);
    // The prepared temporary file holds the host prefix; the archive is untouched.
    EXPECT_EQ(read_bytes(archive.temppath.path), a.prefix);
    EXPECT_EQ(fs::path(archive.temppath.path).parent_path(), dir_);
    // Named after the archive: ".setup.exe." + six random characters + ".tmp".
    EXPECT_EQ(std::strlen(archive.temppath.file), std::strlen(".setup.exe.XXXXXX.tmp"));
    EXPECT_EQ(std::string(archive.temppath.file).substr(0, 11), ".setup.exe.");
    EXPECT_EQ(read_bytes(path), original);
    // Members extract before the rewrite.
    Bytes out(50000);
    ASSERT_EQ(ccf_extractfiletomemory(archive, "manual.htm", out.data(), 50000), ccf_ok);
    EXPECT_EQ(out, a.members[1].data);
    archive.events.clear();
    ASSERT_EQ(ccf_close(archive), ccf_ok);

    const Built expected = build_archive(Form::tecmp4, a.prefix, a.expected, false);
    EXPECT_EQ(read_bytes(path), expected.bytes);
    EXPECT_EQ(names_in_dir(), std::set<std::string>{"setup.exe"});
    ASSERT_GE(archive.events.size(), 3u);
    EXPECT_EQ(archive.events.front().kind, 's');
    EXPECT_EQ(archive.events.front().status, "Updating Archive...");
    EXPECT_EQ(archive.events.back().kind, 'e');
    // 20000 + 50000-ish payload bytes: progress after every whole 16384-byte piece.
    for (std::size_t i = 1; i + 1 < archive.events.size(); ++i) {
        EXPECT_EQ(archive.events[i].kind, 'p');
        EXPECT_GT(archive.events[i].percent, archive.events[i - 1].percent);
    }

    // The rewritten archive opens in the current form and extracts.
    CCompressFile again;
    ASSERT_EQ(ccf_open(again, path.c_str(), CcfOpenMode::existing), ccf_ok);
    EXPECT_EQ(again.modified, 0);
    for (const Member& m : a.members) {
        Bytes data(m.data.size());
        ASSERT_EQ(ccf_extractfiletomemory(again, m.name.c_str(), data.data(), static_cast<std::uint32_t>(data.size())),
                  0);
        EXPECT_EQ(data, m.data);
    }
}

TEST_F(ArchiveRewrite, TeCMP2ShortBlocksBecomeLongBlocksAndTheCrcTrailerIsKept) {
    const OldArchive a = tecmp2_archive();
    const Bytes original = build_archive(Form::tecmp2, a.prefix, a.members, true).bytes;
    const std::string path = write_archive("setup.exe", original);
    {
        CCompressFile archive;
        ASSERT_EQ(ccf_open(archive, path.c_str(), CcfOpenMode::existing), ccf_ok);
        EXPECT_EQ(archive.hascrctrailer, 1);
        // A short-form lh5 block of c bytes becomes 17 + (c - 9).
        EXPECT_EQ(archive.entries[0]->compressedsize, a.members[0].payload.size() + 9);
    }  // destruction closes, and closing rewrites
    const Built expected = build_archive(Form::tecmp4, a.prefix, a.expected, true);
    EXPECT_EQ(read_bytes(path), expected.bytes);
    EXPECT_EQ(names_in_dir(), std::set<std::string>{"setup.exe"});
}

TEST_F(ArchiveRewrite, EmptyOldArchiveLeavesTheHostPrefix) {
    for (bool crc : {false, true}) {
        SCOPED_TRACE(crc);
        const Bytes prefix = text_bytes(777, 31);
        const std::string path = write_archive("host.exe", build_archive(Form::tecomp, prefix, {}, crc).bytes);
        CCompressFile archive;
        ASSERT_EQ(ccf_open(archive, path.c_str(), CcfOpenMode::existing), ccf_ok);
        EXPECT_EQ(archive.modified, 1);
        // Preparing again is harmless.
        const std::string temp = archive.temppath.path;
        EXPECT_EQ(ccf_prepareformodify(archive), ccf_ok);
        EXPECT_EQ(std::string(archive.temppath.path), temp);
        EXPECT_EQ(read_bytes(temp), prefix);
        ASSERT_EQ(ccf_close(archive), ccf_ok);
        Bytes expected = prefix;
        if (crc) {
            const std::uint32_t value = crc32_of(prefix);
            expected.insert(expected.end(), {'T', 'e', 'C', 'R', 'C', 'L'});
            put32(expected, value);
        }
        EXPECT_EQ(read_bytes(path), expected);
        EXPECT_EQ(names_in_dir(), std::set<std::string>{"host.exe"});
    }
}

// ---- Fault injection ---------------------------------------------------------

enum class Op { open, close, read, write, seek, tell, rename, flushsync, createnew };

struct Fault {
    Op op = Op::open;
    int failat = 0;  // 1-based call number of that operation; 0 = never
    int calls = 0;
    bool fired = false;
    bool hit(Op o) {
        if (o != op || failat == 0) {
            return false;
        }
        if (++calls == failat) {
            fired = true;
            return true;
        }
        return false;
    }
};

Fault fault;

std::FILE* faulty_open(const char* path, const char* mode) {
    return fault.hit(Op::open) ? nullptr : std::fopen(path, mode);
}
int faulty_close(std::FILE* file) {
    const int r = std::fclose(file);
    return fault.hit(Op::close) ? EOF : r;
}
std::size_t faulty_read(void* buffer, std::size_t count, std::FILE* file) {
    return std::fread(buffer, 1, fault.hit(Op::read) ? count / 2 : count, file);  // short read
}
std::size_t faulty_write(const void* buffer, std::size_t count, std::FILE* file) {
    return std::fwrite(buffer, 1, fault.hit(Op::write) ? count / 2 : count, file);  // disk full
}
int faulty_seek(std::FILE* file, long offset, int origin) {
    return fault.hit(Op::seek) ? -1 : std::fseek(file, offset, origin);
}
long faulty_tell(std::FILE* file) { return fault.hit(Op::tell) ? -1 : std::ftell(file); }
int faulty_rename(const char* from, const char* to) {
    return fault.hit(Op::rename) ? -1 : ccf_standardfileops().rename(from, to);
}
int faulty_remove(const char* path) { return std::remove(path); }
bool faulty_flushsync(std::FILE* file) {
    return fault.hit(Op::flushsync) ? false : ccf_standardfileops().flushsync(file);
}
std::FILE* faulty_createnew(const char* path) {
    return fault.hit(Op::createnew) ? nullptr : ccf_standardfileops().createnew(path);
}

const CcfFileOps faulty_ops = {faulty_open, faulty_close, faulty_read,   faulty_write, faulty_seek,
                               faulty_tell, faulty_rename, faulty_remove, faulty_flushsync,
                               faulty_createnew};

struct FaultCase {
    const char* what;
    Op op;
    bool always_fails;  // a fault of this operation can never be harmless
    bool in_rewrite = true;  // false: only opening and preparing call it
};

const FaultCase fault_cases[] = {
    {"open", Op::open, true},   {"close", Op::close, false}, {"short read", Op::read, true},
    {"failed write", Op::write, true}, {"seek", Op::seek, true}, {"tell", Op::tell, true},
    {"rename", Op::rename, true}, {"flush and sync", Op::flushsync, true},
    {"create", Op::createnew, true, false},  // the temporary file; the rewrite makes no file of its own
};

// Every call of every operation fails once, in turn, across open and close:
// the outcome is either the complete rewrite or the untouched original, and
// no temporary or backup file is left behind. Each operation must be reached
// at least once, so that a step dropped from the rewrite is noticed. One
// sweep per older form; faults start either with the opening or with the
// rewrite at closing.
struct FaultSweep {
    const char* name;
    OldArchive (*archive)();
    Form form;
    bool crc;
    bool faults_in_open;
};

const FaultSweep fault_sweeps[] = {
    {"DuringTheRewrite", tecmp2_archive, Form::tecmp2, true, false},
    {"DuringOpenAndPreparation", tecomp_archive, Form::tecomp, false, true},
};

void PrintTo(const FaultSweep& sweep, std::ostream* out) { *out << sweep.name; }

class ArchiveRewriteFaults : public ArchiveTest, public ::testing::WithParamInterface<FaultSweep> {};

TEST_P(ArchiveRewriteFaults, LoseNothing) {
    const FaultSweep& sweep = GetParam();
    const OldArchive a = sweep.archive();
    const Bytes original = build_archive(sweep.form, a.prefix, a.members, sweep.crc).bytes;
    const Bytes expected = build_archive(Form::tecmp4, a.prefix, a.expected, sweep.crc).bytes;
    const fs::path path = dir_ / "setup.exe";
    int injected = 0;
    for (const FaultCase& c : fault_cases) {
        SCOPED_TRACE(c.what);
        if (!sweep.faults_in_open && !c.in_rewrite) {
            continue;
        }
        for (int n = 1;; ++n) {
            SCOPED_TRACE(n);
            write_bytes(path, original);
            fault = Fault{c.op, n};
            std::int16_t opened = 0;
            std::int16_t closed = 0;
            {
                CCompressFile archive;
                archive.reporterrors = 0;
                if (sweep.faults_in_open) {
                    archive.fileops = &faulty_ops;
                }
                opened = ccf_open(archive, path.string().c_str(), CcfOpenMode::existing);
                archive.fileops = &faulty_ops;
                closed = archive.isopen != 0 ? ccf_close(archive) : std::int16_t{ccf_notopened};
            }
            const bool success = opened == ccf_ok && closed == ccf_ok;
            if (success) {
                EXPECT_EQ(read_bytes(path), expected);
            } else {
                EXPECT_EQ(read_bytes(path), original);
                if (opened == ccf_ok) {
                    EXPECT_EQ(closed, ccf_closefailed);
                }
            }
            EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
            if (!fault.fired) {
                EXPECT_TRUE(success);
                EXPECT_GT(n, 1) << "no call of this operation was reached";
                break;
            }
            ++injected;
            if (c.always_fails) {
                EXPECT_FALSE(success);
            }
        }
    }
    fault = Fault{};
    EXPECT_GT(injected, 40);
}

INSTANTIATE_TEST_SUITE_P(ArchiveRewrite, ArchiveRewriteFaults, ::testing::ValuesIn(fault_sweeps),
                         [](const ::testing::TestParamInfo<FaultSweep>& info) { return std::string(info.param.name); });

TEST_F(ArchiveRewrite, FailedRenamesRestoreTheArchive) {
    const OldArchive a = tecomp_archive();
    const Bytes original = build_archive(Form::tecomp, a.prefix, a.members, false).bytes;
    const std::string path = write_archive("setup.exe", original);
    for (int n : {1}) {  // the one rename that replaces the archive
        SCOPED_TRACE(n);
        write_bytes(path, original);
        CCompressFile archive;
        ASSERT_EQ(ccf_open(archive, path.c_str(), CcfOpenMode::existing), ccf_ok);
        archive.fileops = &faulty_ops;
        fault = Fault{Op::rename, n};
        EXPECT_EQ(ccf_close(archive), ccf_closefailed);
        EXPECT_TRUE(fault.fired);
        EXPECT_EQ(read_bytes(path), original);
        EXPECT_EQ(names_in_dir(), std::set<std::string>{"setup.exe"});
        const std::string log = error_log();
        EXPECT_NE(log.find("Close failed at line 261."), std::string::npos) << log;
    }
    fault = Fault{};
}

// Every file operation of a rewrite, watched: before and after each one the
// archive's name holds a whole archive, the old or the new, so a run killed
// at any step leaves one. The new file takes the name in a single rename.
struct Watch {
    std::string path;
    Bytes original;
    Bytes expected;
    int renames = 0;
    int steps = 0;
    int bad = 0;
    void look() {
        ++steps;
        const Bytes now = fs::exists(path) ? read_bytes(path) : Bytes{};
        if (now != original && now != expected) {
            ++bad;
        }
    }
};
Watch watch;

std::FILE* watched_open(const char* path, const char* mode) {
    watch.look();
    return ccf_standardfileops().open(path, mode);
}
int watched_close(std::FILE* file) {
    const int r = ccf_standardfileops().close(file);
    watch.look();
    return r;
}
int watched_rename(const char* from, const char* to) {
    watch.look();
    ++watch.renames;
    const int r = ccf_standardfileops().rename(from, to);
    watch.look();
    return r;
}
int watched_remove(const char* path) {
    watch.look();
    const int r = ccf_standardfileops().remove(path);
    watch.look();
    return r;
}
std::FILE* watched_createnew(const char* path) {
    watch.look();
    return ccf_standardfileops().createnew(path);
}

TEST_F(ArchiveRewrite, AtEveryStepTheNameHoldsAWholeArchive) {
    const OldArchive a = tecmp2_archive();
    const Bytes original = build_archive(Form::tecmp2, a.prefix, a.members, true).bytes;
    const std::string path = write_archive("setup.exe", original);
    CcfFileOps ops = ccf_standardfileops();
    ops.open = watched_open;
    ops.close = watched_close;
    ops.rename = watched_rename;
    ops.remove = watched_remove;
    ops.createnew = watched_createnew;
    watch = Watch{path, original, build_archive(Form::tecmp4, a.prefix, a.expected, true).bytes};
    {
        CCompressFile archive;
        archive.fileops = &ops;
        ASSERT_EQ(ccf_open(archive, path.c_str(), CcfOpenMode::existing), ccf_ok);
        ASSERT_EQ(ccf_close(archive), ccf_ok);
    }
    EXPECT_EQ(watch.renames, 1);
    EXPECT_GT(watch.steps, 10);
    EXPECT_EQ(watch.bad, 0);
    EXPECT_EQ(read_bytes(path), watch.expected);
    EXPECT_EQ(names_in_dir(), std::set<std::string>{"setup.exe"});
}

// A trailer whose prefix length stops short of the first block (0, or a
// page of a program much longer): the rewrite keeps every byte in front of
// the first block, and the new trailer says how many.
TEST_F(ArchiveRewrite, APrefixLengthShortOfTheFirstBlockKeepsTheWholeHost) {
    const Bytes host = noise_bytes(20000, 51);
    struct Case {
        const char* what;
        Form form;
        bool members;
        bool crc;
        std::uint32_t prefixfield;
    };
    for (const Case& c : {Case{"TeCOMP, prefix 0", Form::tecomp, true, false, 0},
                          Case{"TeCOMP, prefix 4096", Form::tecomp, true, false, 4096},
                          Case{"TeCMP2 with a CRC trailer, prefix 1", Form::tecmp2, true, true, 1},
                          Case{"TeCOMP without members, prefix 0", Form::tecomp, false, false, 0}}) {
        SCOPED_TRACE(c.what);
        const OldArchive a = c.form == Form::tecomp ? tecomp_archive() : tecmp2_archive();
        const std::vector<Member> members = c.members ? a.members : std::vector<Member>{};
        const std::vector<Member> expectedmembers = c.members ? a.expected : std::vector<Member>{};
        Bytes original = build_archive(c.form, host, members, c.crc).bytes;
        set_trailer_prefixlength(original, c.crc, c.prefixfield);
        const std::string path = write_archive("setup.exe", original);
        {
            CCompressFile archive;
            ASSERT_EQ(ccf_open(archive, path.c_str(), CcfOpenMode::existing), ccf_ok);
            ASSERT_EQ(ccf_close(archive), ccf_ok);
        }
        EXPECT_EQ(read_bytes(path), build_archive(Form::tecmp4, host, expectedmembers, c.crc, false).bytes);
        EXPECT_EQ(names_in_dir(), std::set<std::string>{"setup.exe"});
    }
}

// A file that fails its whole-file CRC is not sealed again with a fresh one.
TEST_F(ArchiveRewrite, AFileThatFailsItsCrcTrailerIsNotRewritten) {
    const OldArchive a = tecmp2_archive();
    Bytes original = build_archive(Form::tecmp2, a.prefix, a.members, true).bytes;
    original[100] ^= 0x20;  // a host byte: every member still decodes
    const std::string path = write_archive("setup.exe", original);
    CCompressFile archive;
    ASSERT_EQ(ccf_open(archive, path.c_str(), CcfOpenMode::existing), ccf_ok);
    EXPECT_EQ(ccf_close(archive), ccf_closefailed);
    EXPECT_EQ(read_bytes(path), original);
    EXPECT_EQ(names_in_dir(), std::set<std::string>{"setup.exe"});
    EXPECT_NE(error_log().find("does not match: the file is damaged"), std::string::npos) << error_log();
}

TEST_F(ArchiveRewrite, OpenAndPreparationFailuresAreReported) {
    const OldArchive a = tecomp_archive();
    const Bytes original = build_archive(Form::tecomp, a.prefix, a.members, false).bytes;
    const std::string path = write_archive("setup.exe", original);
    {
        // Readable, but the stream does not open: 8, and the object stays closed.
        CCompressFile archive;
        archive.fileops = &faulty_ops;
        fault = Fault{Op::open, 1};
        EXPECT_EQ(ccf_open(archive, path.c_str(), CcfOpenMode::existing), ccf_unabletoread);
        EXPECT_EQ(archive.isopen, 0);
        EXPECT_NE(error_log().find("Unable to read at line 217."), std::string::npos);
    }
    {
        // The temporary file cannot be created: 6 from both operations, each reporting it.
        CCompressFile archive;
        archive.fileops = &faulty_ops;
        fault = Fault{Op::createnew, 1};  // the temporary file
        EXPECT_EQ(ccf_open(archive, path.c_str(), CcfOpenMode::existing), ccf_errortempfile);
        EXPECT_TRUE(fault.fired);
        EXPECT_EQ(archive.isopen, 1);
        EXPECT_EQ(archive.modified, 0);
        const std::string log = error_log();
        EXPECT_NE(log.find("Error creating temporary file at line 68."), std::string::npos) << log;
        EXPECT_NE(log.find("Error creating temporary file at line 217."), std::string::npos) << log;
        EXPECT_EQ(ccf_close(archive), ccf_ok);  // nothing prepared, nothing rewritten
    }
    fault = Fault{};
    EXPECT_EQ(read_bytes(path), original);
    EXPECT_EQ(names_in_dir(), std::set<std::string>{"setup.exe"});
}

}  // namespace
}  // namespace archive_test
