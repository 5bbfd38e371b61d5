// Path records against the file system the tests run on: the cases every
// system runs, with its style of record and separator (cpath_disk.h).
#include "cpath_disk.h"

#include <cstring>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using platform::PathStyle;
using namespace cpath_test;

namespace {

TEST_F(CPathTest, TempNamesSeeOrdinaryFilesOnly) {
    const char sep = cpath_disk.separator;
    CPath p(cpath_disk.style);
    ASSERT_TRUE(cpa_setdir(p, scratch_.string().c_str()));
    ASSERT_TRUE(cpa_gettempname(p));
    const std::string first = p.file;
    ASSERT_EQ(first.size(), 12U);
    EXPECT_EQ(first.substr(8), ".tmp");
    for (char ch : first.substr(0, 8)) {
        EXPECT_TRUE(ch >= 'a' && ch <= 'z') << first;
    }
    EXPECT_EQ(std::string(p.path), scratch_.string() + sep + first);

    // A directory of that name does not take it.
    fs::create_directory(scratch_ / first);
    CPath again(cpath_disk.style);
    cpa_setdir(again, scratch_.string().c_str());
    ASSERT_TRUE(cpa_gettempname(again));
    // Same second (almost always): the same name comes back.
    if (again.file != first) {
        GTEST_SKIP() << "the clock moved to the next second between the two calls";
    }
    fs::remove(scratch_ / first);
    std::ofstream(scratch_ / first) << "x";
    if (cpath_disk.set_hidden != nullptr) {
        // Nor does a hidden file.
        ASSERT_TRUE(cpath_disk.set_hidden(scratch_ / first, true));
        CPath hidden(cpath_disk.style);
        cpa_setdir(hidden, scratch_.string().c_str());
        ASSERT_TRUE(cpa_gettempname(hidden));
        if (hidden.file != first) {
            GTEST_SKIP() << "the clock moved to the next second between the calls";
        }
        ASSERT_TRUE(cpath_disk.set_hidden(scratch_ / first, false));
    }

    // An ordinary file does take it: the next call must pick another name.
    CPath third(cpath_disk.style);
    cpa_setdir(third, scratch_.string().c_str());
    ASSERT_TRUE(cpa_gettempname(third));
    EXPECT_NE(std::string(third.file), first);
}

TEST_F(CPathTest, TempDirFromTheEnvironmentOrTheRootOfC) {
    const char sep = cpath_disk.separator;
    const KeptEnv temp_variable("TEMP");

    test_process::set_env("TEMP", scratch_.string());
    CPath p(cpath_disk.style);
    ASSERT_TRUE(cpa_gettempdir(p));
    const std::string dir = p.dir;
    EXPECT_EQ(dir.rfind(scratch_.string() + sep, 0), 0U);
    EXPECT_EQ(dir.size(), scratch_.string().size() + 1 + 12 + 1);
    EXPECT_EQ(dir.back(), sep);
    EXPECT_STREQ(p.file, "");
    EXPECT_EQ(std::string(p.path), dir);
    EXPECT_FALSE(fs::exists(dir));  // not created
    ASSERT_TRUE(cpa_makedirs(p));
    EXPECT_TRUE(fs::is_directory(dir));
    ASSERT_TRUE(cpa_parentdir(p));
    EXPECT_EQ(std::string(p.dir), scratch_.string() + sep);

    // A Windows record stops at 258: no room for the name after 250 characters.
    for (const std::string& temp : {std::string(250, 't'), "C:\\" + std::string(250, 't')}) {
        SCOPED_TRACE(temp.substr(0, 4));
        reports.clear();
        test_process::set_env("TEMP", temp);
        CPath too_long(PathStyle::windows);
        EXPECT_FALSE(cpa_gettempdir(too_long));
        EXPECT_EQ(only_report(), "..\\source\\main\\cpath\\cpa_setdir|Dir is too large. at line 11.");
    }

    test_process::unset_env("TEMP");
    CPath root(PathStyle::windows);
    ASSERT_TRUE(cpa_gettempdir(root));
    EXPECT_EQ(std::string(root.dir).rfind("C:\\", 0), 0U);
    EXPECT_EQ(std::strlen(root.dir), 3U + 13U);
}

TEST_F(CPathTest, MakeDirsCreatesEveryLevel) {
    for (const std::string& dir : {in_scratch(scratch_, {"a", "b", ""}), in_scratch(scratch_, {"c", "d"})}) {
        CPath p(cpath_disk.style);
        cpa_setdir(p, dir.c_str());
        ASSERT_TRUE(cpa_makedirs(p)) << dir;
        EXPECT_TRUE(fs::is_directory(dir)) << dir;
        ASSERT_TRUE(cpa_makedirs(p));  // existing levels are passed over
    }
    CPath empty(cpath_disk.style);
    EXPECT_TRUE(cpa_makedirs(empty));

    std::ofstream(scratch_ / "blocker") << "x";
    CPath blocked(cpath_disk.style);
    cpa_setdir(blocked, in_scratch(scratch_, {"blocker", "sub"}).c_str());
    // A file where a directory is needed: the level exists but is no directory,
    // so the next level cannot be made.
    EXPECT_FALSE(cpa_makedirs(blocked));
}

TEST_F(CPathTest, CloseFileDeletesTheHeldFile) {
    CPath p(cpath_disk.style);
    EXPECT_FALSE(cpa_closefile(p));
    cpa_setdir(p, scratch_.string().c_str());
    cpa_setfile(p, "held.tmp");
    p.held_file = std::fopen(p.path, "w+b");
    ASSERT_NE(p.held_file, nullptr);
    EXPECT_TRUE(cpa_closefile(p));
    EXPECT_EQ(p.held_file, nullptr);
    EXPECT_FALSE(fs::exists(scratch_ / "held.tmp"));
    {
        CPath owner(cpath_disk.style);
        cpa_setdir(owner, scratch_.string().c_str());
        cpa_setfile(owner, "owned.tmp");
        owner.held_file = std::fopen(owner.path, "w+b");
    }
    EXPECT_FALSE(fs::exists(scratch_ / "owned.tmp"));  // destruction closes and deletes
}

}  // namespace
