// Path records against the Windows file system: the cases every system runs
// (cpath_disk_cases.cpp) with backslashes and the hidden attribute, and what
// only Windows has: a drive alone in "TEMP" and the real module name.
#include "cpath_disk.h"

#include <windows.h>

#include <cstring>
#include <string>

using platform::PathStyle;
using namespace cpath_test;

namespace {
bool set_hidden(const fs::path& file, bool hidden) {
    return ::SetFileAttributesA(file.string().c_str(), hidden ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL) != 0;
}
}  // namespace

const CPathDisk cpath_test::cpath_disk = {PathStyle::windows, '\\', set_hidden};

namespace {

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

TEST_F(CPathTest, TempDirOnADriveAlone) {
    const KeptEnv temp_variable("TEMP");
    test_process::set_env("TEMP", "C:");  // a drive alone takes no backslash
    CPath drive(PathStyle::windows);
    ASSERT_TRUE(cpa_gettempdir(drive));
    EXPECT_EQ(std::string(drive.dir).rfind("C:", 0), 0U);
    EXPECT_EQ(std::strlen(drive.dir), 2U + 13U);
}

}  // namespace
