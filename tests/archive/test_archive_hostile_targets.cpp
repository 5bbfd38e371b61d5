// Extraction onto what already stands at the target name: links, devices,
// folders, the archive itself, earlier files, and failures part way.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "archive_fixture.h"

namespace archive_test {
namespace {

class HostileTargets : public ArchiveTest {
protected:
    // Builds an archive with a good stored member and an lh5 member that fails only while
    // decoding. It also writes a file outside the work directory whose bytes and 0600 mode would
    // show any write or permission change made through a link.
    void SetUp() override {
        ArchiveTest::SetUp();
        members_ = {stored_member("good.txt", text_bytes(3000, 1)), lh5_member("bad.htm", text_bytes(30000, 2))};
        Built built = build_archive(Form::tecmp4, {}, members_, false);
        // A wrong bit in the lh5 payload, its payload CRC made to match: it fails only while decoding.
        const std::size_t at = built.offsets[1] + 17;
        built.bytes[at + members_[1].payload.size() / 2] ^= 0x40;
        const Bytes payload(built.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                            built.bytes.begin() + static_cast<std::ptrdiff_t>(at + members_[1].payload.size()));
        const std::uint32_t crc = crc32_of(payload);
        for (int k = 0; k < 4; ++k) {
            // Bytes 9 to 12 of the block header hold the payload CRC, written low byte first.
            built.bytes[built.offsets[1] + 9 + k] = static_cast<std::uint8_t>(crc >> (8 * k));
        }
        archivebytes_ = built.bytes;
        archivepath_ = write_archive("a.exe", archivebytes_);
        outside_ = root_ / "outside.txt";
        write_bytes(outside_, Bytes(5, 'o'));
        fs::permissions(outside_, fs::perms(0600));
    }

    std::vector<Member> members_;
    Bytes archivebytes_;
    std::string archivepath_;
    fs::path outside_;
};

// Everything in the work directory but the archive, by name and kind.
std::string describe(const fs::path& dir) {
    // Each entry gets a kind mark: "@" for a link, "/" for a folder, "|" for a FIFO, none for a
    // regular file, then a space. symlink_status reports a link as itself rather than as its
    // target. Every case leaves at most one entry, so the order of the directory listing does not
    // matter.
    std::string text;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name == "a.exe") {
            continue;
        }
        const auto status = fs::symlink_status(entry.path());
        text += name + (fs::is_symlink(status) ? "@" : fs::is_directory(status) ? "/" : fs::is_fifo(status) ? "|" : "") + " ";
    }
    return text;
}

