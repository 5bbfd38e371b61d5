#include "cpath.h"
#include "err_report.h"
#include "platform.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using platform::PathStyle;

namespace {

std::vector<std::string> reports;

int capture_box(const char* text, const char*, unsigned) {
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
                   ("qcpath-" + std::to_string(::getpid()) + "-" +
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

void expect_record(const CPath& p, const char* dir, const char* file) {
    EXPECT_STREQ(p.dir, dir);
    EXPECT_STREQ(p.file, file);
    EXPECT_EQ(std::string(p.path), std::string(dir) + file);
}

}  // namespace

TEST_F(CPathTest, SetDirWindowsStyle) {
    struct Case {
        const char* text;
        const char* dir;
    } cases[] = {
        {"C:", "C:"}, {"C:\\TEMP", "C:\\TEMP\\"}, {"C:\\TEMP\\", "C:\\TEMP\\"}, {"", ""},
        {"a/b", "a/b\\"},  // forward slashes are ordinary characters here
    };
    for (const auto& c : cases) {
        CPath p(PathStyle::windows);
        cpa_setfile(p, "X.TXT");
        ASSERT_TRUE(cpa_setdir(p, c.text));
        expect_record(p, c.dir, "X.TXT");
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(CPathTest, SetDirPosixStyle) {
    struct Case {
        const char* text;
        const char* dir;
    } cases[] = {{"/tmp", "/tmp/"}, {"/tmp/", "/tmp/"}, {"", ""}, {"C:", "C:/"}, {"a\\b", "a\\b/"}};
    for (const auto& c : cases) {
        CPath p(PathStyle::posix);
        ASSERT_TRUE(cpa_setdir(p, c.text));
        expect_record(p, c.dir, "");
    }
}

TEST_F(CPathTest, SetDirLengthLimit) {
    CPath p(PathStyle::windows);
    ASSERT_TRUE(cpa_setdir(p, (std::string(257, 'a') + "\\").c_str()));  // 258 with its separator
    EXPECT_EQ(std::strlen(p.dir), 258U);
    cpa_setfile(p, "keep.txt");
    const std::string before = p.path;
    EXPECT_FALSE(cpa_setdir(p, std::string(258, 'b').c_str()));  // the separator would not fit
    EXPECT_EQ(std::string(p.path), before);
    EXPECT_EQ(only_report(), "..\\source\\main\\cpath\\cpa_setdir|Dir is too large. at line 11.");
}

TEST_F(CPathTest, SetFileLengthLimit) {
    CPath p(PathStyle::windows);
    cpa_setdir(p, "C:\\A");
    ASSERT_TRUE(cpa_setfile(p, std::string(511, 'f').c_str()));
    EXPECT_EQ(std::string(p.path), "C:\\A\\" + std::string(511, 'f'));
    EXPECT_FALSE(cpa_setfile(p, std::string(512, 'g').c_str()));
    EXPECT_EQ(std::string(p.file), std::string(511, 'f'));
    EXPECT_EQ(only_report(), "..\\source\\main\\cpath\\cpa_setfile|File is too large. at line 11.");
}

TEST_F(CPathTest, SetPathSplits) {
    struct Case {
        PathStyle style;
        const char* text;
        const char* dir;
        const char* file;
    } cases[] = {
        {PathStyle::windows, "C:\\A\\B.TXT", "C:\\A\\", "B.TXT"},
        {PathStyle::windows, "B.TXT", "", "B.TXT"},
        {PathStyle::windows, "A:", "A:", ""},
        {PathStyle::windows, "C:B.TXT", "C:", "B.TXT"},
        {PathStyle::windows, "C:\\A\\", "C:\\A\\", ""},
        {PathStyle::posix, "/opt/quillon/setup", "/opt/quillon/", "setup"},
        {PathStyle::posix, "setup", "", "setup"},
        {PathStyle::posix, "/", "/", ""},
        {PathStyle::posix, "C:\\A\\B.TXT", "", "C:\\A\\B.TXT"},
    };
    for (const auto& c : cases) {
        CPath p(c.style);
        ASSERT_TRUE(cpa_setpath(p, c.text)) << c.text;
        expect_record(p, c.dir, c.file);
    }
}

TEST_F(CPathTest, SetPathRefusals) {
    const std::string long_dir = std::string(259, 'd') + "\\x";   // directory part 260 > 258
    const std::string long_file = "C:\\" + std::string(512, 'f');  // name part 512 > 511
    const std::string long_path = std::string(200, 'd') + "\\" + std::string(600, 'f');  // 801 > 770
    for (const auto& text : {long_dir, long_file, long_path}) {
        reports.clear();
        CPath p(PathStyle::windows);
        cpa_setpath(p, "C:\\keep\\me.txt");
        EXPECT_FALSE(cpa_setpath(p, text.c_str()));
        expect_record(p, "C:\\keep\\", "me.txt");
        EXPECT_EQ(only_report(), "..\\source\\main\\cpath\\cpa_setpath|Path is too large. at line 13.");
    }
}

TEST_F(CPathTest, CaseModes) {
    CPath lower(PathStyle::windows);
    lower.case_mode = 0;
    cpa_setdir(lower, "C:\\Some\\Dir");
    cpa_setfile(lower, "Data.BIN");
    expect_record(lower, "c:\\some\\dir\\", "data.bin");

    CPath upper(PathStyle::windows);
    upper.case_mode = 1;
    cpa_setpath(upper, "c:\\x\\data.bin");
    expect_record(upper, "C:\\X\\", "DATA.BIN");

    CPath kept(PathStyle::windows);
    EXPECT_EQ(kept.case_mode, 2);
    cpa_setpath(kept, "C:\\Mixed\\Case.Txt");
    expect_record(kept, "C:\\Mixed\\", "Case.Txt");
}

TEST_F(CPathTest, ParentDir) {
    struct Case {
        PathStyle style;
        const char* dir;
        const char* parent;
    } cases[] = {
        {PathStyle::windows, "C:\\TEMP\\ABC\\", "C:\\TEMP\\"},
        {PathStyle::windows, "C:\\TEMP\\", "C:\\"},
        {PathStyle::windows, "C:\\", "C:\\"},
        {PathStyle::windows, "\\", "\\"},
        {PathStyle::windows, "TEMP\\", ""},
        {PathStyle::windows, "C:", ""},
        {PathStyle::windows, "", ""},
        {PathStyle::posix, "/tmp/abc/", "/tmp/"},
        {PathStyle::posix, "/tmp/", "/"},
        {PathStyle::posix, "/", "/"},
        {PathStyle::posix, "tmp/", ""},
    };
    for (const auto& c : cases) {
        CPath p(c.style);
        cpa_setdir(p, c.dir);
        cpa_setfile(p, "f");
        ASSERT_TRUE(cpa_parentdir(p));
        expect_record(p, c.parent, "f");
    }
}

TEST_F(CPathTest, ProgramDir) {
    platform::set_executable_path("/opt/quillon/setup");
    CPath p(PathStyle::posix);
    ASSERT_TRUE(cpa_setprogramdir(p));
    expect_record(p, "/opt/quillon/", "");

    platform::set_executable_path("C:\\SETUP\\setup.exe");
    CPath w(PathStyle::windows);
    ASSERT_TRUE(cpa_setprogramdir(w));
    expect_record(w, "C:\\SETUP\\", "");
}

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

    ::setenv("TEMP", scratch_.c_str(), 1);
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

    ::setenv("TEMP", "", 1);  // empty: names relative to the current directory
    CPath rel(PathStyle::posix);
    ASSERT_TRUE(cpa_gettempdir(rel));
    EXPECT_EQ(std::strlen(rel.dir), 13U);

    ::setenv("TEMP", std::string(250, 't').c_str(), 1);  // no room for the name
    CPath too_long(PathStyle::posix);
    EXPECT_FALSE(cpa_gettempdir(too_long));
    EXPECT_EQ(only_report(), "..\\source\\main\\cpath\\cpa_setdir|Dir is too large. at line 11.");

    ::unsetenv("TEMP");
    CPath windows(PathStyle::windows);
    ASSERT_TRUE(cpa_gettempdir(windows));
    EXPECT_EQ(std::string(windows.dir).rfind("C:\\", 0), 0U);
    ::setenv("TMPDIR", scratch_.c_str(), 1);
    CPath posix(PathStyle::posix);
    ASSERT_TRUE(cpa_gettempdir(posix));
    EXPECT_EQ(std::string(posix.dir).rfind(scratch_.string() + "/", 0), 0U);
    ::unsetenv("TMPDIR");

    if (saved != nullptr) ::setenv("TEMP", saved_value.c_str(), 1);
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
