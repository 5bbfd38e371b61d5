// The unattended mode's command line, called as the program entry calls it.
#include "unattended.h"
#include "wizard_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <thread>

namespace wizard_test {
namespace {

// How a command run in a child process of its own ended.
struct Ended {
    // Filled only when WIFEXITED holds. This lets a test tell a normal exit with 1 apart from a
    // death by signal, which gives -1 here and sets signal.
    int status;  // the exit status, or -1 when a signal ended it
    int signal;  // the signal that ended it, or 0
    // What the child wrote to its standard output and standard error, read back from the files its
    // descriptors were redirected to.
    std::string out;
    std::string err;
};

// Adds two helpers to WizardBench. in_child is for cases that need a real process of their own: a
// signal, a changed user or redirected descriptors. names_in checks that a folder gained or lost
// no entry.
class Unattended : public WizardBench {
protected:
    // Runs the command line in a forked child: before runs there first,
    // meanwhile in this process while the child runs.
    Ended in_child(std::vector<const char*> args, const std::function<void()>& before = {},
                   const std::function<void(pid_t)>& meanwhile = {}) {
        // Callers pass only the options. The program name is put in front so args looks like the
        // argv the entry point receives.
        args.insert(args.begin(), "quillon-setup");
        const fs::path out = scratch / "child.out";
        const fs::path err = scratch / "child.err";
        // Flushing every stdio stream before fork stops buffered output of the test process from
        // being copied into the child and written twice.
        std::fflush(nullptr);
        const pid_t child = ::fork();
        // Only the child takes this branch, and it never leaves it. _exit ends the child with the
        // command's status and runs none of the test process's exit handlers.
        if (child == 0) {
            // O_TRUNC empties what an earlier call captured, so each Ended holds this run's output
            // alone.
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(o, STDOUT_FILENO);
            ::dup2(e, STDERR_FILENO);
            // before runs after the redirection, so anything it prints is captured. It also runs
            // before the command, so it can change the environment, user or descriptors for the
            // command alone without touching the test process.
            if (before) {
                before();
            }
            // The returned value becomes the exit status that the parent decodes with WEXITSTATUS.
            const int status = quillon_unattended(static_cast<int>(args.size()), args.data());
            // _exit does not flush stdio, so the command's buffered output must reach the files
            // here.
            std::fflush(nullptr);
            ::_exit(status);
        }
        // meanwhile gets the running child's pid, for example to send it a signal. The parent
        // blocks in waitpid only after meanwhile returns.
        if (meanwhile) {
            meanwhile(child);
        }
        int wstatus = 0;
        ::waitpid(child, &wstatus, 0);
        // The files are read only after waitpid, when the child has ended and written everything.
        const Bytes o = read_bytes(out);
        const Bytes e = read_bytes(err);
        // Only one of WIFEXITED and WIFSIGNALED can hold for a finished child. An exit with 1
        // gives {1, 0}; a kill by SIGTERM gives {-1, SIGTERM}.
        return Ended{WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0,
                     std::string(o.begin(), o.end()), std::string(e.begin(), e.end())};
    }

