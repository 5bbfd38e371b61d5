// The program's own file as the user meets it: member names it lists reach
// the terminal escaped, a program deep in folders still finds its archive,
// and a path it cannot hold or was not told is said so, never shown empty.
#include "wizard_fixture.h"

namespace wizard_test {
namespace {

class OwnFile : public WizardBench {};

// Rejects control bytes below 0x20 other than newline, and DEL. Bytes at 0x80 and above pass, so
// the non-ASCII name is checked by its expected escape below.
bool terminal_safe(const std::string& text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && u != '\n') || u == 0x7F;
    });
}

TEST_F(OwnFile, ListedMemberNamesReachTheTerminalEscaped) {
    const fs::path members = scratch / "members";
    fs::create_directories(members);
    write_bytes(members / "one", Bytes(100, 'x'));
    // The program is rebuilt from scratch as an archive with four members of the same content
    // under the hostile names.
    fs::remove(program);
    // Names with a carriage return, a forged line, a title escape and Latin-1.
    const std::string names[] = {"evil.exe\rreadme.txt", "a\n        1         1 ( 0%) 00000000 01-01-2000 00:00 forged",
                                 "\x1b]0;owned\x07t", "caf\xe9.pdf"};
    std::string command = std::string(QARC) + " create " + quoted(program);
    for (const std::string& name : names) command += " --name '" + name + "' " + quoted(members / "one");
    ASSERT_EQ(run(command + " >/dev/null"), 0);

    const Outcome o = unattended({"--list"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(terminal_safe(o.out)) << o.out;
    // Exactly four lines, one per member: the name holding a newline and a forged listing row did
    // not add a line.
    EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 4);
    // Each expected fragment shows the name's special bytes as backslash escapes within its own
    // row.
    for (const char* shown : {" evil.exe\\rreadme.txt\n", " a\\n        1 ", " \\033]0;owned\\at\n", " caf\\351.pdf\n"}) {
        EXPECT_NE(o.out.find(shown), std::string::npos) << shown << "\n" << o.out;
    }
}

TEST_F(OwnFile, AProgramDeepInFoldersListsAndOpensItsManuals) {
    fs::path deep = scratch;
    while (deep.string().size() < 290) deep /= std::string(60, 'd');
    fs::create_directories(deep);
    const fs::path moved = deep / "setup";
    fs::copy_file(program, moved);
    // The moved copy's path is longer than 260 bytes, so this test runs only when that length is
    // really reached.
    ASSERT_GT(moved.string().size(), 260u);
    platform::set_executable_path(moved.string());

    const Outcome o = unattended({"--list"});
    EXPECT_EQ(o.status, 0) << o.err;
    // The listing is expected to have five lines.
    EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 5) << o.out;

    ::setenv("QUILLON_OPENER", "true", 1);
    TFMainform form(view);
    view.run();
    view.check(Control::RBGSHTML);
    // With "true" as the opener, the viewer succeeds without doing anything, so only the
    // extraction is checked.
    form.BNextClick();
    ::unsetenv("QUILLON_OPENER");
    EXPECT_TRUE(view.journal.empty()) << testing::PrintToString(view.journal);
    EXPECT_EQ(read_bytes(temp / "Quillon Getting Started Manual.htm"),
              read_bytes(fs::path(PAYLOAD_MEMBER_DIR) / "Quillon Getting Started Manual.htm"));
}

TEST_F(OwnFile, APathTooLongOrUnknownIsSaidSoAndNeverShownEmpty) {
    const std::string too_long = "/" + std::string(5000, 'p') + "/setup";
    const std::string unknown_text =
        "This program cannot find its own file: the system did not tell its path, which may be too long. "
        "Move the program to a folder with a shorter path.";
    const std::string too_long_text =
        too_long + ": the path of this program is too long (5007 bytes). Move the program to a folder with a shorter path.";
    struct Case {
        std::string path;
        std::string text;
    } cases[] = {{"", unknown_text}, {too_long, too_long_text}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.size());
        platform::set_executable_path(c.path);
        const Outcome o = unattended({"--list"});
        // Both cases end with status 1, write nothing to standard output and put the text on
        // standard error with the program's prefix.
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "quillon-setup: " + c.text + "\n");

        view.journal.clear();
        TFMainform form(view);
        view.run();
        view.check(Control::RBGSPDF);
        form.BNextClick();
        ASSERT_FALSE(view.journal.empty());
        // The wizard's last box carries the same text as the command line's message.
        EXPECT_EQ(view.journal.back(), "box Error: " + c.text) << testing::PrintToString(view.journal);
        EXPECT_TRUE(fs::is_empty(temp));
    }
}

}  // namespace
}  // namespace wizard_test
