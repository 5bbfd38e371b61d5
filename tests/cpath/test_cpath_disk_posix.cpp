// Path records against a POSIX file system: the cases every system runs
// (cpath_disk_cases.cpp) with slashes, and what only POSIX records have:
// paths as long as the system takes, and the POSIX temporary folders.
#include "cpath_disk.h"

#include <algorithm>
#include <cstring>
#include <string>

using platform::PathStyle;
using namespace cpath_test;

// No hidden mark: a name starting with a dot is an ordinary name to the program.
const CPathDisk cpath_test::cpath_disk = {PathStyle::posix, '/', nullptr};

namespace {

TEST_F(CPathTest, TempDirOfAPosixRecord) {
    const KeptEnv temp_variable("TEMP");
    const KeptEnv tmpdir_variable("TMPDIR");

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

    // Without TEMP a POSIX record takes TMPDIR.
    test_process::unset_env("TEMP");
    test_process::set_env("TMPDIR", scratch_.c_str());
    CPath posix(PathStyle::posix);
    ASSERT_TRUE(cpa_gettempdir(posix));
    EXPECT_EQ(std::string(posix.dir).rfind(scratch_.string() + "/", 0), 0U);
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

}  // namespace
