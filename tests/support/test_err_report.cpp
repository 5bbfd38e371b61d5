/*
 * Drives err_report through the fixture's pinned clock and captured boxes. It checks the exact
 * lines written to the log beside the program, the box text and the running count. The count is
 * never reset between tests, so each test reads it first and expects rises from there. Message
 * cleanup, cutting at 1,023 characters and the log-name rule for each path style are checked
 * separately.
 */
#include "err_report_fixture.h"

#include <algorithm>
#include <cstdlib>

namespace fs = std::filesystem;
using namespace err_report_test;

TEST_F(ErrReport, LogLinesAndBoxTextForAPinnedDate) {
    const std::uint32_t before = err_report_count();
    // Returns true when a log took the lines. The second log line is indented by 22 spaces, so its
    // Module field lines up under the first line's Error field.
    EXPECT_TRUE(err_report(module_setdir, 11, "Dir is too large."));
    const std::uint32_t count = before + 1;
    EXPECT_EQ(err_report_count(), count);

    EXPECT_EQ(read_file(dir_ / "setup.err"),
              "12.06.2026 14:05:09:  Error :  Dir is too large. at line 11.\n"
              "                      Module:  ..\\source\\main\\cpath\\cpa_setdir\n");
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(captions[0], "Error");
    EXPECT_EQ(boxes[0],
              "An application error has occurred.  PLEASE WRITE DOWN the bottom 3 lines\n"
              "of information and call a support technician to diagnose the issue.\n"
              "IT IS POSSIBLE that this error will be followed by more errors.\n"
              "Click the OK button to continue.\n"
              "\n"
              "Error:\tDir is too large. at line 11.\n"
              "Module:\t..\\source\\main\\cpath\\cpa_setdir\n"
              "Count :\t" + std::to_string(count) + "\n");
}

TEST_F(ErrReport, CountRisesAndLogIsExtended) {
    { std::ofstream(dir_ / "setup.err") << "earlier run\n"; }
    err_set_clock(april_clock);
    const std::uint32_t before = err_report_count();
    err_report("m1", 1, "one");
    err_report("m2", 2, "two");
    err_report("m3", 3, "three");
    EXPECT_EQ(err_report_count(), before + 3);
    ASSERT_EQ(boxes.size(), 3U);
    EXPECT_NE(boxes[2].find("Count :\t" + std::to_string(before + 3) + "\n"), std::string::npos);
    const std::string log = read_file(dir_ / "setup.err");
    EXPECT_EQ(log.rfind("earlier run\n", 0), 0U);
    EXPECT_NE(log.find("04.03.2026 07:08:09:  Error :  two at line 2.\n"
                       "                      Module:  m2\n"),
              std::string::npos);
    // Three reports of two lines each, plus the earlier line, make 7 line ends.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 7);
}

TEST_F(ErrReport, MessageIsCleanedButModuleIsNot) {
    // Tab, newline and byte E9 each become a dot, while bytes 80 and 7F pass through. The module
    // name keeps its tab.
    err_report("mod\tule", 5, "a\tb\nc\xE9" "d\x80" "e\x7F");
    const std::string log = read_file(dir_ / "setup.err");
    EXPECT_NE(log.find("Error :  a.b.c.d\x80" "e\x7F at line 5.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Module:  mod\tule\n"), std::string::npos);
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_NE(boxes[0].find("Error:\ta.b.c.d\x80" "e\x7F at line 5.\n"), std::string::npos);
}

TEST_F(ErrReport, OverlongMessageIsCutToTheWorkingCopy) {
    // The working copy holds 1,023 characters and its terminator: the lengths
    // around that edge, and one far past it.
    for (const std::size_t length : {1022u, 1023u, 1024u, 1025u, 5000u}) {
        SCOPED_TRACE(length);
        boxes.clear();
        const std::string text(length, 'x');
        err_report("m", 1, text.c_str());
        ASSERT_EQ(boxes.size(), 1U);
        // For a length of 1025, 1023 x's are kept; the second check fails if even one more
        // survived.
        const std::size_t kept = std::min<std::size_t>(length, 1023);
        EXPECT_NE(boxes[0].find("Error:\t" + std::string(kept, 'x') + " at line 1."), std::string::npos);
        EXPECT_EQ(boxes[0].find(std::string(kept + 1, 'x')), std::string::npos);
    }
}

TEST(ErrLogName, ByPathStyle) {
    using platform::PathStyle;
    // Windows style swaps any extension for .err. POSIX style appends .err to a name without one
    // and also swaps .exe.
    EXPECT_EQ(err_log_name("C:\\SETUP\\setup.exe", PathStyle::windows), "C:\\SETUP\\setup.err");
    EXPECT_EQ(err_log_name("C:\\SETUP\\setup.com", PathStyle::windows), "C:\\SETUP\\setup.err");
    EXPECT_EQ(err_log_name("/opt/quillon/setup", PathStyle::posix), "/opt/quillon/setup.err");
    EXPECT_EQ(err_log_name("/opt/quillon/setup.exe", PathStyle::posix), "/opt/quillon/setup.err");
}
