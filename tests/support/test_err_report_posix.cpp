#include "err_report_fixture.h"

#include <sys/stat.h>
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
    EXPECT_TRUE(err_report(module_setdir, 11, "Dir is too large."));  // the fallback took it
    if (old != nullptr) ::setenv("XDG_STATE_HOME", saved.c_str(), 1); else ::unsetenv("XDG_STATE_HOME");

    EXPECT_EQ(boxes.size(), 1U);  // the box is shown all the same
    const std::string log = read_file(state / "quillon" / "setup.err");
    EXPECT_NE(log.find("Error :  Dir is too large. at line 11."), std::string::npos);
    fs::remove_all(state);
}

// What may stand at the log's name in a folder others can write: the lines go
// to the state directory instead, nothing at or behind the name changes, and
// the box is shown at once.
TEST_F(ErrReport, AHostileLogNameIsNeitherFollowedNorWaitedOn) {
    const fs::path victim = dir_ / "victim.txt";
    const fs::path log = dir_ / "setup.err";
    const fs::path missing = dir_ / "created-through-link";
    struct Case {
        const char* what;
        void (*plant)(const fs::path& log, const fs::path& victim, const fs::path& missing);
    } cases[] = {
        {"a link to a file", [](const fs::path& l, const fs::path& v, const fs::path&) { fs::create_symlink(v, l); }},
        {"a link to nothing", [](const fs::path& l, const fs::path&, const fs::path& m) { fs::create_symlink(m, l); }},
        {"a FIFO", [](const fs::path& l, const fs::path&, const fs::path&) { ASSERT_EQ(::mkfifo(l.c_str(), 0600), 0); }},
        {"a folder", [](const fs::path& l, const fs::path&, const fs::path&) { fs::create_directory(l); }},
    };
    const fs::path state = dir_.string() + "-state";
    const char* old = std::getenv("XDG_STATE_HOME");
    const std::string saved = old != nullptr ? old : "";
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(state);
        fs::remove_all(log);
        fs::remove(missing);
        std::ofstream(victim) << "keep\n";
        const auto kind_before = fs::symlink_status(log).type();
        c.plant(log, victim, missing);
        const auto planted = fs::symlink_status(log).type();
        ASSERT_NE(planted, kind_before);
        boxes.clear();

        err_report(module_setdir, 11, "Dir is too large.");

        EXPECT_EQ(boxes.size(), 1U);
        EXPECT_EQ(read_file(victim), "keep\n");
        EXPECT_FALSE(fs::exists(fs::symlink_status(missing)));
        EXPECT_EQ(fs::symlink_status(log).type(), planted);
        EXPECT_NE(read_file(state / "quillon" / "setup.err").find("Error :  Dir is too large. at line 11."),
                  std::string::npos);
    }
    if (old != nullptr) ::setenv("XDG_STATE_HOME", saved.c_str(), 1); else ::unsetenv("XDG_STATE_HOME");
    fs::remove_all(state);
}

// An ordinary log is still appended to, as before.
TEST_F(ErrReport, AnOrdinaryLogBesideTheProgramIsExtended) {
    std::ofstream(dir_ / "setup.err") << "earlier\n";
    err_report(module_setdir, 11, "Dir is too large.");
    const std::string log = read_file(dir_ / "setup.err");
    EXPECT_EQ(log.rfind("earlier\n", 0), 0U);
    EXPECT_NE(log.find("Error :  Dir is too large. at line 11."), std::string::npos);
}

// Neither the program's folder nor the state directory can take the lines:
// the report says so, and the box is shown all the same.
TEST_F(ErrReport, NoLogTakingTheLinesIsAnsweredFalse) {
    fs::create_directories(dir_ / "setup.err");
    std::ofstream(dir_ / "not-a-folder") << "x";
    const char* old = std::getenv("XDG_STATE_HOME");
    const std::string saved = old != nullptr ? old : "";
    ::setenv("XDG_STATE_HOME", (dir_ / "not-a-folder").c_str(), 1);
    const bool logged = err_report(module_setdir, 11, "Dir is too large.");
    if (old != nullptr) ::setenv("XDG_STATE_HOME", saved.c_str(), 1); else ::unsetenv("XDG_STATE_HOME");

    EXPECT_FALSE(logged);
    EXPECT_EQ(boxes.size(), 1U);
    EXPECT_EQ(read_file(dir_ / "not-a-folder"), "x");
}
