// qarc's outputs reach the disk before they take their name, and a failure
// leaves no fresh file behind: fsync and rename are interposed here (linked
// with --wrap), so that the order of calls shows and failures can be staged.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "qarc_io.h"

namespace {

std::vector<std::string> calls;  // "fsync PATH" and "rename FROM TO", in order
int fsync_failure = 0;           // errno to fail with; 0: pass through
int rename_failure = 0;

std::string path_of(int fd) {
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : "?";
}

}  // namespace

extern "C" int __real_fsync(int fd);
extern "C" int __wrap_fsync(int fd) {
    calls.push_back("fsync " + path_of(fd));
    if (fsync_failure != 0) {
        errno = fsync_failure;
        return -1;
    }
    return __real_fsync(fd);
}

extern "C" int __real_rename(const char* from, const char* to);
extern "C" int __wrap_rename(const char* from, const char* to) {
    calls.push_back(std::string("rename ") + from + " " + to);
    if (rename_failure != 0) {
        errno = rename_failure;
        return -1;
    }
    return __real_rename(from, to);
}

namespace {

namespace fs = std::filesystem;
using archive_test::Bytes;

class QarcOutputDurability : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("qoutput-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        dir_ = fs::canonical(dir_);
        calls.clear();
        fsync_failure = rename_failure = 0;
    }
    void TearDown() override {
        fsync_failure = rename_failure = 0;
        fs::remove_all(dir_);
    }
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
    ASSERT_EQ(calls.size(), 2u);
    const std::string rename = calls[1];
    const std::string fresh = rename.substr(7, rename.find(' ', 7) - 7);
    EXPECT_EQ(fs::path(fresh).parent_path(), dir_);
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
    for (const Case& c : {Case{"sync", &fsync_failure, EIO, "Input/output error"},
                          Case{"rename", &rename_failure, EXDEV, "Invalid cross-device link"}}) {
        SCOPED_TRACE(c.what);
        const fs::path out = dir_ / "out.bin";
        archive_test::write_bytes(out, Bytes(7, 'e'));
        calls.clear();
        *c.failure = c.error;
        std::string error;
        EXPECT_FALSE(qarc_writeoutput(out.string(), archive_test::text_bytes(5000, 2), error));
        *c.failure = 0;
        EXPECT_EQ(error, "cannot write '" + out.string() + "': " + c.text);
        EXPECT_EQ(archive_test::read_bytes(out), Bytes(7, 'e'));
        EXPECT_EQ(names(), std::vector<std::string>{"out.bin"});
    }
}

}  // namespace
