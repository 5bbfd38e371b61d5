// qarc and the names it prints: member names from an archive are data, and
// reach the terminal escaped; command-line names are taken as given, once
// each, also after "--"; long paths are taken as the system takes them.
#include <unistd.h>

#include "archive_fixture.h"
#include "qarc_run.h"

namespace archive_test {
namespace {

class QarcNames : public ArchiveTest {
protected:
    // Each run goes through run_qarc with a shell prefix: TZ=EST5 pins the time zone so listed
    // times do not vary with the host, and timeout stops a hung run after 60 seconds.
    QarcRun qarc(const std::string& arguments) { return run_qarc(root_, "TZ=EST5; timeout 60 ", arguments); }
};

// True when text holds no byte a terminal acts on, line ends aside.
bool terminal_safe(const std::string& text) {
    // A byte fails when it is below 0x20 and not '\n', or is 0x7F; so "a\tb" fails on 0x09, while
    // bytes from 0x80 up pass, which is why the cases also look for the escaped form of those
    // bytes.
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && u != '\n') || u == 0x7F;
    });
}

// Counts '\n' bytes only, so empty text gives 0 and a last line without '\n' is not counted.
std::size_t lines_in(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// Flips the low bit of the middle payload byte (index 50 for 100 bytes) but keeps data as the
// original bytes, so qarc decompresses to something other than the expected content and reports
// the member as broken; the payload must hold more than data.size()/2 bytes.
Member damaged_member(const std::string& name, const Bytes& data) {
    Member m = stored_member(name, data);
    m.payload[data.size() / 2] ^= 1;
    m.data = data;
    return m;
}

TEST_F(QarcNames, MemberNamesReachTheTerminalEscaped) {
    const std::vector<Member> members = {
        stored_member("readme.txt", text_bytes(100, 1)),
        stored_member("evil.exe\rreadme.txt", text_bytes(100, 2)),
        stored_member("x\n        1         1 ( 0%) 00000000 01-01-2000 00:00 forged", text_bytes(100, 3)),
        stored_member("\x1b]0;owned\x07title", text_bytes(100, 4)),
        stored_member("caf\xe9.pdf", text_bytes(100, 5)),
        damaged_member("\x1b[2Jbroken", text_bytes(100, 6)),
    };
    // Every member is written into one tecmp4 archive with an empty leading block, so a single
    // file exercises all the names.
    const std::string archive = write_archive("a.exe", build_archive(Form::tecmp4, {}, members, false).bytes);
    // out_lines counts standard output only; shown strings are searched in output and error
    // together, since a member's message may land on either stream.
    struct Case {
        const char* command;
        int status;
        std::size_t out_lines;
        std::vector<std::string> shown;  // each appears on standard output or error
    } cases[] = {
        {"list", 0, 6, {" readme.txt\n", " evil.exe\\rreadme.txt\n", " x\\n        1 ", "\\033]0;owned\\atitle",
                        " caf\\351.pdf\n", "\\033[2Jbroken"}},
        {"test", 1, 5, {"evil.exe\\rreadme.txt: OK\n", "x\\n  ", "\\033]0;owned\\atitle: OK\n",
                        "caf\\351.pdf: OK\n", "member '\\033[2Jbroken': Error decompressing (10)"}},
        {"extract", 1, 0, {"member '\\033[2Jbroken': Error decompressing (10)"}},
    };
    // The target folder is removed and made again for each command, so extract never sees files
    // left by an earlier run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const fs::path target = root_ / "t";
        fs::remove_all(target);
        fs::create_directories(target);
        // Only extract is given -C, so list and test run without a target folder.
        const std::string extra = std::string(c.command) == "extract" ? " -C " + shell_quoted(target) : "";
        const QarcRun r = qarc(std::string(c.command) + " " + shell_quoted(archive) + extra);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(terminal_safe(r.out)) << r.out;
        EXPECT_TRUE(terminal_safe(r.err)) << r.err;
        // The forged name holds a '\n' followed by text shaped like a listing row, so an unescaped
        // name would give list seven lines instead of six; test expects five, without the damaged
        // member.
        EXPECT_EQ(lines_in(r.out), c.out_lines) << r.out;
        for (const std::string& s : c.shown) {
            EXPECT_NE((r.out + r.err).find(s), std::string::npos) << s << "\n" << r.out << r.err;
        }
    }
}

