/*
 * Tests the POSIX side of the platform layer against the real file system. Each test works in a
 * temporary directory named by process id and test name, which is created fresh and removed
 * afterwards. The tests cover existence checks, directory creation, the program's own path, file
 * times and attributes, and shell_open. shell_open starts the program named by the QUILLON_OPENER
 * environment variable, so those tests set that variable to a script they write and clear it
 * afterwards.
 */
#include "platform.h"
#include "platform_file_times.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

class PlatformPosix : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qplat-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removes anything left under the same name, so every test starts with an empty directory.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

}  // namespace

TEST_F(PlatformPosix, NamesOnDisk) {
    std::ofstream(dir_ / "plain.txt") << "x";
    std::ofstream(dir_ / ".hidden") << "x";
    fs::create_directory(dir_ / "sub");
    EXPECT_TRUE(platform::name_exists((dir_ / "plain.txt").c_str()));
    EXPECT_TRUE(platform::name_exists((dir_ / "sub").c_str()));
    EXPECT_FALSE(platform::name_exists((dir_ / "none").c_str()));
    EXPECT_TRUE(platform::ordinary_file_exists((dir_ / "plain.txt").c_str()));
    EXPECT_FALSE(platform::ordinary_file_exists((dir_ / "sub").c_str()));
    // A name starting with a dot does not count as an ordinary file, even when it is a regular
    // file.
    EXPECT_FALSE(platform::ordinary_file_exists((dir_ / ".hidden").c_str()));
    EXPECT_FALSE(platform::ordinary_file_exists((dir_ / "none").c_str()));
    EXPECT_TRUE(platform::make_directory((dir_ / "made").c_str()));
    // Making a directory that already exists still succeeds, but a name taken by a file fails.
    EXPECT_TRUE(platform::make_directory((dir_ / "made").c_str()));  // already there
    EXPECT_FALSE(platform::make_directory((dir_ / "plain.txt").c_str()));
}

TEST_F(PlatformPosix, ExecutablePathIsThisProgram) {
    const std::string own = platform::executable_path();
    ASSERT_FALSE(own.empty());
    EXPECT_TRUE(fs::equivalent(own, "/proc/self/exe"));
}

TEST_F(PlatformPosix, FileTimeIsTheLocalWallClock) {
    const fs::path file = dir_ / "timed";
    std::ofstream(file) << "x";
    ASSERT_TRUE(platform::set_file_time(file.c_str(), {2002, 4, 29, 22, 8, 0}));
    // The time is read back through localtime_r, so each field matching shows the given time was
    // taken as local wall-clock time and not UTC. The access time is expected to be set to the
    // same instant.
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    std::tm local{};
    ::localtime_r(&st.st_mtime, &local);
    EXPECT_EQ(local.tm_year + 1900, 2002);
    EXPECT_EQ(local.tm_mon + 1, 4);
    EXPECT_EQ(local.tm_mday, 29);
    EXPECT_EQ(local.tm_hour, 22);
    EXPECT_EQ(local.tm_min, 8);
    EXPECT_EQ(local.tm_sec, 0);
    EXPECT_EQ(st.st_atime, st.st_mtime);
    EXPECT_FALSE(platform::set_file_time((dir_ / "none").c_str(), {2002, 4, 29, 22, 8, 0}));
}

TEST_F(PlatformPosix, ReadOnlyAttributeMapsToWriteBits) {
    const fs::path file = dir_ / "ro";
    std::ofstream(file) << "x";
    ASSERT_TRUE(platform::set_file_attributes(file.c_str(), platform::attribute_readonly |
                                                                platform::attribute_archive));
    // The read-only attribute must clear both the owner's and others' write bits; attribute_normal
    // must give the owner write access back.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::others_write, fs::perms::none);
    ASSERT_TRUE(platform::set_file_attributes(file.c_str(), platform::attribute_normal));
    EXPECT_NE(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_FALSE(platform::set_file_attributes((dir_ / "none").c_str(), platform::attribute_archive));
}

TEST_F(PlatformPosix, ShellOpenPassesThePathAsOneArgument) {
    // A stand-in viewer that records its arguments.
    const fs::path viewer = dir_ / "viewer.sh";
    const fs::path record = dir_ / "args.txt";
    {
        std::ofstream v(viewer);
        // The script prints each argument on its own line in brackets. A single bracketed line
        // equal to the whole name shows that the space, the semicolon and the $(...) reached the
        // viewer as one unexpanded argument.
        v << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" << record.string() << "'\n";
    }
    fs::permissions(viewer, fs::perms::owner_all);
    ::setenv("QUILLON_OPENER", viewer.c_str(), 1);
    const std::string odd_name = (dir_ / "Quillon Advanced Manual; $(echo no).pdf").string();
    EXPECT_TRUE(platform::shell_open(odd_name.c_str()));
    ::unsetenv("QUILLON_OPENER");
    std::string text;
    // Polls up to 100 times at 20 ms, about two seconds, until the record file has content.
    for (int i = 0; i < 100 && text.empty(); ++i) {  // the viewer runs detached
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(record);
        std::ostringstream s;
        s << in.rdbuf();
        text = s.str();
    }
    EXPECT_EQ(text, "[" + odd_name + "]\n");
}

// The opener's fate decides the answer: one that cannot start or fails at
// once is reported, one that keeps running is taken to be showing the file.
TEST_F(PlatformPosix, ShellOpenTellsAViewerThatIsMissingOrFails) {
    struct Case {
        const char* what;
        const char* script;  // the opener's body; nullptr: no such program
        bool opened;
    } cases[] = {
        {"missing", nullptr, false},
        {"exits 3", "exit 3", false},
        {"killed", "kill -9 $$", false},
        {"exits 0", "exit 0", true},
        {"keeps running", "sleep 3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path opener = dir_ / "opener.sh";
        // Removed on every pass, so in the "missing" case no opener file exists.
        fs::remove(opener);
        if (c.script != nullptr) {
            std::ofstream(opener) << "#!/bin/sh\n" << c.script << "\n";
            fs::permissions(opener, fs::perms::owner_all);
        }
        ::setenv("QUILLON_OPENER", opener.c_str(), 1);
        EXPECT_EQ(platform::shell_open((dir_ / "manual.pdf").c_str()), c.opened);
        ::unsetenv("QUILLON_OPENER");
    }
}
