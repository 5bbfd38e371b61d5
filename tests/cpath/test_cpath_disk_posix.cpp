#include "cpath_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using platform::PathStyle;
using namespace cpath_test;

TEST_F(CPathTest, TempNamesAreFreshAndRepeatWithinASecond) {
    CPath p(PathStyle::posix);
    cpa_setdir(p, scratch_.c_str());
    // A directory and a hidden file named like the candidate do not count as taken.
    ASSERT_TRUE(cpa_gettempname(p));
    const std::string first = p.file;
    ASSERT_EQ(first.size(), 12U);
    EXPECT_EQ(first.substr(8), ".tmp");
    for (char ch : first.substr(0, 8)) {
        EXPECT_TRUE(ch >= 'a' && ch <= 'z') << first;
    }
    EXPECT_EQ(std::string(p.path), scratch_.string() + "/" + first);
    fs::create_directory(scratch_ / first);

    CPath again(PathStyle::posix);
    cpa_setdir(again, scratch_.c_str());
    ASSERT_TRUE(cpa_gettempname(again));
    // Same second (almost always), and a directory does not take the name.
    if (again.file != first) {
        GTEST_SKIP() << "the clock moved to the next second between the two calls";
    }
    // An ordinary file does take it: the next call must pick another name.
    fs::remove(scratch_ / first);
    std::ofstream(scratch_ / first) << "x";
    CPath third(PathStyle::posix);
    cpa_setdir(third, scratch_.c_str());
    ASSERT_TRUE(cpa_gettempname(third));
    EXPECT_NE(std::string(third.file), first);
}

TEST_F(CPathTest, TempDirFromTheEnvironment) {
    const char* saved = std::getenv("TEMP");
    const std::string saved_value = saved != nullptr ? saved : "";

    test_process::set_env("TEMP", scratch_.c_str());
    CPath p(PathStyle::posix);
    ASSERT_TRUE(cpa_gettempdir(p));
    const std::string dir = p.dir;
    EXPECT_EQ(dir.rfind(scratch_.string() + "/", 0), 0U);
    EXPECT_EQ(dir.size(), scratch_.string().size() + 1 + 12 + 1);
    EXPECT_EQ(dir.back(), '/');
    EXPECT_STREQ(p.file, "");
    EXPECT_EQ(std::string(p.path), dir);
    EXPECT_FALSE(fs::exists(dir));  // not created
    ASSERT_TRUE(cpa_parentdir(p));
    EXPECT_EQ(std::string(p.dir), scratch_.string() + "/");

    test_process::set_env("TEMP", "");  // empty: names relative to the current directory
    CPath rel(PathStyle::posix);
    ASSERT_TRUE(cpa_gettempdir(rel));
    EXPECT_EQ(std::strlen(rel.dir), 13U);

    // A POSIX record takes a directory as long as the system does, less the
    // twelve-character name and two separators; a Windows record stops at 258.
    const std::string longest(cpath_size::posix_dir - 1 - 14, 't');
    test_process::set_env("TEMP", longest.c_str());
    CPath deep(PathStyle::posix);
    ASSERT_TRUE(cpa_gettempdir(deep));
    EXPECT_EQ(std::strlen(deep.dir), cpath_size::posix_dir - 1);
    EXPECT_TRUE(reports.empty());
    test_process::set_env("TEMP", (longest + "t").c_str());  // no room for the name
    CPath too_long(PathStyle::posix);
    EXPECT_FALSE(cpa_gettempdir(too_long));
    EXPECT_EQ(only_report(), "..\\source\\main\\cpath\\cpa_setdir|Dir is too large. at line 11.");
    reports.clear();
    test_process::set_env("TEMP", std::string(250, 't').c_str());
    CPath windows_long(PathStyle::windows);
    EXPECT_FALSE(cpa_gettempdir(windows_long));
    EXPECT_EQ(only_report(), "..\\source\\main\\cpath\\cpa_setdir|Dir is too large. at line 11.");

    test_process::unset_env("TEMP");
    CPath windows(PathStyle::windows);
    ASSERT_TRUE(cpa_gettempdir(windows));
    EXPECT_EQ(std::string(windows.dir).rfind("C:\\", 0), 0U);
    test_process::set_env("TMPDIR", scratch_.c_str());
    CPath posix(PathStyle::posix);
    ASSERT_TRUE(cpa_gettempdir(posix));
    EXPECT_EQ(std::string(posix.dir).rfind(scratch_.string() + "/", 0), 0U);
    test_process::unset_env("TMPDIR");

    if (saved != nullptr) test_process::set_env("TEMP", saved_value.c_str());
}

