// qarc's outputs reach the disk before they take their name, and a failure
// leaves no fresh file behind: fsync and rename are interposed
// (wrapped_file_calls), so that the order of calls shows and failures can be staged.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "qarc_backgroundwriter.h"
#include "qarc_io.h"
#include "wrapped_file_calls.h"

using wrapped_file_calls::calls;
using wrapped_file_calls::fsync_failure;
using wrapped_file_calls::rename_failure;

namespace {

namespace fs = std::filesystem;
using archive_test::Bytes;

// Fixture giving each test an empty folder of its own, with the interposed call log cleared and
// both failure switches at zero; zero lets the wrapped call go through, and an errno value makes
// it fail with that value.
class QarcOutputDurability : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name both go into the folder name, so parallel runs and
        // separate tests never share a folder.
        dir_ = fs::temp_directory_path() /
               ("qoutput-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears whatever an earlier run with the same id and name left, so names() sees only this
        // test's files.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Resolved to one spelling, so every path built from dir_ compares equal to the folder the
        // written paths name.
        dir_ = fs::canonical(dir_);
        calls.clear();
        fsync_failure = rename_failure = 0;
    }
    void TearDown() override {
        // The switches are zeroed before the folder is removed, so a failure staged by a test that
        // stopped early cannot reach the next test.
        fsync_failure = rename_failure = 0;
        fs::remove_all(dir_);
    }
    // Names only, in directory order; the checks below compare it against a single name, so that
    // order never matters.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir_)) found.push_back(entry.path().filename().string());
        return found;
    }

    fs::path dir_;
};

TEST_F(QarcOutputDurability, TheFreshFileIsSyncedThenRenamedOverTheName) {
    const fs::path out = dir_ / "out.bin";
    const Bytes data = archive_test::text_bytes(5000, 1);
    std::string error;
    ASSERT_TRUE(qarc_writeoutput(out.string(), data, error)) << error;
    // Exactly two interposed calls, the sync and then the rename; a second sync or a retried
    // rename would change this count.
    ASSERT_EQ(calls.size(), 2u);
    const std::string rename = calls[1];
    // The entry reads "rename <fresh> <target>": characters from 7, the length of "rename ", up to
    // the next space give the fresh file's path.
    const std::string fresh = rename.substr(7, rename.find(' ', 7) - 7);
    // The fresh file sits beside the target, so the rename stays within one folder.
    EXPECT_EQ(fs::path(fresh).parent_path(), dir_);
    // rfind with position 0 is a starts-with test: the fresh name is ".out.bin." followed by
    // something.
    EXPECT_EQ(fs::path(fresh).filename().string().rfind(".out.bin.", 0), 0u) << fresh;
    EXPECT_EQ(calls[0], "fsync " + fresh);
    EXPECT_EQ(rename, "rename " + fresh + " " + out.string());
    EXPECT_EQ(archive_test::read_bytes(out), data);
}

TEST_F(QarcOutputDurability, AFailedSyncOrRenameKeepsTheEarlierFileAndLeavesNoFreshFile) {
    struct Case {
        const char* what;
        int* failure;
        int error;
        const char* text;
    };
    // Each case stages one errno on one call and expects that errno's system text in the message.
    for (const Case& c : {Case{"sync", &fsync_failure, EIO, "Input/output error"},
                          Case{"rename", &rename_failure, EXDEV, "Invalid cross-device link"}}) {
        SCOPED_TRACE(c.what);
        const fs::path out = dir_ / "out.bin";
        // An earlier file of seven 'e' bytes, which a failed write must leave as it is.
        archive_test::write_bytes(out, Bytes(7, 'e'));
        calls.clear();
        *c.failure = c.error;
        std::string error;
        EXPECT_FALSE(qarc_writeoutput(out.string(), archive_test::text_bytes(5000, 2), error));
        *c.failure = 0;
        EXPECT_EQ(error, "cannot write '" + out.string() + "': " + c.text);
        EXPECT_EQ(archive_test::read_bytes(out), Bytes(7, 'e'));
        // Only the earlier file is left, so the fresh file was removed after the failure.
        EXPECT_EQ(names(), std::vector<std::string>{"out.bin"});
    }
}

