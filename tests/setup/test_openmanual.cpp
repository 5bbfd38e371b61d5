// Opening a manual: the member extracted into the temporary directory and
// handed to the viewer (a stand-in that records its argument).
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "wizard_fixture.h"

namespace wizard_test {
namespace {

// Each test gets a viewer script that appends one line per call to opened.txt. QUILLON_OPENER
// points at that script.
class ManualOpening : public WizardBench {
protected:
    void SetUp() override {
        WizardBench::SetUp();
        opened = scratch / "opened.txt";
        const fs::path viewer = scratch / "viewer.sh";
        // The script writes its argument count and first argument. Opening "/t/a.htm" with one
        // argument adds "1:/t/a.htm", and because it appends, earlier calls stay in the record.
        std::ofstream(viewer) << "#!/bin/sh\nprintf '%s\\n' \"$#:$1\" >> '" << opened.string() << "'\n";
        // owner_all makes the script executable so it can be run as a program.
        fs::permissions(viewer, fs::perms::owner_all);
        ::setenv("QUILLON_OPENER", viewer.c_str(), 1);
    }
    // The variables are removed before the base teardown so the next test starts without this
    // test's viewer or runtime folder.
    void TearDown() override {
        ::unsetenv("QUILLON_OPENER");
        ::unsetenv("XDG_RUNTIME_DIR");
        WizardBench::TearDown();
    }

