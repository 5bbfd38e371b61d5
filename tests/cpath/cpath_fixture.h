// The path record tests' fixture: a scratch directory that also holds the
// stand-in executable (so that error logs stay out of the build tree), and the
// reports captured from the message boxes.
#pragma once

#include "cpath.h"
#include "err_report.h"
#include "platform.h"
#include "test_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace cpath_test {

namespace fs = std::filesystem;
inline std::vector<std::string> reports;

inline int capture_box(const char* text, const char*, unsigned) {
    reports.emplace_back(text);
    return platform::id_ok;
}

class CPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        reports.clear();
        platform::set_message_box_sink(capture_box);
        saved_exe_ = platform::executable_path();
        // Keep the error log out of the build tree.
        scratch_ = fs::temp_directory_path() /
                   ("qcpath-" + std::to_string(test_process::id()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(scratch_);
        fs::create_directories(scratch_);
        platform::set_executable_path((scratch_ / "setup").string());
    }
    void TearDown() override {
        platform::set_message_box_sink(nullptr);
        platform::set_executable_path(saved_exe_);
        fs::remove_all(scratch_);
    }
    // The one report made, as "module|line|message" taken from the box text.
    static std::string only_report() {
        EXPECT_EQ(reports.size(), 1U);
        if (reports.empty()) return {};
        const std::string& box = reports.back();
        const auto error = box.find("Error:\t");
        const auto module = box.find("Module:\t");
        const auto count = box.find("\nCount :");
        return box.substr(module + 8, count - module - 8) + "|" +
               box.substr(error + 7, module - error - 8);
    }
    std::string saved_exe_;
    fs::path scratch_;
};

inline void expect_record(const CPath& p, const char* dir, const char* file) {
    EXPECT_STREQ(p.dir, dir);
    EXPECT_STREQ(p.file, file);
    EXPECT_EQ(std::string(p.path), std::string(dir) + file);
}

}  // namespace cpath_test