// The stream writer's pieces as the packing commands use them: bytes, a
// hole, a payload whose header is filled in afterwards, bytes given up
// again. The file holds them in order, the running CRC counts exactly them,
// the hole stays a hole, and the file is synced before it takes its name.
TEST_F(QarcOutputDurability, StreamedPiecesLandInOrderWithTheirCrc) {
    // zlib CRC-32 of one buffer, starting from 0; this is the value the writer's running CRC must
    // reach.
    auto crc_of = [](const Bytes& b) { return static_cast<std::uint32_t>(crc32_z(0, b.data(), b.size())); };
    const fs::path out = dir_ / "out.bin";
    std::string error;
    QarcOutput output;
    ASSERT_TRUE(output.open(out.string(), error)) << error;
    QarcStreamWriter writer(output);
    ASSERT_TRUE(writer.seekable());
    Bytes expected;
    const Bytes head = archive_test::text_bytes(3000, 1);
    ASSERT_TRUE(writer.write(head.data(), head.size()));
    expected.insert(expected.end(), head.begin(), head.end());
    // A 1 MiB run of zeros that counts toward position and CRC like written bytes; expected grows
    // by the same zeros.
    ASSERT_TRUE(writer.zeros(1 << 20));
    expected.resize(expected.size() + (1 << 20), 0);

    // Where the header will go, taken before the room is written.
    const std::uint64_t start = writer.position();
    const Bytes room(17, 0);
    const Bytes payload = archive_test::text_bytes(5000, 2);
    const Bytes header = archive_test::text_bytes(17, 3);
    // Uncounted bytes reach the file and move the position but stay out of the running CRC; these
    // 17 zeros only hold the header's place.
    ASSERT_TRUE(writer.write_uncounted(room.data(), room.size()));
    ASSERT_TRUE(writer.write_uncounted(payload.data(), payload.size()));
    // Overwrites the 17 bytes at start, behind the current position.
    ASSERT_TRUE(writer.patch(start, header.data(), header.size()));
    // The CRCs are folded in as they lie in the file, header then payload, each with its length;
    // the final comparison with crc_of(expected) depends on that order.
    writer.count(crc_of(header), header.size());
    writer.count(crc_of(payload), payload.size());
    expected.insert(expected.end(), header.begin(), header.end());
    expected.insert(expected.end(), payload.begin(), payload.end());

    // A point to cut back to: its position and the CRC up to it.
    const std::uint64_t kept = writer.position();
    const std::uint32_t keptcrc = writer.crc();
    const Bytes dropped = archive_test::text_bytes(40000, 4);
    ASSERT_TRUE(writer.write(dropped.data(), dropped.size()));
    // Drops the 40000 bytes after kept and resets the CRC to keptcrc; expected never held them.
    ASSERT_TRUE(writer.cut(kept, keptcrc));
    const Bytes tail = archive_test::text_bytes(100, 5);
    ASSERT_TRUE(writer.write(tail.data(), tail.size()));
    expected.insert(expected.end(), tail.begin(), tail.end());

    // Position and CRC are checked only after the flush.
    ASSERT_TRUE(writer.flush()) << writer.error();
    EXPECT_EQ(writer.position(), expected.size());
    EXPECT_EQ(writer.crc(), crc_of(expected));
    // commit makes the two calls checked below.
    ASSERT_TRUE(output.commit(error)) << error;
    EXPECT_EQ(archive_test::read_bytes(out), expected);
    struct stat info {};
    ASSERT_EQ(::stat(out.c_str(), &info), 0);
    // st_blocks counts 512-byte units, so fewer than 1 MiB allocated means the zero run stayed a
    // hole.
    EXPECT_LT(info.st_blocks * 512, 1 << 20) << "the zeros were written, not left as a hole";
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].rfind("fsync ", 0), 0u);
    EXPECT_EQ(calls[1].rfind("rename ", 0), 0u);
}

// The writer of decoded runs, inline on one allowed core and by a thread of
// its own on more: the runs land in order, and a refused write fails the
// writer with the system's reason, whichever writes.
TEST_F(QarcOutputDurability, BackgroundWriterKeepsOrderAndReportsAFailure) {
    cpu_set_t all;
    // The allowed cores, kept to build the one-core set and to restore afterwards.
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    // The one-core set holds only the first allowed core.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    // 3 MiB, so it splits into several pieces.
    const Bytes data = archive_test::text_bytes(3 << 20, 6);
    struct Case {
        const char* what;
        cpu_set_t cores;
    };
    for (const Case& c : {Case{"one core", one}, Case{"every core", all}}) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sched_setaffinity(0, sizeof c.cores, &c.cores), 0);
        // The writer is expected to use a thread of its own only when more than one core is
        // allowed; on a one-core machine both cases run inline.
        const bool threaded = CPU_COUNT(&c.cores) > 1;
        const fs::path out = dir_ / "out.bin";
        int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        int error = -1;
        {
            QarcBackgroundWriter writer(fd);
            EXPECT_EQ(writer.threaded(), threaded);
            // Pieces of 1, 1048575, 2097147 and 5 bytes: together 3145728, the whole of data.
            const std::size_t cuts[] = {0, 1, 1 << 20, data.size() - 5, data.size()};
            for (std::size_t i = 0; i + 1 < std::size(cuts); ++i) {
                EXPECT_TRUE(writer.write(data.data() + cuts[i], cuts[i + 1] - cuts[i]));
            }
            EXPECT_TRUE(writer.finish(error));
            EXPECT_EQ(error, 0);
            // Once finished, a write is refused.
            EXPECT_FALSE(writer.write(data.data(), 1));  // finished
        }
        ::close(fd);
        EXPECT_EQ(archive_test::read_bytes(out), data);

        fd = ::open(out.c_str(), O_RDONLY);  // every write is refused
        ASSERT_GE(fd, 0);
        {
            QarcBackgroundWriter writer(fd);
            (void)writer.write(data.data(), 1000);
            EXPECT_FALSE(writer.finish(error));
            EXPECT_EQ(error, EBADF);
            EXPECT_FALSE(writer.write(data.data(), 1000));
        }
        ::close(fd);
    }
    // Gives back every core the test started with.
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

}  // namespace
