#include "err_report_fixture.h"

#include <unistd.h>

#include <cstdlib>

namespace fs = std::filesystem;
using namespace err_report_test;

TEST_F(ErrReport, UnwritableDirectoryFallsBackToTheStateDirectory) {
    if (::geteuid() == 0) {
        // root writes anywhere; make the log name a directory so it cannot be opened.
        fs::create_directories(dir_ / "setup.err");
    } else {
        fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    }
    const fs::path state = dir_.string() + "-state";
    fs::remove_all(state);
    const char* old = std::getenv("XDG_STATE_HOME");
    const std::string saved = old != nullptr ? old : "";
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    err_report(module_setdir, 11, "Dir is too large.");
    if (old != nullptr) ::setenv("XDG_STATE_HOME", saved.c_str(), 1); else ::unsetenv("XDG_STATE_HOME");

    EXPECT_EQ(boxes.size(), 1U);  // the box is shown all the same
    const std::string log = read_file(state / "quillon" / "setup.err");
    EXPECT_NE(log.find("Error :  Dir is too large. at line 11."), std::string::npos);
    fs::remove_all(state);
}
