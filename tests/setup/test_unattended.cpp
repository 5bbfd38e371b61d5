// The unattended mode's command line, called as the program entry calls it.
#include "unattended.h"
#include "wizard_fixture.h"

namespace wizard_test {
namespace {

class Unattended : public WizardBench {};

TEST_F(Unattended, ArgumentsAreCheckedAndExplained) {
    EXPECT_EQ(quillon_unattended(1, std::vector<const char*>{"quillon-setup"}.data()), -1);
    const Outcome help = unattended({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--build-diskette A:|B:|DEVICE|FILE"), std::string::npos);
    const Outcome version = unattended({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "Quillon 1.01k\n");
    for (const std::vector<const char*>& bad :
         {std::vector<const char*>{"--frobnicate"}, {"--build-diskette"}, {"--build-diskette", ""},
          {"--build-diskette", "A:", "B:"}, {"--list", "x"}, {"--version", "x"}}) {
        SCOPED_TRACE(testing::PrintToString(bad));
        const Outcome o = unattended(bad);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find("Try 'quillon-setup --help'."), std::string::npos) << o.err;
    }
}

TEST_F(Unattended, ListPrintsEveryCarriedMember) {
    const Outcome o = unattended({"--list"});
    EXPECT_EQ(o.status, 0);
    for (const char* member : {"diskbldr.img", "Quillon Getting Started Manual.htm",
                               "Quillon Getting Started Manual.pdf", "Quillon Advanced Manual.htm",
                               "Quillon Advanced Manual.pdf"}) {
        EXPECT_NE(o.out.find(std::string(" ") + member + "\n"), std::string::npos) << member;
    }
    write_bytes(program, Bytes(100, 0));
    const Outcome broken = unattended({"--list"});
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.err.find(text_corrupted), std::string::npos);
}

TEST_F(Unattended, BuildDisketteWritesADriveOrAnImageFile) {
    const Outcome drive = unattended({"--build-diskette", "a:"});
    EXPECT_EQ(drive.status, 0) << drive.err;
    EXPECT_EQ(read_bytes(drive_a), expected_diskette);

    const fs::path image = scratch / "setup.img";
    const Outcome file = unattended({"--build-diskette", image.c_str()});
    EXPECT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(read_bytes(image), expected_diskette);

    format_drive_a(720);
    const Outcome wrong = unattended({"--build-diskette", "A:"});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.err.find("Error: Unable to open drive."), std::string::npos) << wrong.err;
}

}  // namespace
}  // namespace wizard_test
