// qarc probe, run as the tool itself.
#include "floppy_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using floppy_test::ScratchDir;

// Result of one run of the tool: its exit code, or -1 when the process could not be started or did
// not exit normally.
struct ProbeRun {
    int status;
    std::string output;  // standard output and standard error
};

// Runs the built qarc binary's probe subcommand through the shell and collects everything it
// prints. environment goes before the command unquoted, so it can hold variable assignments such
// as QUILLON_DRIVE_A='...' or a wrapper command such as timeout 20. arguments are also passed
// unquoted, so callers wrap paths in single quotes themselves.
ProbeRun probe(const std::string& arguments, const std::string& environment = "") {
    // 2>&1 sends error messages into the same pipe, so tests compare everything the tool printed
    // as one string.
    const std::string command =
        environment + " '" QUILLON_BINARY_DIR "/tools/qarc/qarc' probe " + arguments + " 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ProbeRun run{-1, {}};
    if (pipe == nullptr) {
        return run;
    }
    char chunk[256];
    // fgets hands back long lines in pieces of up to 255 bytes; appending the pieces rebuilds the
    // output unchanged.
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) {
        run.output += chunk;
    }
    const int status = ::pclose(pipe);
    // pclose returns a wait status. Only a normal exit yields its code; a process ended by a
    // signal is reported as -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(QarcProbe, PrintsTheGeometryOfAnImage) {
    ScratchDir scratch;
    const std::string image = scratch.file("fat.img");
    floppy_test::make_fat_image(image);
    const auto before = floppy_test::read_file(image);
    // 2880 sectors / (18 per track × 2 heads) = 80 cylinders.
    const std::string line = "media 7, 2880 sectors, 18 sectors per track, 2 heads, 80 cylinders\n";

    ProbeRun run = probe("'" + image + "'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, line);

    // Drive letters are resolved through QUILLON_DRIVE_A and QUILLON_DRIVE_B, and the lower-case
    // b: form is accepted too.
    run = probe("A:", "QUILLON_DRIVE_A='" + image + "'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, line);
    run = probe("b:", "QUILLON_DRIVE_B='" + image + "'");
    EXPECT_EQ(run.output, line);

    // Probing must leave the image unchanged, byte for byte.
    EXPECT_EQ(floppy_test::read_file(image), before);
}

TEST(QarcProbe, OtherFormatsOfTheTable) {
    ScratchDir scratch;
    const std::string image = scratch.file("hand.img");
    // 1440 / (9 × 2) = 80 cylinders again; media byte 0xF9 with this geometry is reported as media
    // 5.
    floppy_test::write_image(image, floppy_test::boot_sector(0xF9, 1440, 9, 2), 1440);
    ProbeRun run = probe("'" + image + "'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "media 5, 1440 sectors, 9 sectors per track, 2 heads, 80 cylinders\n");
}

TEST(QarcProbe, FailuresSayWhy) {
    ScratchDir scratch;
    const std::string missing = scratch.file("missing.img");
    ProbeRun run = probe("'" + missing + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "qarc: " + missing + ": cannot open or read: No such file or directory\n");

    const std::string odd = scratch.file("odd.img");
    // Media byte 0xF0 combined with a 1440-sector, 9-per-track layout is expected to match no
    // known format.
    floppy_test::write_image(odd, floppy_test::boot_sector(0xF0, 1440, 9, 2), 1440);
    run = probe("'" + odd + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "qarc: " + odd + ": not a known diskette format\n");

    // With no path the tool still fails with status 1 and a message starting "qarc: "; the rest of
    // the wording is not pinned.
    run = probe("");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("qarc: "), std::string::npos);
}

TEST(QarcProbe, AnImageShorterThanItsFormatOrAFifoIsRefused) {
    ScratchDir scratch;
    struct Case {
        std::size_t sectors;
        int status;
    };
    // The boot sector describes 2880 × 512 = 1474560 bytes. An image of 1 sector (512 bytes) or
    // 2879 sectors (1473536 bytes) is refused, and a full 2880-sector image is accepted.
    for (const Case c : {Case{1, 1}, Case{2879, 1}, Case{2880, 0}}) {
        SCOPED_TRACE(c.sectors);
        const std::string image = scratch.file("short.img");
        floppy_test::write_image(image, floppy_test::boot_sector(0xF0, 2880, 18, 2), c.sectors);
        const ProbeRun run = probe("'" + image + "'");
        EXPECT_EQ(run.status, c.status) << run.output;
        if (c.status != 0) {
            EXPECT_EQ(run.output, "qarc: " + image + ": holds " + std::to_string(c.sectors * 512) +
                                      " bytes, but its boot sector describes 1474560 (media 7)\n");
        }
    }
    // A FIFO without a writer would block the reader for ever.
    const std::string fifo = scratch.file("fifo.img");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // timeout 20 turns a probe that blocks on the FIFO into a non-zero exit instead of a hung
    // test. The expected status 1 means the tool must refuse the FIFO without blocking.
    const ProbeRun run = probe("'" + fifo + "'", "timeout 20");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "qarc: '" + fifo + "' is not an ordinary file or block device\n");
}

TEST(QarcProbe, RefusesAnImageAWriterHolds) {
    ScratchDir scratch;
    const std::string image = scratch.file("held.img");
    floppy_test::make_fat_image(image);
    // O_CLOEXEC keeps this descriptor out of the shell that popen starts.
    const int fd = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // LOCK_NB makes the test fail at once, rather than wait, if the lock cannot be taken.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    // The lock is held across the whole run and released only after it.
    const ProbeRun run = probe("'" + image + "'");
    ::close(fd);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("cannot open or read"), std::string::npos) << run.output;
}

}  // namespace
