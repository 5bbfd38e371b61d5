// The archive commands of qarc: list, extract, test and upgrade.
#include "archive_fixture.h"
#include "qarc_run.h"

namespace archive_test {
namespace {

// Each test builds its archive in the fixture's folder, runs the qarc binary on it, and checks its
// output, its exit status and the files left in that folder.
class QarcArchive : public ArchiveTest {
protected:
    // TZ=EST5 pins the local zone to five hours west of UTC, so listed times and the utctime
    // values expected after an upgrade do not depend on the machine running the tests.
    QarcRun qarc(const std::string& arguments) { return run_qarc(root_, "TZ=EST5 ", arguments); }
};

// The three members cover an lh5 member, a stored member whose name holds a backslash, and a
// stored member with no data at all.
std::vector<Member> three_members() {
    std::vector<Member> members = {lh5_member("manual.htm", text_bytes(25000, 41)),
                                   stored_member("Docs\\guide.pdf", noise_bytes(3000, 42)),
                                   stored_member("empty", {})};
    // The expected listing shows this value as 04-29-2002 22:08.
    members[0].time = 0x172F26C0;
    members[1].time = ccf_timefromdate(2003, 1, 2, 3, 4, 5);
    return members;
}

TEST_F(QarcArchive, ListPrintsOneLinePerMemberAndChangesNothing) {
    std::vector<Member> members = three_members();
    for (Form form : {Form::tecmp4, Form::tecomp}) {
        // The TeCOMP form keeps DOS date and time fields, so the same listing is reached by
        // setting those to the times given above, with the seconds left out.
        if (form == Form::tecomp) {
            members[1].name = "GUIDE.PDF";
            members[0].dosdate = ((2002 - 1980) << 9) | (4 << 5) | 29;
            members[0].dostime = (22 << 11) | (8 << 5);
            members[1].dosdate = ((2003 - 1980) << 9) | (1 << 5) | 2;
            members[1].dostime = (3 << 11) | (4 << 5);
            // The listing expects 00-00-0000 00:00 and a CRC of 00000000 for this member.
            members[2].dosdate = 0xFFFF;  // month 15: the raw fields, 0xFFFFFFFF, no time
            members[2].dostime = 0xFFFF;
        }
        const Bytes bytes = build_archive(form, Bytes(100, 'h'), members, false).bytes;
        const std::string path = write_archive("a.exe", bytes);
        const QarcRun r = qarc("list " + shell_quoted(path));
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string second = form == Form::tecomp ? "GUIDE.PDF" : "Docs\\guide.pdf";
        char expected[512];
        // The ratio uses integer division: a 25000-byte member stored in 10000 bytes gives 100 -
        // 1000000 / 25000 = 60, printed as (60%).
        std::snprintf(expected, sizeof expected,
                      "%9zu %9zu (%2d%%) %08x 04-29-2002 22:08 manual.htm\n"
                      "     3000      3000 ( 0%%) %08x 01-02-2003 03:04 %s\n"
                      "        0         0 ( 0%%) 00000000 00-00-0000 00:00 empty\n",
                      members[0].data.size(), members[0].payload.size(),
                      static_cast<int>(100 - members[0].payload.size() * 100 / members[0].data.size()),
                      crc32_of(members[0].data), crc32_of(members[1].data), second.c_str());
        EXPECT_EQ(r.out, expected);
        EXPECT_EQ(r.err, "");
        // Opening an older form for writing would prepare a rewrite; list must leave the archive
        // byte for byte as it was and create no temporary file.
        EXPECT_EQ(read_bytes(path), bytes);
        EXPECT_EQ(names_in_dir(), std::set<std::string>{"a.exe"});
    }
}

TEST_F(QarcArchive, ExtractWritesMembersAndRefusesEscapingNames) {
    std::vector<Member> members = three_members();
    members.push_back(stored_member("../outside.txt", text_bytes(10, 1)));
    members.push_back(stored_member("/abs.txt", text_bytes(10, 2)));
    members.push_back(stored_member("C:drive.txt", text_bytes(10, 3)));
    members.push_back(stored_member("sub/../../up.txt", text_bytes(10, 4)));
    members.push_back(stored_member("sub/../fine.txt", text_bytes(10, 5)));
    members.push_back(stored_member("../esc/x.txt", text_bytes(10, 6)));
    members.push_back(stored_member("..\\esc\\y.txt", text_bytes(10, 7)));
    members.push_back(stored_member("sub/..", text_bytes(10, 8)));
    members.push_back(stored_member("", text_bytes(10, 9)));
    const std::string path = write_archive("a.exe", build_archive(Form::tecmp4, {}, members, false).bytes);
    const fs::path target = dir_ / "t";
    const QarcRun r = qarc("extract " + shell_quoted(path) + " -C " + shell_quoted(target));
    // Status 1 because some members were refused, while the good members are still written.
    EXPECT_EQ(r.status, 1);
    // Each name breaks one rule only, so each refusal is seen for its own reason.
    const std::pair<const char*, const char*> refusals[] = {
        {"../outside.txt", "climbs out of the target directory"},
        {"/abs.txt", "absolute name"},
        {"C:drive.txt", "drive prefix"},
        {"sub/../../up.txt", "climbs out of the target directory"},
        {"../esc/x.txt", "climbs out of the target directory"},
        {"..\\esc\\y.txt", "climbs out of the target directory"},
        {"sub/..", "names the target directory itself"},
        {"", "empty name"},
    };
    // Each refusal must come with its own reason and say that nothing was written for it.
    for (const auto& [name, why] : refusals) {
        EXPECT_NE(r.err.find(std::string("member '") + name + "' refused: " + why + "; nothing written for it\n"),
                  std::string::npos)
            << name << "\n" << r.err;
    }
    EXPECT_EQ(read_bytes(target / "manual.htm"), members[0].data);
    // The backslash in the member's name is treated as a folder separator on extraction.
    EXPECT_EQ(read_bytes(target / "Docs" / "guide.pdf"), members[1].data);
    EXPECT_TRUE(fs::is_regular_file(target / "empty"));
    EXPECT_EQ(fs::file_size(target / "empty"), 0u);
    // members[7] is "sub/../fine.txt": "sub/.." collapses, so the file lands at the top of the
    // target.
    EXPECT_EQ(read_bytes(target / "fine.txt"), members[7].data);
    EXPECT_EQ(names_in_dir(), (std::set<std::string>{"a.exe", "t"}));
    // The content is compared as well, so a /abs.txt that already existed does not fail the test.
    EXPECT_FALSE(fs::exists("/abs.txt") && read_bytes("/abs.txt") == members[4].data);
    std::size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(target)) {
        files += e.is_regular_file() ? 1 : 0;
    }
    // manual.htm, Docs/guide.pdf, empty and fine.txt: no refused member produced a file under the
    // target either.
    EXPECT_EQ(files, 4u);

