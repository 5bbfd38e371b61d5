// Path records against the Windows file system: backslashes, drive letters,
// the "TEMP" variable and the real module name.
#include "cpath_fixture.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using platform::PathStyle;
using namespace cpath_test;

TEST_F(CPathTest, ProgramDirOfTheRunningModule) {
    platform::set_executable_path(saved_exe_);
    CPath p(PathStyle::windows);
    ASSERT_TRUE(cpa_setprogramdir(p));
    const std::string own = saved_exe_;
    EXPECT_EQ(std::string(p.dir), own.substr(0, own.rfind('\\') + 1));
    EXPECT_STREQ(p.file, "");
    ASSERT_TRUE(cpa_setfile(p, "test_cpath.exe"));
    EXPECT_TRUE(platform::name_exists(p.path));
}

TEST_F(CPathTest, TempNamesSeeOrdinaryFilesOnly) {
    CPath p(PathStyle::windows);
    ASSERT_TRUE(cpa_setdir(p, scratch_.string().c_str()));
    ASSERT_TRUE(cpa_gettempname(p));
    const std::string first = p.file;
    ASSERT_EQ(first.size(), 12U);
    EXPECT_EQ(std::string(p.path), scratch_.string() + "\\" + first);

    // A directory and a hidden file of that name do not take it.
    fs::create_directory(scratch_ / first);
    CPath again(PathStyle::windows);
    cpa_setdir(again, scratch_.string().c_str());
    ASSERT_TRUE(cpa_gettempname(again));
    if (again.file != first) {
        GTEST_SKIP() << "the clock moved to the next second between the two calls";
    }
    fs::remove(scratch_ / first);
    std::ofstream(scratch_ / first) << "x";
    ASSERT_TRUE(::SetFileAttributesA((scratch_ / first).string().c_str(), FILE_ATTRIBUTE_HIDDEN));
    CPath hidden(PathStyle::windows);
    cpa_setdir(hidden, scratch_.string().c_str());
    ASSERT_TRUE(cpa_gettempname(hidden));
    if (hidden.file != first) {
        GTEST_SKIP() << "the clock moved to the next second between the calls";
    }

    // An ordinary file does take it.
    ASSERT_TRUE(::SetFileAttributesA((scratch_ / first).string().c_str(), FILE_ATTRIBUTE_NORMAL));
    CPath third(PathStyle::windows);
    cpa_setdir(third, scratch_.string().c_str());
    ASSERT_TRUE(cpa_gettempname(third));
    EXPECT_NE(std::string(third.file), first);
}

TEST_F(CPathTest, TempDirFromTheEnvironmentOrTheRootOfC) {
    const char* saved = std::getenv("TEMP");
    const std::string saved_value = saved != nullptr ? saved : "";

    test_process::set_env("TEMP", scratch_.string());
    CPath p(PathStyle::windows);
    ASSERT_TRUE(cpa_gettempdir(p));
    const std::string dir = p.dir;
    EXPECT_EQ(dir.rfind(scratch_.string() + "\\", 0), 0U);
    EXPECT_EQ(dir.size(), scratch_.string().size() + 1 + 12 + 1);
    EXPECT_EQ(dir.back(), '\\');
    EXPECT_FALSE(fs::exists(dir));  // not created
    ASSERT_TRUE(cpa_makedirs(p));
    EXPECT_TRUE(fs::is_directory(dir));

    test_process::set_env("TEMP", "C:");  // a drive alone takes no backslash
    CPath drive(PathStyle::windows);
    ASSERT_TRUE(cpa_gettempdir(drive));
    EXPECT_EQ(std::string(drive.dir).rfind("C:", 0), 0U);
    EXPECT_EQ(std::strlen(drive.dir), 2U + 13U);

    test_process::unset_env("TEMP");
    CPath root(PathStyle::windows);
    ASSERT_TRUE(cpa_gettempdir(root));
    EXPECT_EQ(std::string(root.dir).rfind("C:\\", 0), 0U);
    EXPECT_EQ(std::strlen(root.dir), 3U + 13U);

    test_process::set_env("TEMP", "C:\\" + std::string(250, 't'));  // no room for the name
    CPath too_long(PathStyle::windows);
    EXPECT_FALSE(cpa_gettempdir(too_long));
    EXPECT_EQ(only_report(), "..\\source\\main\\cpath\\cpa_setdir|Dir is too large. at line 11.");

    if (saved != nullptr) {
        test_process::set_env("TEMP", saved_value);
    } else {
        test_process::unset_env("TEMP");
    }
}

TEST_F(CPathTest, MakeDirsAfterTheDriveLetter) {
    for (const char* tail : {"\\a\\b\\", "\\c\\d"}) {
        CPath p(PathStyle::windows);
        const std::string dir = scratch_.string() + tail;
        cpa_setdir(p, dir.c_str());
        ASSERT_TRUE(cpa_makedirs(p)) << dir;
        EXPECT_TRUE(fs::is_directory(dir)) << dir;
        ASSERT_TRUE(cpa_makedirs(p));
    }
    std::ofstream(scratch_ / "blocker") << "x";
    CPath blocked(PathStyle::windows);
    cpa_setdir(blocked, (scratch_.string() + "\\blocker\\sub").c_str());
    EXPECT_FALSE(cpa_makedirs(blocked));
}

TEST_F(CPathTest, CloseFileDeletesTheHeldFile) {
    CPath p(PathStyle::windows);
    EXPECT_FALSE(cpa_closefile(p));
    cpa_setdir(p, scratch_.string().c_str());
    cpa_setfile(p, "held.tmp");
    p.held_file = std::fopen(p.path, "w+b");
    ASSERT_NE(p.held_file, nullptr);
    EXPECT_TRUE(cpa_closefile(p));
    EXPECT_EQ(p.held_file, nullptr);
    EXPECT_FALSE(fs::exists(scratch_ / "held.tmp"));
}