    // The names are sorted so two listings of the same folder compare equal whatever order
    // directory_iterator yields. The listing does not recurse, and it includes dot-files such as a
    // build's temporary file.
    std::vector<std::string> names_in(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The program's own file, to see that nothing changed it.
struct FileState {
    // Comparing the inode as well as the bytes catches a replacement by a new file with identical
    // contents, not just a write in place.
    explicit FileState(const fs::path& path) : bytes(read_bytes(path)) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        inode = st.st_ino;
    }
    bool operator==(const FileState& other) const { return bytes == other.bytes && inode == other.inode; }
    Bytes bytes;
    ino_t inode = 0;
};

// A bare program name is checked by calling quillon_unattended directly, which returns -1. Misuse
// through unattended() gives 2, a hint on standard error and nothing on standard output.
TEST_F(Unattended, ArgumentsAreCheckedAndExplained) {
    EXPECT_EQ(quillon_unattended(1, std::vector<const char*>{"quillon-setup"}.data()), -1);
    const Outcome help = unattended({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--build-diskette A:|B:|DEVICE|FILE"), std::string::npos);
    const Outcome version = unattended({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "Quillon 1.01k\n");
    // An unknown option, a missing target, an empty target, a second target and an extra argument
    // after --list or --version are each refused.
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
    // Overwriting the program's own file with 100 zero bytes leaves no readable members, so --list
    // fails with status 1.
    write_bytes(program, Bytes(100, 0));
    const Outcome broken = unattended({"--list"});
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.err.find(text_corrupted), std::string::npos);
}

TEST_F(Unattended, BuildDisketteWritesADriveOrAnImageFile) {
    // A lowercase letter is accepted and the image lands in drive_a.
    const Outcome drive = unattended({"--build-diskette", "a:"});
    EXPECT_EQ(drive.status, 0) << drive.err;
    EXPECT_EQ(read_bytes(drive_a), expected_diskette);

    const fs::path image = scratch / "setup.img";
    const Outcome file = unattended({"--build-diskette", image.c_str()});
    EXPECT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(file.out, "");
    // Writing to a file prints its confirmation on standard error, keeping standard output empty.
    EXPECT_EQ(file.err, "quillon-setup: Wrote the Quillon Setup diskette to " + image.string() + ".\n");
    EXPECT_EQ(read_bytes(image), expected_diskette);

    // With drive A: formatted at 720 instead of the 1440 used elsewhere, the build cannot use it
    // and reports the drive message with status 1.
    format_drive_a(720);
    const Outcome wrong = unattended({"--build-diskette", "A:"});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.err.find("Error: Unable to open drive."), std::string::npos) << wrong.err;
}

TEST_F(Unattended, DriveLettersAreTakenAsTypedAndNamesThatLookLikeDrivesAreRefused) {
    fs::copy_file(drive_a, scratch / "b.img");
    // Each form of the letter maps to A: (drive_a) or B: (scratch/b.img): lower or upper case,
    // with a backslash, with a slash or bare. Both drives are freshly formatted before each case,
    // so each check sees only this run's write.
    for (const char* typed : {"a:", "A:\\", "b:/", "B:"}) {
        SCOPED_TRACE(typed);
        const fs::path drive = typed[0] == 'a' || typed[0] == 'A' ? drive_a : scratch / "b.img";
        format_drive_a(1440);
        fs::remove(scratch / "b.img");
        fs::copy_file(drive_a, scratch / "b.img");
        const Outcome o = unattended({"--build-diskette", typed});
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(read_bytes(drive), expected_diskette);
    }

    // Relative names land in the current folder: the scratch folder here.
    const fs::path before = fs::current_path();
    // Relative names below resolve in scratch, so any file wrongly made shows up in
    // names_in(scratch). The earlier folder is restored at the end of the test.
    fs::current_path(scratch);
    const std::vector<std::string> names = names_in(scratch);
    struct Case {
        const char* target;
        const char* message;
    };
    for (const Case& c : {Case{"A", "looks like a drive"}, Case{"b", "looks like a drive"},
                          Case{"fd0", "looks like a drive"}, Case{"sdb", "looks like a drive"},
                          Case{"sda1", "looks like a drive"}, Case{"xvda", "looks like a drive"},
                          Case{"sr0", "looks like a drive"}, Case{"loop7", "looks like a drive"},
                          Case{"mmcblk0p1", "looks like a drive"}, Case{"nvme0n1p2", "looks like a drive"},
                          Case{" A:", "looks like a drive"}, Case{"A: ", "looks like a drive"},
                          Case{"C:", "C: is not a diskette drive"}, Case{"z:\\", "not a diskette drive"}}) {
        SCOPED_TRACE(c.target);
        const Outcome o = unattended({"--build-diskette", c.target});
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        // No refused case may leave a file behind.
        EXPECT_EQ(names_in(scratch), names);
    }
    // With a folder part, such a name is an image file; so is a name of
    // another shape.
    for (const char* image : {"./fd0", "sd", "nvme0", "loop", "fd0.img"}) {
        SCOPED_TRACE(image);
        const Outcome file = unattended({"--build-diskette", image});
        EXPECT_EQ(file.status, 0) << file.err;
        EXPECT_EQ(read_bytes(scratch / image), expected_diskette);
    }
    // And so is a file that is there: the user's own.
    write_bytes(scratch / "b", Bytes{'o', 'l', 'd'});
    const Outcome there = unattended({"--build-diskette", "b"});
    EXPECT_EQ(there.status, 0) << there.err;
    EXPECT_EQ(read_bytes(scratch / "b"), expected_diskette);
    fs::current_path(before);
}

TEST_F(Unattended, ANewNameAmongTheSystemsDevicesIsRefused) {
    // The pid keeps the name unique. symlink_status also finds a dangling link, and the remove
    // comes before the expectations so a failed check still leaves nothing among the devices.
    const std::string name = "/dev/quillon-test-" + std::to_string(::getpid());
    const Outcome o = unattended({"--build-diskette", name.c_str()});
    const bool made = fs::exists(fs::symlink_status(name));
    fs::remove(name);
    EXPECT_FALSE(made) << "a file was made among the devices";
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(name + ": no such device"), std::string::npos) << o.err;
}

// Targets that can never take the image are refused before the build, with
// their reason; links are followed; a FIFO or character device is written
// in place. Around each: the program's own file as it was, no fresh file left.
TEST_F(Unattended, ImageFileTargetsFollowTheOutputRule) {
    const fs::path out = scratch / "out";
    fs::create_directories(out / "folder");
    write_bytes(out / "read-only.img", Bytes{'r', 'o'});
    fs::permissions(out / "read-only.img", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // self.img leads to the program, so the program must be recognised even when reached through a
    // link.
    fs::create_symlink(program, out / "self.img");
    write_bytes(out / "real.img", Bytes{'o', 'l', 'd'});
    // The relative link resolves inside out: the build must write real.img and leave link.img a
    // link.
    fs::create_symlink("real.img", out / "link.img");
    fs::create_symlink("missing.img", out / "dangling.img");
    // Making device nodes needs root, so the null and full cases run only as root.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::mknod((out / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        ASSERT_EQ(::mknod((out / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
    }
    // Taken once before the loop, so a change to the program's file is caught at the first case
    // that makes it.
    const FileState self(program);
    struct Case {
        fs::path target;
        int status;
        std::string message;
    };
    std::vector<Case> cases = {
        {out / "folder", 1, (out / "folder").string() + ": is a folder"},
        {program, 1, program.string() + ": is this setup program itself; it is not replaced"},
        {out / "self.img", 1, (out / "self.img").string() + ": is this setup program itself"},
        {out / "read-only.img", 1, (out / "read-only.img").string() + ": is read-only; it is not replaced"},
        {out / "dangling.img", 1, (out / "dangling.img").string() + ": No such file or directory"},
        {out / "no-folder" / "x.img", 1, (out / "no-folder").string() + ": No such file or directory"},
        {out / "link.img", 0, "Wrote the Quillon Setup diskette"},
    };
    if (root) {
        cases.push_back({out / "null", 0, "Wrote the Quillon Setup diskette"});
        cases.push_back({out / "full", 1, (out / "full").string() + ": No space left on device"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.string());
        // The listing before each case, compared after it, shows that no temporary file stayed and
        // nothing was replaced, even on failure.
        const std::vector<std::string> names = names_in(out);
        const Outcome o = unattended({"--build-diskette", c.target.c_str()});
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_EQ(names_in(out), names) << "a file was added or one was replaced";
        EXPECT_TRUE(FileState(program) == self) << "the program's own file changed";
    }
    // read-only.img kept its bytes: the build did not get round its permissions by replacing it.
    EXPECT_EQ(read_bytes(out / "read-only.img"), (Bytes{'r', 'o'}));
    EXPECT_TRUE(fs::is_symlink(out / "link.img"));
    EXPECT_EQ(read_bytes(out / "real.img"), expected_diskette);
    if (root) {
        EXPECT_TRUE(fs::is_character_file(out / "null"));
        EXPECT_TRUE(fs::is_character_file(out / "full"));
    }

    // A FIFO takes the image as it comes.
    ASSERT_EQ(::mkfifo((out / "fifo").c_str(), 0600), 0);
    Bytes received;
    // Opening a FIFO for reading blocks until a writer opens it, so the reader runs on its own
    // thread. join then waits until the writer has closed it and every byte has arrived.
    std::thread reader([&] { received = read_bytes(out / "fifo"); });
    const Outcome fifo = unattended({"--build-diskette", (out / "fifo").c_str()});
    reader.join();
    EXPECT_EQ(fifo.status, 0) << fifo.err;
    EXPECT_EQ(received, expected_diskette);
    // The FIFO was written in place, not replaced by a regular file.
    EXPECT_TRUE(fs::is_fifo(out / "fifo"));
}

// A writable file in a folder the user may not write: the folder is named.
TEST_F(Unattended, AnUnwritableFolderIsNamed) {
    const fs::path out = scratch / "locked";
    fs::create_directories(out);
    write_bytes(out / "diskette.img", Bytes{'o', 'l', 'd'});
    // The file itself is open to everyone, so a refusal can come only from the folder that holds
    // it.
    fs::permissions(out / "diskette.img", fs::perms::all);
    // Everyone may read and search the folder, but no one may write it.
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::string target = (out / "diskette.img").string();
    // Root may write anywhere: as root the child takes another user's rights.
    const Ended e = in_child({"--build-diskette", target.c_str()}, [] {
        // Runs in the child only. Root gives up its rights to another group and user, group first
        // because setgid needs root. If either call fails, status 99 makes the check below fail.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(99);
        }
    });
    // Write access is given back before the expectations, so the folder is writable again whatever
    // they find.
    fs::permissions(out, fs::perms::owner_all);
    EXPECT_EQ(e.status, 1) << e.err;
    EXPECT_NE(e.err.find(out.string() + ": Permission denied"), std::string::npos) << e.err;
    EXPECT_EQ(read_bytes(out / "diskette.img"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(names_in(out), std::vector<std::string>{"diskette.img"});
}

// Ctrl+C, a closed terminal, a termination request or a broken pipe during
// the build: the build stops after its cylinder, says so, leaves no image
// and keeps the earlier file.
TEST_F(Unattended, ASignalDuringTheBuildStopsItAndLeavesNoFile) {
    const fs::path out = scratch / "out";
    fs::create_directories(out);
    const std::string target = (out / "setup.img").string();
    // Each signal gets its own child, and the old file is written again before each.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(strsignal(signal));
        write_bytes(target, Bytes{'o', 'l', 'd'});
        const Ended e = in_child(
            {"--build-diskette", target.c_str()}, [] { ::setenv("QUILLON_TEST_PUMP_DELAY_MS", "20", 1); },
            [&](pid_t child) {
                // Mid-build: once the fresh file holds a few cylinders.
                for (int wait = 0; wait < 1000; ++wait) {
                    bool started = false;
                    for (const auto& entry : fs::directory_iterator(out)) {
                        std::error_code ignored;
                        // rfind with position 0 is a prefix test on the file name.
                        started = started || (entry.path().filename().string().rfind(".setup.img.", 0) == 0 &&
                                              fs::file_size(entry.path(), ignored) >= 3 * track_bytes);
                    }
                    if (started) {
                        break;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                ::kill(child, signal);
            });
        // signal 0 and status 1 mean the program caught the signal and exited by itself rather
        // than being killed by it.
        EXPECT_EQ(e.signal, 0);
        EXPECT_EQ(e.status, 1) << e.err;
        EXPECT_NE(e.err.find("quillon-setup: stopped before the diskette was complete\n"), std::string::npos)
            << e.err;
        EXPECT_EQ(e.out, "");
        // Only setup.img remains: the temporary file is gone and the old contents are untouched.
        EXPECT_EQ(names_in(out), std::vector<std::string>{"setup.img"});
        EXPECT_EQ(read_bytes(target), (Bytes{'o', 'l', 'd'}));
    }
}

// Standard output carries only what was asked for; the libraries' reports
// and the decoding failure are plain lines on standard error.
TEST_F(Unattended, ADecodingFailureIsOnePlainLineOnStandardError) {
    Bytes image = setup_image;
    // Flipping every bit of one byte in a record of the carried image, then repacking the program,
    // makes decoding fail its CRC check.
    image[record_offsets(image)[5] + 4 + 40] ^= 0xFF;
    repack_program(image);
    const fs::path target = scratch / "setup.img";
    const Outcome o = unattended({"--build-diskette", target.c_str()});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("quillon-setup: Error: Failed CRC"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("\nquillon-setup: Error Decompressing.\n"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("PLEASE WRITE DOWN"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("OK button"), std::string::npos) << o.err;
    // Exactly two newlines: the CRC report and the decompressing line, with no dialog wording.
    std::size_t lines = 0;
    for (const char ch : o.err) {
        lines += ch == '\n' ? 1 : 0;
    }
    EXPECT_EQ(lines, 2u) << o.err;
    EXPECT_FALSE(fs::exists(target));

    // A successful build afterwards also leaves standard output empty.
    const Outcome good = unattended({"--build-diskette", (scratch / "other.img").c_str()});
    EXPECT_EQ(good.out, "") << "a build prints nothing on standard output";
}

// Output that cannot be written is a failure, not a silent success.
TEST_F(Unattended, AListThatCannotBeWrittenFails) {
    // A pipe whose reader is gone (SIGPIPE ignored, as a shell may leave it).
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    // The read end was closed before the fork, so the pipe has no reader. With SIGPIPE ignored in
    // the child, writing to it fails with EPIPE instead of killing the child.
    const Ended piped = in_child({"--list"}, [&] {
        ::signal(SIGPIPE, SIG_IGN);
        ::dup2(ends[1], STDOUT_FILENO);
    });
    ::close(ends[1]);
    EXPECT_EQ(piped.status, 1);
    EXPECT_NE(piped.err.find("quillon-setup: cannot write standard output: Broken pipe"), std::string::npos)
        << piped.err;

    const fs::path full = scratch / "full";
    // full is made in scratch. mknod fails without root, and the rest of the test is then skipped.
    if (::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
        GTEST_SKIP() << "a device node of the test's own needs root";
    }
    // Every command that prints to standard output must see its write fail, even when stdio
    // reports the failure only at flush, and exit with 1.
    for (const char* command : {"--list", "--help", "--version"}) {
        SCOPED_TRACE(command);
        const Ended e = in_child({command}, [&] {
            const int fd = ::open(full.c_str(), O_WRONLY);
            ::dup2(fd, STDOUT_FILENO);
        });
        EXPECT_EQ(e.status, 1);
        EXPECT_NE(e.err.find("quillon-setup: cannot write standard output: No space left on device"),
                  std::string::npos)
            << e.err;
    }
}

}  // namespace
}  // namespace wizard_test
