// The error reporter's test fixture: a scratch directory holding the
// program's stand-in executable, captured message boxes and a pinned clock.
#pragma once

#include "err_report.h"
#include "platform.h"
#include "test_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace err_report_test {

namespace fs = std::filesystem;

// Inline, so every file using the fixture shares them: capture_box appends each box's text and
// caption in the order shown, and SetUp empties both.
inline std::vector<std::string> boxes;
inline std::vector<std::string> captions;

// Fails the test on any box that asks for anything but a plain OK button, then answers as if OK
// was clicked.
inline int capture_box(const char* text, const char* caption, unsigned flags) {
    EXPECT_EQ(flags, platform::mb_ok);
    boxes.emplace_back(text);
    captions.emplace_back(caption);
    return platform::id_ok;
}

// Fixed times make every log line exactly predictable; april_clock's one-digit month, day and hour
// show the log padding them to two digits.
inline platform::LocalTime pinned_clock() { return {2026, 12, 6, 14, 5, 9}; }
inline platform::LocalTime april_clock() { return {2026, 4, 3, 7, 8, 9}; }

// The log as text: line ends as the platform's text mode writes them.
inline std::string read_file(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class ErrReport : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep runs apart, and pointing the program at setup.exe
        // inside this folder puts the log at dir_/setup.err.
        dir_ = fs::temp_directory_path() / ("qerr-" + std::to_string(test_process::id()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        saved_exe_ = platform::executable_path();
        platform::set_executable_path((dir_ / "setup.exe").string());
        platform::set_message_box_sink(capture_box);
        err_set_clock(pinned_clock);
        boxes.clear();
        captions.clear();
    }
    void TearDown() override {
        platform::set_message_box_sink(nullptr);
        platform::set_executable_path(saved_exe_);
        err_set_clock(nullptr);
        // A test may leave dir_ without write permission; adding it back lets remove_all empty and
        // delete the folder.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    fs::path dir_;
    std::string saved_exe_;
};

// Passed as the module name and expected verbatim, backslashes included, in both the log and the
// box.
inline const char* const module_setdir = "..\\source\\main\\cpath\\cpa_setdir";

}  // namespace err_report_test
