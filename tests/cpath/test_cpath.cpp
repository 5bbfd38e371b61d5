/*
 * Checks the path record functions that need no disk. These are how cpa_setdir, cpa_setfile and
 * cpa_setpath split and join dir, file and path in Windows and POSIX style, their length limits,
 * case modes, parent directories and the program directory. A refused call leaves the record as it
 * was and makes one report, read back with only_report.
 */
#include "cpath_fixture.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using platform::PathStyle;
using namespace cpath_test;

// A backslash is added unless the text already ends in one, is a drive alone, or is empty.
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
        // The file is set first, so each case also checks that a new dir is joined to the file
        // already held.
        cpa_setfile(p, "X.TXT");
        ASSERT_TRUE(cpa_setdir(p, c.text));
        expect_record(p, c.dir, "X.TXT");
    }
    EXPECT_TRUE(reports.empty());
}

// In POSIX style only '/' separates, so a backslash or "C:" is ordinary text and gets a slash
// appended.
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

// A Windows dir holds at most 258 characters with its separator. 257 plus a backslash fits. 258
// without one would need a 259th for the separator, so it is refused and path keeps its earlier
// value.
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

// A Windows file name holds at most 511 characters. 512 is refused and the earlier name stays.
TEST_F(CPathTest, SetFileLengthLimit) {
    CPath p(PathStyle::windows);
    cpa_setdir(p, "C:\\A");
    ASSERT_TRUE(cpa_setfile(p, std::string(511, 'f').c_str()));
    EXPECT_EQ(std::string(p.path), "C:\\A\\" + std::string(511, 'f'));
    EXPECT_FALSE(cpa_setfile(p, std::string(512, 'g').c_str()));
    EXPECT_EQ(std::string(p.file), std::string(511, 'f'));
    EXPECT_EQ(only_report(), "..\\source\\main\\cpath\\cpa_setfile|File is too large. at line 11.");
}

// The split falls after the last separator, or after a drive colon when there is none. Text with
// neither is all file name.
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

// Each refused text trips one limit: a dir part of 260 over 258, a name of 512 over 511, or
// 200+1+600 = 801 over 770 in all. The record stays on C:\keep\me.txt each time.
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

// case_mode 0 lowers and 1 raises the dir and file as they are set. The default, 2, keeps the text
// as given.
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

// The parent drops the last level and keeps its separator. A root stays itself, and a single
// relative level or a drive alone becomes empty. The file name is kept throughout.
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

// The program dir is the directory part of the executable path set here, with an empty file name.
// TearDown puts the saved path back.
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