TEST_F(HostileTargets, WhatStandsAtTheNameIsReplacedOrRefusedNeverWrittenThrough) {
    struct Case {
        const char* what;
        const char* member;
        std::function<void(const fs::path&)> plant;  // makes what stands at the target
        std::int16_t result;
        const char* after;  // the work directory afterwards, but the archive
    };
    const Bytes earlier(7, 'e');
    // Soft, dangling and hard links are replaced by a regular file holding the member's data. A
    // FIFO, a folder or the archive's own path is refused with ccf_errorcreating and left
    // standing. A failed decode leaves an earlier file as it was.
    const std::vector<Case> cases = {
        {"nothing", "good.txt", [](const fs::path&) {}, ccf_ok, "good.txt "},
        {"earlier file, good member", "good.txt", [&](const fs::path& t) { write_bytes(t, earlier); }, ccf_ok,
         "good.txt "},
        {"earlier file, corrupt member", "bad.htm", [&](const fs::path& t) { write_bytes(t, earlier); },
         ccf_errordecompressing, "good.txt "},
        {"link to a file outside", "good.txt", [&](const fs::path& t) { fs::create_symlink(outside_, t); }, ccf_ok,
         "good.txt "},
        {"dangling link", "good.txt", [&](const fs::path& t) { fs::create_symlink(root_ / "nothere", t); }, ccf_ok,
         "good.txt "},
        {"hard link to a file outside", "good.txt", [&](const fs::path& t) { fs::create_hard_link(outside_, t); },
         ccf_ok, "good.txt "},
        {"FIFO", "good.txt", [](const fs::path& t) { ASSERT_EQ(::mkfifo(t.c_str(), 0600), 0); }, ccf_errorcreating,
         "good.txt| "},
        {"folder", "good.txt", [](const fs::path& t) { fs::create_directory(t); }, ccf_errorcreating, "good.txt/ "},
        {"the archive itself", "good.txt", [](const fs::path&) {}, ccf_errorcreating, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from an empty work directory and a freshly written archive, so nothing
        // planted by one case reaches the next.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        write_bytes(archivepath_, archivebytes_);
        // The earlier file names the member that is extracted.
        const fs::path target = std::string(c.what) == "the archive itself" ? fs::path(archivepath_)
                                                                             : dir_ / "good.txt";
        c.plant(target);
        CCompressFile archive;
        archive.reporterrors = 0;
        ASSERT_EQ(ccf_open(archive, archivepath_.c_str(), CcfOpenMode::existing), ccf_ok);
        EXPECT_EQ(ccf_extractfile(archive, c.member, target.c_str()), c.result);
        EXPECT_EQ(describe(dir_), c.after);
        // The archive must come through unchanged in every case, including the one aimed at it.
        EXPECT_EQ(read_bytes(archivepath_), archivebytes_);
        // The outside file keeps its bytes and its mode, so no write or permission change passed
        // through a link.
        EXPECT_EQ(read_bytes(outside_), Bytes(5, 'o'));
        EXPECT_EQ(fs::status(outside_).permissions(), fs::perms(0600));
        if (c.result == ccf_ok) {
            // Success means the target is now a regular file, not a link still pointing elsewhere.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
            EXPECT_EQ(read_bytes(target), members_[0].data);
        } else if (std::string(c.what).find("earlier file") == 0) {
            EXPECT_EQ(read_bytes(target), earlier);
        }
    }
}

TEST_F(HostileTargets, ANewFileGetsTheModeAnyNewFileGets) {
    for (const ::mode_t mask : {022, 077, 002}) {
        SCOPED_TRACE(mask);
        // The mask applies to the file the extraction creates. The expected mode is 0666 with the
        // mask's bits cleared: 022 gives 0644, 077 gives 0600 and 002 gives 0664. The mask is
        // restored before the checks.
        const ::mode_t saved = ::umask(mask);
        const fs::path target = dir_ / ("mode" + std::to_string(mask));
        CCompressFile archive;
        ASSERT_EQ(ccf_open(archive, archivepath_.c_str(), CcfOpenMode::existing), ccf_ok);
        EXPECT_EQ(ccf_extractfile(archive, "good.txt", target.c_str()), ccf_ok);
        ::umask(saved);
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
    }
}

// ---- Faults of the file system during extraction ----------------------------

enum class Op { none, createnew, write, close, flushsync, rename };
// Which operation the wrappers below make fail. With none, every call passes through to the
// standard operations.
Op failing = Op::none;
// Counts the failures injected, so each case can show its fault was actually reached.
int failures = 0;

// A failing createnew returns no stream and creates nothing.
std::FILE* faulty_createnew(const char* path) {
    return failing == Op::createnew ? (++failures, nullptr) : ccf_standardfileops().createnew(path);
}
// The stream is always really closed and only the result is replaced by EOF, so no stream is left
// open.
int faulty_close(std::FILE* file) {
    const int r = std::fclose(file);
    return failing == Op::close ? (++failures, EOF) : r;
}
bool faulty_flushsync(std::FILE* file) {
    return failing == Op::flushsync ? (++failures, false) : ccf_standardfileops().flushsync(file);
}
// A failed rename leaves both names as they were.
int faulty_rename(const char* from, const char* to) {
    return failing == Op::rename ? (++failures, -1) : std::rename(from, to);
}

TEST_F(HostileTargets, AFailurePartWayLeavesTheEarlierFileAndNoTemporaryFile) {
    // The standard operations, with four entries swapped for the faulty wrappers.
    CcfFileOps ops = ccf_standardfileops();
    ops.createnew = faulty_createnew;
    ops.close = faulty_close;
    ops.flushsync = faulty_flushsync;
    ops.rename = faulty_rename;
    struct Case {
        const char* what;
        Op op;
        std::int16_t result;
    };
    // Failures to create or rename the file report ccf_errorcreating. Failures to close or flush
    // it report ccf_errordecompressing.
    for (const Case c : {Case{"no fresh file", Op::createnew, ccf_errorcreating},
                         Case{"closing fails", Op::close, ccf_errordecompressing},
                         Case{"data does not reach the disk", Op::flushsync, ccf_errordecompressing},
                         Case{"rename fails", Op::rename, ccf_errorcreating}}) {
        SCOPED_TRACE(c.what);
        const fs::path target = dir_ / "good.txt";
        write_bytes(target, Bytes(7, 'e'));
        CCompressFile archive;
        archive.reporterrors = 0;
        ASSERT_EQ(ccf_open(archive, archivepath_.c_str(), CcfOpenMode::existing), ccf_ok);
        // Installed after the open, so only the extraction meets the faults.
        archive.fileops = &ops;
        failing = c.op;
        failures = 0;
        EXPECT_EQ(ccf_extractfile(archive, "good.txt", target.c_str()), c.result);
        failing = Op::none;
        EXPECT_GT(failures, 0);
        // The earlier 7-byte file is intact, and the name check shows no temporary file left
        // beside it.
        EXPECT_EQ(read_bytes(target), Bytes(7, 'e'));
        EXPECT_EQ(names_in_dir(), (std::set<std::string>{"a.exe", "good.txt"}));
    }
}

TEST_F(HostileTargets, ALongTargetNameStillHasRoomForItsFreshFile) {
    // 255 characters is the longest name common Linux file systems allow. Any fresh file the
    // extraction makes beside the target must still be creatable at that length.
    for (const std::size_t length : {200u, 249u, 255u}) {
        SCOPED_TRACE(length);
        const fs::path target = dir_ / std::string(length, 'n');
        CCompressFile archive;
        ASSERT_EQ(ccf_open(archive, archivepath_.c_str(), CcfOpenMode::existing), ccf_ok);
        EXPECT_EQ(ccf_extractfile(archive, "good.txt", target.c_str()), ccf_ok);
        EXPECT_EQ(read_bytes(target), members_[0].data);
        fs::remove(target);
        // Once the target is removed only the archive remains, so no temporary file outlived the
        // extraction.
        EXPECT_EQ(names_in_dir(), std::set<std::string>{"a.exe"});
    }
}

TEST_F(HostileTargets, ByPositionIntoAStreamReachesMembersThatShareAName) {
    // Lookup by name ignores letter case, so these three names collide and only a position reaches
    // each member.
    std::vector<Member> members = {stored_member("same.txt", text_bytes(100, 1)),
                                   stored_member("SAME.TXT", text_bytes(200, 2)),
                                   stored_member("same.txt", text_bytes(300, 3))};
    Built built = build_archive(Form::tecmp4, {}, members, false);
    // Flips one bit of the third member's stored payload, 10 bytes past its 17-byte header, and
    // leaves its CRCs as they were.
    built.bytes[built.offsets[2] + 17 + 10] ^= 1;  // the third one is damaged
    const std::string path = write_archive("dup.exe", built.bytes);
    CCompressFile archive;
    archive.reporterrors = 0;
    ASSERT_EQ(ccf_open(archive, path.c_str(), CcfOpenMode::existing), ccf_ok);
    for (std::int32_t position = 1; position <= 4; ++position) {
        SCOPED_TRACE(position);
        const fs::path out = dir_ / "out.bin";
        std::FILE* stream = std::fopen(out.c_str(), "wb");
        ASSERT_NE(stream, nullptr);
        const std::int16_t result = ccf_extractfiletostream(archive, position, stream);
        std::fclose(stream);
        if (position <= 2) {
            EXPECT_EQ(result, ccf_ok);
            EXPECT_EQ(read_bytes(out), members[static_cast<std::size_t>(position - 1)].data);
        } else {
            // Position 3 finds the damaged member and fails its check. Position 4 is one past the
            // last member.
            EXPECT_EQ(result, position == 3 ? ccf_errordecompressing : ccf_itemnotfound);
        }
    }
    ccf_close(archive);
    // After close the call reports ccf_notopened, even with a null stream.
    EXPECT_EQ(ccf_extractfiletostream(archive, 1, nullptr), ccf_notopened);
}

// A block whose header claims another original size than the directory is
// refused before any output, whichever of the two was changed.
TEST_F(HostileTargets, ABlockThatDisagreesWithTheDirectoryOnItsSizeIsRefused) {
    const std::vector<Member> members = {lh5_member("m.htm", text_bytes(20000, 5))};
    for (const bool inblock : {true, false}) {
        SCOPED_TRACE(inblock);
        Built built = build_archive(Form::tecmp4, {}, members, false);
        // In the block, the original size sits 5 bytes into the header. In the directory it sits
        // 12 bytes past the name, after the 2-byte name length and the five characters of "m.htm".
        // Byte 3 of either is the high byte of the little-endian value.
        const std::size_t at = inblock ? built.offsets[0] + 5 : built.directoryoffset + 2 + 5 + 12;
        built.bytes[at + 3] = 0xFF;  // a size of gigabytes
        const std::string path = write_archive("big.exe", built.bytes);
        CCompressFile archive;
        archive.reporterrors = 0;
        ASSERT_EQ(ccf_open(archive, path.c_str(), CcfOpenMode::existing), ccf_ok);
        const fs::path out = dir_ / "out.bin";
        std::FILE* stream = std::fopen(out.c_str(), "wb");
        EXPECT_EQ(ccf_extractfiletostream(archive, 1, stream), ccf_errordecompressing);
        std::fclose(stream);
        // The stream stays empty, so the mismatch was caught before any output.
        EXPECT_EQ(fs::file_size(out), 0u);
        // The file extraction fails the same way and leaves the empty file the stream step made.
        EXPECT_EQ(ccf_extractfile(archive, "m.htm", out.c_str()), ccf_errordecompressing);
        EXPECT_EQ(fs::file_size(out), 0u);
    }
}

}  // namespace
}  // namespace archive_test