TEST_F(QarcNames, ExtractTakesEachNamedMemberOnceAndNamesAfterTheDoubleDash) {
    const std::vector<Member> members = {stored_member("ok", text_bytes(100, 1)),
                                         stored_member("-dash", text_bytes(200, 2))};
    const std::string archive = write_archive("a.exe", build_archive(Form::tecmp4, {}, members, false).bytes);
    // Each case runs extract with fixed leading arguments, then checks status, standard error and
    // the files left in a fresh target.
    struct Case {
        std::string arguments;  // after ARCHIVE -C TARGET
        int status;
        std::string err;    // expected on standard error; empty: nothing
        std::string after;  // names in the target, sorted, one a line
    } cases[] = {
        {"ok ok", 0, "", "ok\n"},
        {"ok OK", 0, "", "ok\n"},
        {"-- -dash", 0, "", "-dash\n"},
        {"-- ok -dash ok", 0, "", "-dash\nok\n"},
        {"-dash", 1, "unknown option '-dash'", ""},
        {"-- --help", 1, "member '--help': File not found (4)", ""},
        {"ok missing", 1, "member 'missing': File not found (4)", "ok\n"},
        {"-- -C", 1, "member '-C': File not found (4)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const fs::path target = root_ / "t";
        fs::remove_all(target);
        fs::create_directories(target);
        // The case's arguments are pasted unquoted, so the shell splits them into words, e.g. "--
        // ok -dash ok" gives four.
        const QarcRun r = qarc("extract " + shell_quoted(archive) + " -C " + shell_quoted(target) + " " + c.arguments);
        EXPECT_EQ(r.status, c.status) << r.err;
        // An empty expected err means standard error must be entirely empty, not just free of some
        // message.
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        }
        EXPECT_EQ(r.out, "");  // never the help text
        std::vector<std::string> names;
        // directory_iterator order is unspecified, so the names are sorted before they are
        // compared; "ok OK" must leave one file, and "ok missing" still extracts ok while
        // returning 1.
        for (const auto& entry : fs::directory_iterator(target)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        std::string after;
        for (const auto& n : names) after += n + "\n";
        EXPECT_EQ(after, c.after);
    }
    // "--" before the archive: a name that starts with '-' is the archive.
    fs::copy_file(archive, dir_ / "-a.exe");
    // Runs from dir_ so the relative "-a.exe" resolves; t2 is never made by the test, so extract
    // must create its target.
    const QarcRun x = run_qarc(root_, "cd " + shell_quoted(dir_) + " && timeout 60 ",
                               "extract -C " + shell_quoted(root_ / "t2") + " -- -a.exe ok");
    EXPECT_EQ(x.status, 0) << x.err;
    EXPECT_TRUE(fs::exists(root_ / "t2" / "ok"));
}

TEST_F(QarcNames, AnEmptyDriveOrPathIsRefused) {
    // The shell passes an empty argument to probe; the refusal must name the cause and print
    // nothing on standard output.
    const QarcRun r = qarc("probe ''");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("empty"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST_F(QarcNames, ListTakesLongAbsolutePaths) {
    // A folder path of well over 260 bytes, made one level at a time.
    fs::path deep = root_;
    while (deep.string().size() < 400) deep /= std::string(60, 'd');
    fs::create_directories(deep);
    const std::vector<Member> members = {stored_member("one.txt", text_bytes(100, 1))};
    const fs::path archive = deep / "setup.exe";
    write_bytes(archive, build_archive(Form::tecmp4, Bytes(64, 'h'), members, false).bytes);
    // Guards the premise: if the path were short the checks below would prove nothing.
    ASSERT_GT(archive.string().size(), 400u);
    // Both commands must print exactly one line, naming the single member.
    for (const char* command : {"list", "test"}) {
        SCOPED_TRACE(command);
        const QarcRun r = qarc(std::string(command) + " " + shell_quoted(archive));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(lines_in(r.out), 1u) << r.out;
        EXPECT_NE(r.out.find("one.txt"), std::string::npos) << r.out;
    }
    // The out folder does not exist yet, so extract must create it under the long path.
    const QarcRun x = qarc("extract " + shell_quoted(archive) + " -C " + shell_quoted(deep / "out"));
    EXPECT_EQ(x.status, 0) << x.err;
    EXPECT_EQ(read_bytes(deep / "out" / "one.txt"), text_bytes(100, 1));

    // Longer than the system takes: said so, not "not found".
    const std::string too_long = "/" + std::string(5000, 'x') + "/setup.exe";
    const QarcRun r = qarc("list " + shell_quoted(too_long));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("too long"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace archive_test