    // Named members only, in any letter case; an unknown name fails.
    const fs::path picked = dir_ / "p";
    const QarcRun named = qarc("extract " + shell_quoted(path) + " -C " + shell_quoted(picked) + " MANUAL.HTM nothere");
    EXPECT_EQ(named.status, 1);
    EXPECT_NE(named.err.find("member 'nothere': File not found (4)"), std::string::npos) << named.err;
    // Names are matched regardless of letter case, and the file takes the spelling given on the
    // command line.
    EXPECT_EQ(read_bytes(picked / "MANUAL.HTM"), members[0].data);
    EXPECT_EQ(std::distance(fs::directory_iterator(picked), fs::directory_iterator()), 1);
}

TEST_F(QarcArchive, TestNamesTheBrokenMember) {
    const std::vector<Member> members = three_members();
    Built built = build_archive(Form::tecmp4, {}, members, false);
    const std::string good = write_archive("good.exe", built.bytes);
    QarcRun r = qarc("test " + shell_quoted(good));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "manual.htm: OK\nDocs\\guide.pdf: OK\nempty: OK\n");
    // offsets[1] is where the second member's block starts; skipping its 17-byte header reaches
    // the stored payload, whose byte 100 is flipped so that decoding fails.
    built.bytes[built.offsets[1] + 17 + 100] ^= 1;  // the stored member's payload
    const std::string bad = write_archive("bad.exe", built.bytes);
    r = qarc("test " + shell_quoted(bad));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("member 'Docs\\guide.pdf': Error decompressing (10)"), std::string::npos) << r.err;
    // Only the broken member is named on standard error; the good ones are reported on standard
    // output.
    EXPECT_EQ(r.err.find("manual.htm"), std::string::npos);
}

TEST_F(QarcArchive, UpgradeRewritesOlderFormsOnly) {
    std::vector<Member> members = three_members();
    for (Member& m : members) {
        m.shortform = true;
    }
    const std::string path = write_archive("a.exe", build_archive(Form::tecmp2, Bytes(64, 'h'), members, true).bytes);
    QarcRun r = qarc("upgrade " + shell_quoted(path));
    EXPECT_EQ(r.status, 0) << r.err;
    for (Member& m : members) {
        m.shortform = false;
        // 0xFFFFFFFF means no time is known and is copied unchanged; any other time gains the
        // zone's offset.
        m.utctime = m.time == 0xFFFFFFFF ? 0xFFFFFFFF : m.time + static_cast<std::uint32_t>(bias);
    }
    const Bytes upgraded = read_bytes(path);
    EXPECT_EQ(upgraded, build_archive(Form::tecmp4, Bytes(64, 'h'), members, true).bytes);
    EXPECT_NE(r.out.find("rewritten in the current form"), std::string::npos);
    // A second upgrade finds the current form and rewrites nothing, so the bytes stay identical.
    r = qarc("upgrade " + shell_quoted(path));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("already current"), std::string::npos);
    EXPECT_EQ(read_bytes(path), upgraded);
    EXPECT_EQ(names_in_dir(), std::set<std::string>{"a.exe"});
}

TEST_F(QarcArchive, ArchiveErrorsGoToStandardError) {
    const fs::path missing = dir_ / "missing.exe";
    const QarcRun r = qarc("list " + shell_quoted(missing));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // A missing archive gives exactly one line: the program name, the path, then the error text
    // with its number.
    EXPECT_EQ(r.err, "qarc: " + missing.string() + ": File not found (4)\n");
    // A damaged directory.
    Built built = build_archive(Form::tecmp4, {}, three_members(), false);
    // The expected message says this byte makes the directory end inside a record.
    built.bytes[built.directoryoffset + 1] = 0x80;
    const std::string path = write_archive("bad.exe", built.bytes);
    const QarcRun bad = qarc("test " + shell_quoted(path));
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "qarc: " + path + ": Not opened (2): the directory ends inside a record\n");
}

}  // namespace
}  // namespace archive_test