    // The viewer's record once it has this many lines (it runs on its own).
    std::vector<std::string> viewer_calls(std::size_t expected) {
        std::vector<std::string> lines;
        for (int tries = 0; tries < 500; ++tries) {
            // The whole file is read again on each try, so lines from a partly written record are
            // replaced, not added twice.
            lines.clear();
            std::ifstream in(opened);
            for (std::string line; std::getline(in, line);) {
                lines.push_back(line);
            }
            if (lines.size() >= expected) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return lines;
    }

    fs::path opened;  // the viewer's record
};

TEST_F(ManualOpening, EachChoiceExtractsItsManualIntoTempAndOpensIt) {
    const std::pair<Control, const char*> choices[] = {
        {Control::RBGSHTML, "Quillon Getting Started Manual.htm"},
        {Control::RBGSPDF, "Quillon Getting Started Manual.pdf"},
        {Control::RBAMHTML, "Quillon Advanced Manual.htm"},
        {Control::RBAMPDF, "Quillon Advanced Manual.pdf"},
    };
    TFMainform form(view);
    view.run();
    std::vector<std::string> expected_calls;
    for (const auto& [button, member] : choices) {
        SCOPED_TRACE(member);
        // Checking a manual's choice and pressing Next opens that manual; the wizard stays on the
        // welcome page.
        view.check(button);
        form.BNextClick();
        EXPECT_EQ(form.Page, WizardPage::welcome);
        EXPECT_EQ(view.visible_panel(), Control::Panel1);
        const fs::path extracted = temp / member;
        // The extracted copy must match the payload member byte for byte.
        EXPECT_EQ(read_bytes(extracted), read_bytes(fs::path(PAYLOAD_MEMBER_DIR) / member));
        // The record keeps every earlier call. After the second choice, for example, two lines are
        // expected, in the order the manuals were opened.
        expected_calls.push_back("1:" + extracted.string());
        EXPECT_EQ(viewer_calls(expected_calls.size()), expected_calls);
    }
    // An empty journal means no report and no message box came up while opening all four.
    EXPECT_TRUE(view.journal.empty()) << testing::PrintToString(view.journal);
    // Only the four manuals, nothing else left in TEMP.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp), fs::directory_iterator()), 4);
}

TEST_F(ManualOpening, OpeningAgainReplacesTheCopyAndALinkThereIsNotFollowed) {
    const char* member = "Quillon Advanced Manual.htm";
    const fs::path outside = scratch / "outside.txt";
    write_bytes(outside, Bytes{'k', 'e', 'e', 'p'});
    // A link already stands at the manual's name and points at a file outside the temporary
    // folder.
    fs::create_symlink(outside, temp / member);
    TFMainform form(view);
    view.run();
    view.check(Control::RBAMHTML);
    form.BNextClick();
    // The second press extracts the same manual again over the first copy.
    form.BNextClick();
    EXPECT_EQ(viewer_calls(2).size(), 2u);
    // The link itself was replaced by a regular file instead of being written through.
    EXPECT_FALSE(fs::is_symlink(temp / member));
    EXPECT_EQ(read_bytes(temp / member), read_bytes(fs::path(PAYLOAD_MEMBER_DIR) / member));
    // The file the link pointed to keeps its four bytes.
    EXPECT_EQ(read_bytes(outside), (Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_TRUE(view.journal.empty()) << testing::PrintToString(view.journal);
}

TEST_F(ManualOpening, WithoutTempTheManualGoesToAPrivateFolderOfTheUser) {
    ::unsetenv("TEMP");
    const fs::path runtime = scratch / "runtime";
    fs::create_directories(runtime);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // Someone planted a link where the private folder would be: it is not used.
    const fs::path planted = scratch / "planted";
    fs::create_directories(planted);
    // The planted link stands where runtime/quillon would be made.
    fs::create_directory_symlink(planted, runtime / "quillon");

    TFMainform form(view);
    view.run();
    view.check(Control::RBGSPDF);
    form.BNextClick();
    const auto calls = viewer_calls(1);
    ASSERT_EQ(calls.size(), 1u);
    // substr(2) drops the "1:" argument-count prefix from the viewer's line.
    const fs::path opened_file = calls[0].substr(2);
    EXPECT_EQ(opened_file.filename(), "Quillon Getting Started Manual.pdf");
    // The manual went into some folder directly under the runtime folder; the next check shows
    // nothing went into the planted target.
    EXPECT_EQ(opened_file.parent_path().parent_path(), runtime);
    EXPECT_TRUE(fs::is_empty(planted));
    struct stat folder{};
    // lstat examines the folder itself. If it were a link, S_ISDIR would fail.
    ASSERT_EQ(::lstat(opened_file.parent_path().c_str(), &folder), 0);
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    // The folder must be private: mode 0700 and owned by the effective user running the test.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(folder.st_uid, ::geteuid());

    // Without the link, the usual name is made and used.
    fs::remove(runtime / "quillon");
    // With the link gone, this opening uses runtime/quillon itself.
    form.BNextClick();
    ASSERT_EQ(viewer_calls(2).size(), 2u);
    EXPECT_EQ(viewer_calls(2)[1], "1:" + (runtime / "quillon" / "Quillon Getting Started Manual.pdf").string());
}

TEST_F(ManualOpening, AProgramWithoutItsArchiveSaysItIsCorrupted) {
    // The program file is replaced by 3000 identical bytes, so it holds no archive to extract
    // from.
    write_bytes(program, Bytes(3000, 0x4D));
    TFMainform form(view);
    view.run();
    for (Control button : {Control::RBGSHTML, Control::RBAMPDF}) {
        // The journal is cleared each round so the size check counts only this choice's messages.
        view.journal.clear();
        view.check(button);
        form.BNextClick();
        EXPECT_EQ(form.Page, WizardPage::welcome);
        ASSERT_EQ(view.journal.size(), 2u) << testing::PrintToString(view.journal);
        // rfind with position 0 is a starts-with test; only the report's beginning is fixed.
        EXPECT_EQ(view.journal[0].rfind("report: File not found", 0), 0u) << view.journal[0];
        EXPECT_EQ(view.journal[1], std::string("box Error: ") + text_corrupted);
    }
    // Nothing was extracted, and the viewer never ran, so its record was never made.
    EXPECT_TRUE(fs::is_empty(temp));
    EXPECT_FALSE(fs::exists(opened));
}

// What may stand where the manual goes, and "TEMP" values a careless or
// hostile setting gives: each row's message, where the manual ends up, and
// that nothing is written in the current folder and nothing of the user's changes.
class HostileManualTargets : public ManualOpening {
protected:
    // Tests here run with a folder holding the user's own file as the current directory, so a
    // relative TEMP value would land there. A private runtime folder is also set up for the
    // fallback.
    void SetUp() override {
        ManualOpening::SetUp();
        cwd = scratch / "cwd";
        fs::create_directories(cwd);
        // The user's own file in the current folder, named as the manual.
        write_bytes(cwd / member, Bytes{'m', 'i', 'n', 'e'});
        // The current directory is saved before it changes, so TearDown can go back to it.
        saved_cwd = fs::current_path();
        fs::current_path(cwd);
        runtime = scratch / "runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    void TearDown() override {
        // The old directory is restored first so the scratch tree is no longer the current
        // directory when it is removed.
        fs::current_path(saved_cwd);
        std::error_code ignored;
        // Some cases strip write or search permission. Adding owner permissions back to every
        // entry lets the base teardown delete the tree, and errors are ignored so one entry cannot
        // stop the rest.
        for (auto& entry : fs::recursive_directory_iterator(scratch, ignored)) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        ManualOpening::TearDown();
    }

    // The current folder holds the user's file alone, unchanged.
    void expect_current_folder_untouched() {
        // The current folder must still hold exactly one entry, the user's file.
        EXPECT_EQ(std::distance(fs::directory_iterator(cwd), fs::directory_iterator()), 1);
        EXPECT_EQ(read_bytes(cwd / member), (Bytes{'m', 'i', 'n', 'e'}));
    }

    // Opens the manual once; the journal of boxes it left.
    std::vector<std::string> open_manual() {
        // Each call builds a new form. The journal is cleared after run, so the returned boxes
        // come only from this opening.
        TFMainform form(view);
        view.run();
        view.journal.clear();
        view.check(Control::RBAMPDF);
        form.BNextClick();
        EXPECT_EQ(form.Page, WizardPage::welcome);
        return view.journal;
    }

    static constexpr const char* member = "Quillon Advanced Manual.pdf";
    fs::path cwd;
    fs::path saved_cwd;
    fs::path runtime;
};

TEST_F(HostileManualTargets, TempValuesTable) {
    // The path grows in 50-character segments until it passes 300 characters, longer than the 260
    // bytes the row's name refers to, yet still usable.
    const fs::path deep_temp = [&] {
        fs::path p = scratch / "deep";
        while (p.string().size() < 300) p /= std::string(50, 'd');
        return p;
    }();
    const Bytes manual = read_bytes(fs::path(PAYLOAD_MEMBER_DIR) / member);
    struct Case {
        const char* what;
        std::function<std::string()> temp;  // the value of TEMP; nullptr: unset
        std::string message;                // expected in the one box; empty: no box
        std::function<fs::path()> opened;   // where the manual is written and opened; empty path: nowhere
    } cases[] = {
        {"empty", [] { return std::string(); }, "", [&] { return runtime / "quillon" / member; }},
        {"relative", [] { return std::string("relative/folder"); }, "", [&] { return runtime / "quillon" / member; }},
        {"a dot", [] { return std::string("."); }, "", [&] { return runtime / "quillon" / member; }},
        {"over 260 bytes", [&] { return deep_temp.string(); }, "", [&] { return deep_temp / member; }},
        {"longer than any path", [] { return "/" + std::string(5000, 't'); },
         "The folder for temporary files is too long for this program (TEMP, 5001 bytes; at most", [] { return fs::path(); }},
        {"a file", [&] { write_bytes(scratch / "tempfile", Bytes{'t'}); return (scratch / "tempfile").string(); },
         "Unable to save the manual.\n\n" + (scratch / "tempfile" / member).string() + ": Not a directory",
         [] { return fs::path(); }},
        {"a folder at the manual's name", [&] { fs::create_directories(temp / member); return temp.string(); },
         "Unable to save the manual.\n\n" + (temp / member).string() + ": Is a directory", [] { return fs::path(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fallback folder and the viewer record are removed between rows so each row's
        // expectations stand alone.
        fs::remove_all(runtime / "quillon");
        fs::remove(opened);
        const std::string value = c.temp();
        ::setenv("TEMP", value.c_str(), 1);
        // Only absolute values are created as real folders. Empty, relative and dot values stay
        // missing; the 5001-byte value is never made; and the "tempfile" value must stay a file.
        if (!value.empty() && value.size() < 4000 && value[0] == '/' && value.find("tempfile") == std::string::npos) {
            fs::create_directories(value);
        }
        const auto journal = open_manual();
        const fs::path where = c.opened();
        if (c.message.empty()) {
            EXPECT_TRUE(journal.empty()) << testing::PrintToString(journal);
            // The viewer ran exactly once, with the row's expected path.
            ASSERT_EQ(viewer_calls(1), std::vector<std::string>{"1:" + where.string()});
            EXPECT_EQ(read_bytes(where), manual);
        } else {
            ASSERT_EQ(journal.size(), 1u) << testing::PrintToString(journal);
            // Only the message's start is fixed; "at most" is followed by text the row does not
            // pin down.
            EXPECT_EQ(journal[0].rfind("box Error: " + c.message, 0), 0u) << journal[0];
            // When a box is shown, the viewer never ran.
            EXPECT_FALSE(fs::exists(opened));
        }
        // No row may write into the current folder or change the user's file there, not even the
        // relative and dot values.
        expect_current_folder_untouched();
    }
    // The program left the row setups' file and folder as they were: the file keeps its byte, and
    // the folder at the manual's name stays an empty folder.
    EXPECT_EQ(read_bytes(scratch / "tempfile"), Bytes{'t'});
    EXPECT_TRUE(fs::is_directory(temp / member));
    EXPECT_TRUE(fs::is_empty(temp / member));
}

TEST_F(HostileManualTargets, AViewerThatIsMissingOrFailsLeavesThePathWithTheUser) {
    const fs::path failing = scratch / "failing.sh";
    std::ofstream(failing) << "#!/bin/sh\nexit 3\n";
    fs::permissions(failing, fs::perms::owner_all);
    // A missing program and one that exits with status 3 must lead to the same box.
    for (const std::string& opener : {std::string("/nonexistent"), failing.string()}) {
        SCOPED_TRACE(opener);
        ::setenv("QUILLON_OPENER", opener.c_str(), 1);
        const auto journal = open_manual();
        ASSERT_EQ(journal.size(), 1u) << testing::PrintToString(journal);
        // The box names the saved copy under the fixture's temp folder, which still holds the
        // manual as the next line checks.
        EXPECT_EQ(journal[0], "box Error: No program could open the manual. It is saved here; open it yourself:\n\n" +
                                  (temp / member).string());
        EXPECT_EQ(read_bytes(temp / member), read_bytes(fs::path(PAYLOAD_MEMBER_DIR) / member));
        expect_current_folder_untouched();
    }
}

// Runs one manual opening in a child process as the unprivileged user
// "nobody" (the test runs as root); the child's journal, one entry a line.
std::string open_manual_as_nobody(WizardBench& bench) {
    // The child's journal comes back through this pipe, because the child's copy of bench.view is
    // separate from the parent's.
    int pipe_ends[2];
    // A failure returns text that can never equal an expected journal, so the caller's comparison
    // fails.
    if (::pipe(pipe_ends) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_ends[0]);
        // Supplementary groups and the group id are dropped before the user id, because after
        // setuid the process may no longer change its groups. Any failure ends the child with
        // status 2.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        TFMainform form(bench.view);
        bench.view.run();
        bench.view.journal.clear();
        bench.view.check(Control::RBAMPDF);
        form.BNextClick();
        std::string text;
        for (const std::string& line : bench.view.journal) text += line + "\n";
        // _exit after the write skips the test framework's exit handlers and destructors in the
        // child. A short write ends it with status 3.
        const ssize_t written = ::write(pipe_ends[1], text.data(), text.size());
        ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 3);
    }
    ::close(pipe_ends[1]);
    // Reading stops at end of file, which comes once the child has exited and closed its end; the
    // parent closed its own write end just before.
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that did not exit normally with status 0 gives "child failed" instead of partial
    // text.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "child failed";
}

TEST_F(HostileManualTargets, AnotherUsersFolderOrFileIsNamedWithTheSystemsReason) {
    // Without root, the process cannot switch users, so only the read-only folder case is run
    // before skipping.
    if (::geteuid() != 0) {
        // As an ordinary user, a folder without write permission stands in.
        fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_exec);
        const auto journal = open_manual();
        ASSERT_EQ(journal.size(), 1u) << testing::PrintToString(journal);
        EXPECT_EQ(journal[0], "box Error: Unable to save the manual.\n\n" + (temp / member).string() +
                                  ": Permission denied");
        EXPECT_TRUE(fs::is_empty(temp));
        GTEST_SKIP() << "the other-user cases need root";
    }
    // The child must reach the program and the folders.
    fs::permissions(scratch, fs::perms(0755));
    fs::permissions(temp, fs::perms(0755));
    fs::permissions(program, fs::perms(0644));
    const fs::path sticky = scratch / "shared";
    fs::create_directories(sticky);
    // The sticky folder is writable by all, but the file in it belongs to root. The expected
    // reason there is "Operation not permitted", not the first row's "Permission denied".
    fs::permissions(sticky, fs::perms(01777));
    write_bytes(sticky / member, Bytes{'r', 'o', 'o', 't'});
    struct Case {
        const char* what;
        fs::path folder;
        std::string reason;
    } cases[] = {
        {"a folder of root's", temp, "Permission denied"},
        {"root's file in a shared sticky folder", sticky, "Operation not permitted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::setenv("TEMP", c.folder.c_str(), 1);
        // The child's journal has one line per entry, so a single box ends with one newline.
        EXPECT_EQ(open_manual_as_nobody(*this),
                  "box Error: Unable to save the manual.\n\n" + (c.folder / member).string() + ": " + c.reason + "\n");
    }
    // Afterwards, root's folder is still empty, and root's file is the only entry in the shared
    // folder and is unchanged.
    EXPECT_TRUE(fs::is_empty(temp));
    EXPECT_EQ(read_bytes(sticky / member), (Bytes{'r', 'o', 'o', 't'}));
    EXPECT_EQ(std::distance(fs::directory_iterator(sticky), fs::directory_iterator()), 1);
    expect_current_folder_untouched();
}

}  // namespace
}  // namespace wizard_test
