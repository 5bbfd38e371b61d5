// The setup program reads its own file and never changes it, whatever the
// form of the archive it carries: listing and building a diskette leave it
// byte for byte on the same inode, with nothing beside it, also in a folder
// the user may not write. A failing whole-file CRC is named on standard error.
#include <sys/stat.h>
#include <unistd.h>

#include "archive_fixture.h"
#include "qarc_run.h"

namespace archive_test {
namespace {

class SetupOwnFile : public ArchiveTest {
protected:
    // The program with an archive of the given form of the demonstration members appended.
    Bytes program_with(Form form, bool crctrailer) {
        const Bytes host = read_bytes(QUILLON_SETUP_WITHOUT_PAYLOAD);
        std::vector<Member> members;
        for (const char* name : {"diskbldr.img", "Quillon Getting Started Manual.htm"}) {
            Member m = stored_member(name, read_bytes(fs::path(PAYLOAD_MEMBER_DIR) / name));
            m.name = form == Form::tecomp ? std::string(name).substr(0, 12) : name;
            m.dosdate = ((2002 - 1980) << 9) | (4 << 5) | 29;
            members.push_back(m);
        }
        return build_archive(form, host, members, crctrailer).bytes;
    }

    // Runs the program at path with arguments, under a shell prefix.
    QarcRun setup(const std::string& path, const std::string& arguments, const std::string& prefix = "") {
        const fs::path out = root_ / "stdout.txt";
        const fs::path err = root_ / "stderr.txt";
        const std::string command = prefix + " timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY " + shell_quoted(path) +
                                    " " + arguments + " >" + shell_quoted(out) + " 2>" + shell_quoted(err) +
                                    " </dev/null";
        const int raw = std::system(command.c_str());
        const Bytes o = read_bytes(out);
        const Bytes e = read_bytes(err);
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, std::string(o.begin(), o.end()),
                std::string(e.begin(), e.end())};
    }
};

TEST_F(SetupOwnFile, ReadingActionsNeverRewriteTheProgram) {
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* what;
        Form form;
        bool crctrailer;
        bool readonlyfolder;  // run as another user in a folder they may not write
    };
    std::vector<Case> cases = {{"TeCOMP", Form::tecomp, false, false},
                               {"TeCMP2 with a CRC trailer", Form::tecmp2, true, false},
                               {"TeCMP3", Form::tecmp3, false, false}};
    if (root) {
        cases.push_back({"TeCMP2 in a folder the user may not write", Form::tecmp2, false, true});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = program_with(c.form, c.crctrailer);
        const std::string program = write_archive("setup", bytes);
        fs::permissions(program, fs::perms(0755));
        if (fs::exists(root_ / "image")) fs::remove_all(root_ / "image");
        fs::create_directories(root_ / "image");
        std::string prefix;
        if (c.readonlyfolder) {
            fs::permissions(root_, fs::perms(0755));
            fs::permissions(dir_, fs::perms(0555));
            fs::permissions(root_ / "image", fs::perms(0777));
            prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups";
        }
        struct stat before {};
        ASSERT_EQ(::stat(program.c_str(), &before), 0);
        const QarcRun list = setup(program, "--list", prefix);
        EXPECT_EQ(list.status, 0) << list.err;
        EXPECT_NE(list.out.find(" diskbldr.img\n"), std::string::npos) << list.out;
        EXPECT_EQ(list.err, "");
        const fs::path image = root_ / "image" / "a.img";
        const QarcRun build = setup(program, "--build-diskette " + shell_quoted(image), prefix);
        EXPECT_EQ(build.status, 0) << build.err;
        EXPECT_EQ(read_bytes(image), read_bytes(DISKETTE_IMAGE));
        struct stat after {};
        ASSERT_EQ(::stat(program.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(read_bytes(program), bytes);
        EXPECT_EQ(names_in_dir(), std::set<std::string>{"setup"});
        fs::permissions(dir_, fs::perms(0755));
        fs::remove(program);
    }
}

TEST_F(SetupOwnFile, AFailingWholeFileCrcIsNamed) {
    Bytes bytes = program_with(Form::tecmp4, true);
    // The stored whole-file CRC is wrong: the program itself still runs (a
    // byte changed inside it could land in what the loader reads) and the
    // members still decode.
    bytes[bytes.size() - 1] ^= 1;
    const std::string program = write_archive("setup", bytes);
    fs::permissions(program, fs::perms(0755));
    const QarcRun list = setup(program, "--list");
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.err, "quillon-setup: warning: " + program +
                            ": the whole-file CRC-32 does not match: the file is damaged, please download it again\n");
    EXPECT_EQ(read_bytes(program), bytes);
}

}  // namespace
}  // namespace archive_test