TEST_F(CPathTest, MakeDirsCreatesEveryLevel) {
    for (const char* tail : {"/a/b/", "/c/d"}) {
        CPath p(PathStyle::posix);
        const std::string dir = scratch_.string() + tail;
        cpa_setdir(p, dir.c_str());
        ASSERT_TRUE(cpa_makedirs(p)) << dir;
        EXPECT_TRUE(fs::is_directory(dir)) << dir;
        ASSERT_TRUE(cpa_makedirs(p));  // existing levels are passed over
    }
    CPath empty(PathStyle::posix);
    EXPECT_TRUE(cpa_makedirs(empty));

    std::ofstream(scratch_ / "blocker") << "x";
    CPath blocked(PathStyle::posix);
    cpa_setdir(blocked, (scratch_ / "blocker" / "sub").c_str());
    // A file where a directory is needed: the level exists but is no directory,
    // so the next level cannot be made.
    EXPECT_FALSE(cpa_makedirs(blocked));
}

TEST_F(CPathTest, CloseFileDeletesTheHeldFile) {
    CPath p(PathStyle::posix);
    EXPECT_FALSE(cpa_closefile(p));
    cpa_setdir(p, scratch_.c_str());
    cpa_setfile(p, "held.tmp");
    p.held_file = std::fopen(p.path, "w+b");
    ASSERT_NE(p.held_file, nullptr);
    EXPECT_TRUE(cpa_closefile(p));
    EXPECT_EQ(p.held_file, nullptr);
    EXPECT_FALSE(fs::exists(scratch_ / "held.tmp"));
    {
        CPath owner(PathStyle::posix);
        cpa_setdir(owner, scratch_.c_str());
        cpa_setfile(owner, "owned.tmp");
        owner.held_file = std::fopen(owner.path, "w+b");
    }
    EXPECT_FALSE(fs::exists(scratch_ / "owned.tmp"));  // destruction closes and deletes
}

TEST_F(CPathTest, APosixRecordTakesPathsAsLongAsTheSystemDoes) {
    struct Case {
        std::string text;
        bool taken;
    } cases[] = {
        {"/" + std::string(262, 'd') + "/" + std::string(12, 'f'), true},                        // 276 bytes
        {"/" + std::string(cpath_size::posix_dir - 3, 'd') + "/" + std::string(511, 'f'), true},  // the most
        {"/" + std::string(cpath_size::posix_dir - 2, 'd') + "/f", false},                       // folder too long
        {"/d/" + std::string(512, 'f'), false},                                                  // name too long
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        reports.clear();
        CPath p(PathStyle::posix);
        EXPECT_EQ(cpa_setpath(p, c.text.c_str()), c.taken);
        if (c.taken) {
            EXPECT_EQ(std::string(p.path), c.text);
            EXPECT_EQ(std::string(p.dir) + p.file, c.text);
            EXPECT_TRUE(reports.empty());
        } else {
            EXPECT_STREQ(p.path, "");
            EXPECT_EQ(only_report(), "..\\source\\main\\cpath\\cpa_setpath|Path is too large. at line 13.");
        }
        // The same text in a Windows record stops at the Windows limits.
        reports.clear();
        std::string windows = "C:" + c.text;
        std::replace(windows.begin(), windows.end(), '/', '\\');
        CPath w(PathStyle::windows);
        EXPECT_FALSE(cpa_setpath(w, windows.c_str()));
    }
}
