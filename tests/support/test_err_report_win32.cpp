#include "err_report_fixture.h"

#include <iterator>

namespace fs = std::filesystem;
using namespace err_report_test;

TEST_F(ErrReport, LogLinesEndInCarriageReturnAndLineFeed) {
    err_report(module_setdir, 11, "Dir is too large.");
    std::ifstream in(dir_ / "setup.err", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(raw, "12.06.2026 14:05:09:  Error :  Dir is too large. at line 11.\r\n"
                   "                      Module:  ..\\source\\main\\cpath\\cpa_setdir\r\n");
}

TEST_F(ErrReport, LogNameOfTheRunningProgramReplacesItsExtension) {
    // The real module name: "...\test_support.exe" logs to "...\test_support.err".
    platform::set_executable_path(saved_exe_);
    const std::string log = err_log_name(saved_exe_, platform::native_path_style());
    EXPECT_EQ(log, saved_exe_.substr(0, saved_exe_.size() - 4) + ".err");
    EXPECT_EQ(fs::path(log).filename().string(), "test_support.err");
}

TEST_F(ErrReport, UnwritableLogIsSkippedAndTheBoxStillShows) {
    // A directory where the log should be: it cannot be opened, and nothing
    // else is written instead.
    fs::create_directories(dir_ / "setup.err");
    EXPECT_FALSE(err_report(module_setdir, 11, "Dir is too large."));  // no log took the lines
    EXPECT_EQ(boxes.size(), 1U);
    EXPECT_TRUE(fs::is_directory(dir_ / "setup.err"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}
