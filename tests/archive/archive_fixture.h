// A scratch directory per test, the message box and error log captured, and
// a pinned time-zone bias.
#pragma once

#include <gtest/gtest.h>
#include "test_process.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "ccompressfile.h"
#include "err_report.h"
#include "platform.h"

namespace archive_test {

namespace fs = std::filesystem;

// A function-local static, so every test in the process shares one list; SetUp clears it before
// each test.
inline std::vector<std::string>& captured_boxes() {
    static std::vector<std::string> boxes;
    return boxes;
}

// Answers every box with id_ok, so reporting code never waits for a user; only the text is kept,
// and the caption and flags are dropped.
inline int capture_box(const char* text, const char*, unsigned) {
    captured_boxes().emplace_back(text);
    return platform::id_ok;
}

class ArchiveTest : public ::testing::Test {
protected:
    static constexpr std::int32_t bias = 18000;  // five hours behind UTC

    void SetUp() override {
        // The process id and the test name keep parallel processes and tests apart; remove_all
        // clears whatever an earlier run left behind.
        root_ = fs::temp_directory_path() /
                ("qarchive-" + std::to_string(test_process::id()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        dir_ = root_ / "work";
        fs::create_directories(dir_);
        fs::create_directories(root_ / "exe");
        // Saved here so that TearDown can put back the process-wide settings that the next lines
        // change.
        saved_exe_ = platform::executable_path();
        saved_bias_ = platform::timezone_bias();
        // error_log reads setup.err from this same exe folder, so the log of each test stays
        // inside its root_.
        platform::set_executable_path((root_ / "exe" / "setup.exe").string());
        platform::set_message_box_sink(capture_box);
        platform::set_timezone_bias(bias);
        captured_boxes().clear();
    }

    void TearDown() override {
        platform::set_message_box_sink(nullptr);
        platform::set_executable_path(saved_exe_);
        platform::set_timezone_bias(saved_bias_);
        // Errors are ignored so teardown never throws; owner rights are added first so entries a
        // test made read-only can still be removed.
        std::error_code ignored;
        for (auto& entry : fs::recursive_directory_iterator(root_, ignored)) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::remove_all(root_, ignored);
    }

    // Names in the work directory.
    std::set<std::string> names_in_dir() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    std::string write_archive(const std::string& name, const Bytes& bytes) {
        const fs::path p = dir_ / name;
        write_bytes(p, bytes);
        return p.string();
    }

    // The error log's text ("" when nothing was reported).
    std::string error_log() const {
        // When no log was written the stream does not open, nothing is copied, and the result is
        // "".
        std::ifstream in(root_ / "exe" / "setup.err");
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path root_;
    fs::path dir_;
    std::string saved_exe_;
    std::int32_t saved_bias_ = 0;
};

// Records the notifications with statustext and percent.
class RecordingArchive : public CCompressFile {
public:
    struct Event {
        char kind;  // 's' start, 'p' progress, 'e' end
        std::int32_t percent;
        std::string status;
    };
    // Each notification takes a copy of percent and statustext as they stand at the moment of the
    // call.
    void ccf_onstart() override { events.push_back({'s', percent, statustext}); }
    void ccf_onprogress() override { events.push_back({'p', percent, statustext}); }
    void ccf_onend() override { events.push_back({'e', percent, statustext}); }
    std::vector<Event> events;
};

}  // namespace archive_test
