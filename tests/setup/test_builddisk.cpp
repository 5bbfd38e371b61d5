// The disk build against diskette image files behind drive A:, through the
// fake toolkit: the diskette written, the progress, every failure's messages
// in their order, stops and closes during a build, and image-file targets.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include "disketteimagefile.h"
#include "wrapped_file_calls.h"
#include "wizard_fixture.h"

namespace wizard_test {
namespace {

using Journal = std::vector<std::string>;

// Builds the progress positions a full build must report, in order: 0 for the page reset, then c *
// 100 / 80 for each cylinder c from 0 to 79, then 100 and a final 0. The list holds 83 values.
// Integer division rounds down, so cylinder 1 gives 1, cylinder 3 gives 3 and cylinder 40 gives
// 50.
std::vector<int> full_progress() {
    std::vector<int> positions{0};  // page 3 resets the bar
    for (int c = 0; c < 80; ++c) {
        positions.push_back(c * 100 / 80);
    }
    positions.push_back(100);
    positions.push_back(0);
    return positions;
}

// Fixture for disk builds. It adds a way to make a setup image with one truncated track, and a
// build step that captures standard output so decoding messages can be compared exactly.
class DiskBuild : public WizardBench {
public:
    // The setup image with track c's record replaced by one block of the
    // engine's format (made by qarc) that decodes to the first bytes of that
    // track only.
    Bytes image_with_short_track(std::size_t c, std::size_t bytes) {
        // Both scratch files are overwritten on each call, so each call leaves only its own block
        // behind.
        const fs::path data = scratch / "short.bin";
        const fs::path block = scratch / "short.block";
        const Bytes track = cylinder(expected_diskette, c);
        // Only the first `bytes` bytes of the expected track are kept. The caller must pass a
        // value no larger than the track length.
        write_bytes(data, Bytes(track.begin(), track.begin() + static_cast<std::ptrdiff_t>(bytes)));
        // A nonzero exit from qarc fails the test, but the code goes on and reads whatever block
        // file exists.
        EXPECT_EQ(run(std::string(QARC) + " compress " + quoted(data) + " " + quoted(block) + " >/dev/null"), 0);
        const Bytes record = read_bytes(block);
        // Record c runs from offsets[c] to offsets[c + 1], so c + 1 must be a valid index.
        const std::vector<std::size_t> offsets = record_offsets(setup_image);
        Bytes image(setup_image.begin(), setup_image.begin() + static_cast<std::ptrdiff_t>(offsets[c]));
        // Writes the block length as a 4-byte little-endian prefix, low byte first. For example, a
        // size of 0x1234 becomes 34 12 00 00. This is the same 4-byte prefix that other cases skip
        // with "+ 4".
        for (int shift = 0; shift < 32; shift += 8) {
            image.push_back(static_cast<std::uint8_t>(record.size() >> shift));
        }
        image.insert(image.end(), record.begin(), record.end());
        // Resumes at the start of the next record, so every record after c keeps its original
        // bytes and position relative to the others.
        image.insert(image.end(), setup_image.begin() + static_cast<std::ptrdiff_t>(offsets[c + 1]),
                     setup_image.end());
        return image;
    }

protected:

    // Runs the build from the drive page; returns what it wrote to stdout.
    std::string build(TFMainform& form) {
        // The decoder prints its failures to stdout, so the click is bracketed by capture to check
        // for them.
        testing::internal::CaptureStdout();
        form.BNextClick();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(DiskBuild, GoodBuildWritesTheDisketteAndFinishes) {
    TFMainform form(view);
    reach_drive_page(form);
    // An empty capture means no decoding error was printed.
    EXPECT_EQ(build(form), "");
    EXPECT_EQ(view.positions, full_progress());
    EXPECT_EQ(read_bytes(drive_a), expected_diskette);
    // An empty journal means no library reports and no message boxes appeared during a good build.
    EXPECT_TRUE(view.journal.empty());
    EXPECT_EQ(form.Page, WizardPage::complete);
    EXPECT_EQ(view.visible_panel(), Control::Panel5);
    EXPECT_EQ(view.state(Control::BNext).caption, "&Finish");
    EXPECT_TRUE(view.state(Control::BNext).enabled);
    EXPECT_EQ(view.focused, Control::BNext);
    EXPECT_FALSE(view.state(Control::BCancel).enabled);
    EXPECT_FALSE(view.state(Control::BBack).enabled);
    EXPECT_EQ(view.dispatches, 81);  // the page paint, then once per cylinder

    form.BNextClick();  // Finish: closes without a question
    EXPECT_TRUE(view.closed);
    // Finish closes the window directly, so the journal holds only the close steps and no
    // confirmation box.
    EXPECT_EQ(view.journal, (Journal{"close", "closed"}));
}

TEST_F(DiskBuild, CloseBoxOnTheLastPageClosesWithoutAQuestion) {
    TFMainform form(view);
    reach_drive_page(form, 1);  // drive B:
    // Gives drive B: its own fresh diskette file. The checks below then show that the build wrote
    // only there and left drive A: as it was.
    fs::copy_file(drive_a, scratch / "b.img");
    build(form);
    ASSERT_EQ(form.Page, WizardPage::complete);
    EXPECT_EQ(read_bytes(scratch / "b.img"), expected_diskette);
    EXPECT_EQ(read_bytes(drive_a), fresh_drive_a);
    // On the complete page, the close box closes the window without a "Stop" or "Exit" question.
    view.request_close();
    EXPECT_TRUE(view.closed);
    EXPECT_TRUE(view.boxes().empty());
}

TEST_F(DiskBuild, FailuresShowTheirMessagesAndReturnToTheDrivePage) {
    struct Case {
        const char* what;
        std::function<void(DiskBuild&)> arrange;
        // Each expected entry only needs to be the start of the actual line, as checked below.
        Journal journal;           // reports and boxes, in order
        std::string out;           // standard output
        // Cylinders before this index must match the expected diskette, and cylinders after it
        // must be untouched.
        std::size_t cylinders;     // cylinders written as the diskette holds them
    };
    // One faulty drive is shared by reference across the write-failure cases. It is reset to a
    // default state at the start of each case.
    FaultyDrive faulty;
    const std::string unable = std::string("box Error: ") + text_unable_to_open_drive;
    const std::string corrupted = std::string("box Error: ") + text_corrupted;
    const std::vector<Case> cases = {
        {"720 KB diskette", [](DiskBuild& b) { b.format_drive_a(720); }, {unable}, "", 0},
        {"no diskette", [](DiskBuild& b) { fs::remove(b.drive_a); }, {unable}, "", 0},
        {"program without an archive",
         [](DiskBuild& b) { write_bytes(b.program, Bytes(4096, 0x90)); },
         {"report: Item not found", corrupted}, "", 0},
        {"damaged track 5",
         [](DiskBuild& b) {
             Bytes image = b.setup_image;
             // The "+ 4" skips the record's length prefix, and "+ 40" lands inside the compressed
             // payload. Inverting one byte there makes that track's check fail after cylinders 0
             // to 4 are written.
             const std::size_t at = record_offsets(image)[5] + 4 + 40;  // inside the payload
             image[at] ^= 0xFF;
             b.repack_program(image);
         },
         {"report: Failed CRC"}, "Error Decompressing.\n", 5},
        {"track 5 decodes short",
         [](DiskBuild& b) { b.repack_program(b.image_with_short_track(5, track_bytes - 432)); },
         {}, "Error Decompressing.\n", 5},
        {"wrong final CRC",
         [](DiskBuild& b) {
             Bytes image = b.setup_image;
             // Flips the lowest bit of the first byte of record 80, which follows the 80 track
             // records. All 80 cylinders are written before the CRC failure box appears.
             image[record_offsets(image)[80]] ^= 0x01;
             b.repack_program(image);
         },
         {std::string("box Error: ") + text_crc_failed}, "", 80},
        {"write fails at cylinder 12",
         [&faulty](DiskBuild&) {
             // The faulty drive counts in units of 36 per cylinder, so 12 * 36 is the first unit
             // of cylinder 12. Cylinders 0 to 11 are written before the failure.
             faulty.fail_write_at = 12 * 36;
             set_floppy_backend(&faulty);
         },
         {std::string("box Error: ") + text_error_writing}, "", 12},
        {"read-back differs at cylinder 30",
         [&faulty](DiskBuild&) {
             // A read-back mismatch at cylinder 30 is found only after that cylinder was written,
             // so 31 cylinders hold the expected data.
             faulty.corrupt_read_at = 30 * 36;
             set_floppy_backend(&faulty);
         },
         {std::string("box Error: ") + text_error_writing}, "", 31},
    };
    // Each case starts from a formatted 1440 KB drive A:, an untouched program archive, a reset
    // faulty drive and the reporting backend. Only then does the case apply its own damage.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        format_drive_a(1440);
        fs::remove(program);
        fs::copy_file(PAYLOAD_ARCHIVE, program);
        faulty = FaultyDrive{};
        set_floppy_backend(&reported);
        c.arrange(*this);
        // Each case gets a fresh view and form, so journals, progress and close state from earlier
        // cases cannot leak in.
        FakeView fresh;
        TFMainform form(fresh);
        reach_drive_page(fresh, form, 0);
        testing::internal::CaptureStdout();
        form.BNextClick();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);

        // The report text is only the start of the library's line.
        ASSERT_EQ(fresh.journal.size(), c.journal.size()) << testing::PrintToString(fresh.journal);
        for (std::size_t i = 0; i < c.journal.size(); ++i) {
            // rfind with position 0 returns 0 only when the line starts with the expected text.
            EXPECT_EQ(fresh.journal[i].rfind(c.journal[i], 0), 0u) << fresh.journal[i];
        }
        EXPECT_EQ(form.Page, WizardPage::drive);
        EXPECT_EQ(fresh.visible_panel(), Control::Panel3);
        EXPECT_TRUE(fresh.state(Control::BNext).enabled);
        EXPECT_TRUE(fresh.state(Control::BBack).enabled);
        EXPECT_EQ(fresh.state(Control::BCancel).caption, "Cancel");
        // After a failure, the bar must end at 0 again.
        EXPECT_EQ(fresh.positions.back(), 0);
        // A failed build must leave the close protocol idle, so a later close asks the usual
        // questions.
        EXPECT_EQ(form.Close().state(), CloseProtocol::State::idle);

        // Skipped when the drive file is missing or has another size, as in the "no diskette" and
        // 720 KB cases.
        if (fs::exists(drive_a) && fs::file_size(drive_a) == diskette_bytes) {
            const Bytes disk = read_bytes(drive_a);
            for (std::size_t cyl = 0; cyl < 80; ++cyl) {
                const bool written = cylinder(disk, cyl) == cylinder(expected_diskette, cyl);
                const bool untouched = cylinder(disk, cyl) == cylinder(fresh_drive_a, cyl);
                if (cyl < c.cylinders) {
                    EXPECT_TRUE(written) << "cylinder " << cyl;
                } else if (!(cyl == c.cylinders && !c.journal.empty() &&
                             c.journal.back().find("writing") != std::string::npos)) {
                    EXPECT_TRUE(untouched) << "cylinder " << cyl;
                }
            }
        }
        // Puts the reporting backend back before the next case. This way the local faulty drive is
        // not left installed once the loop ends.
        set_floppy_backend(&reported);
    }
}

TEST_F(DiskBuild, ASecondBuildAfterAFailureStartsFresh) {
    TFMainform form(view);
    fs::remove(drive_a);
    reach_drive_page(form);
    build(form);
    ASSERT_EQ(form.Page, WizardPage::drive);
    format_drive_a(1440);
    // Clears what the failed build recorded, so only the second build's progress and messages are
    // compared.
    view.journal.clear();
    view.positions.clear();
    build(form);
    EXPECT_EQ(form.Page, WizardPage::complete);
    EXPECT_EQ(view.positions, full_progress());
    EXPECT_EQ(read_bytes(drive_a), expected_diskette);
}

TEST_F(DiskBuild, StopConfirmedDuringCylinder40FinishesItAndWritesNoMore) {
    TFMainform form(view);
    reach_drive_page(form);
    int stops_asked = 0;
    view.on_dispatch = [&](int count) {
        // Dispatch 1 is the page paint, so dispatch 2 falls inside cylinder 0. A "no" answer must
        // let the build continue.
        if (count == 2) {  // during cylinder 0: answered no, the build goes on
            view.answers = {platform::id_no};
            view.request_close();
            ++stops_asked;
        }
        if (count == 42) {  // 1 page paint + cylinders 0..40
            // Cylinder 40 reports 40 * 100 / 80 = 50.
            EXPECT_EQ(view.state(Control::PBStatus).position, 50);
            view.answers = {platform::id_yes};
            view.request_close();
            ++stops_asked;
        }
    };
    EXPECT_EQ(build(form), "");
    EXPECT_EQ(stops_asked, 2);
    EXPECT_EQ(view.boxes(), (Journal{"box Confirm: Stop creating disk?", "box Confirm: Stop creating disk?"}));
    EXPECT_FALSE(view.closed);
    const Bytes disk = read_bytes(drive_a);
    for (std::size_t c = 0; c < 80; ++c) {
        // The confirmed stop lets cylinder 40 finish, so cylinders 0 to 40 are written and 41 to
        // 79 keep the fresh contents.
        EXPECT_EQ(cylinder(disk, c), c <= 40 ? cylinder(expected_diskette, c) : cylinder(fresh_drive_a, c))
            << "cylinder " << c;
    }
    expect_drive_page(form);
}

TEST_F(DiskBuild, AStopConfirmedWhileTheBuildingPageIsPaintedStartsNoBuild) {
    TFMainform form(view);
    reach_drive_page(form);
    view.on_dispatch = [&](int count) {
        // A stop confirmed at this point must end the build before any cylinder is written.
        if (count == 1) {  // the building page's paint, before the first cylinder
            view.answers = {platform::id_yes};
            view.request_close();
        }
    };
    build(form);
    EXPECT_EQ(view.boxes(), (Journal{"box Confirm: Stop creating disk?"}));
    EXPECT_FALSE(view.closed);
    // Only the paint dispatch happened, so no cylinder was processed.
    EXPECT_EQ(view.dispatches, 1);
    EXPECT_EQ(read_bytes(drive_a), fresh_drive_a);
    expect_drive_page(form);
}

TEST_F(DiskBuild, LeavingWhileAStopIsPendingClosesOnlyAfterTheBuildReleasedTheDrive) {
    TFMainform form(view);
    reach_drive_page(form);
    view.on_dispatch = [&](int count) {
        if (count == 42) {
            // Two "yes" answers are queued: the first for the stop question and the second for the
            // exit question.
            view.answers = {platform::id_yes, platform::id_yes};
            view.request_close();  // "Stop creating disk?" yes
            view.request_close();  // "Are you sure you wish exit?" yes
            EXPECT_FALSE(view.closed);
            // While the build still holds the drive, the close is only recorded as pending.
            EXPECT_TRUE(form.Close().building());
            EXPECT_EQ(form.Close().state(), CloseProtocol::State::close_after_build);
            view.request_close();  // asked already: nothing more
        }
    };
    build(form);
    // The window closes only after the build has returned.
    EXPECT_TRUE(view.closed);
    EXPECT_EQ(view.boxes(), (Journal{"box Confirm: Stop creating disk?", "box Confirm: Are you sure you wish exit?"}));
    EXPECT_EQ(view.journal.back(), "closed");
    EXPECT_FALSE(form.Close().building());
    EXPECT_EQ(form.Close().state(), CloseProtocol::State::closing);
    // The drive was released: it opens exclusively again.
    CFloppyDisk again;
    EXPECT_TRUE(cfd_open(again, 'A'));
}

TEST_F(DiskBuild, ImageFileBuildWritesTheImageAndLeavesNoTemporaryFile) {
    const fs::path target = scratch / "out" / "diskette.img";
    fs::create_directories(target.parent_path());
    // The old three bytes show that the target is replaced, not appended to.
    write_bytes(target, Bytes{'o', 'l', 'd'});
    TFMainform form(view);
    reach_drive_page(form, 2);
    view.chosen_image = target.string();
    build(form);
    EXPECT_EQ(form.Page, WizardPage::complete);
    EXPECT_TRUE(view.journal.empty()) << testing::PrintToString(view.journal);
    EXPECT_EQ(read_bytes(target), expected_diskette);
    // The folder holds exactly one entry, the target, so no temporary file was left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
    EXPECT_EQ(read_bytes(drive_a), fresh_drive_a);  // no drive was touched
}

TEST_F(DiskBuild, TheImageFileIsSyncedBeforeItTakesItsName) {
    const fs::path out = scratch / "out";
    fs::create_directories(out);
    // The canonical path makes this path compare equal to the paths the wrapped calls record.
    const fs::path target = fs::canonical(out) / "diskette.img";
    for (const int failure : {0, EIO}) {
        SCOPED_TRACE(failure);
        write_bytes(target, Bytes{'o', 'l', 'd'});
        FakeView fresh;
        TFMainform form(fresh);
        reach_drive_page(fresh, form, 2);
        fresh.chosen_image = target.string();
        wrapped_file_calls::calls.clear();
        // Makes the wrapped fsync fail with the given errno. A value of 0 leaves it working.
        wrapped_file_calls::fsync_failure = failure;
        testing::internal::CaptureStdout();
        form.BNextClick();
        testing::internal::GetCapturedStdout();
        // Cleared right away, so later file calls in the test are not affected.
        wrapped_file_calls::fsync_failure = 0;
        std::vector<std::string> calls;
        for (const std::string& call : wrapped_file_calls::calls) {
            // Keeps only calls on the hidden ".diskette.img." temporary file in this folder.
            if (call.find(out.filename().string() + "/.diskette.img.") != std::string::npos) {
                calls.push_back(call);
            }
        }
        ASSERT_FALSE(calls.empty());
        // Removes the 6-character "fsync " prefix from the first kept call, which the expected
        // lists below show is the fsync.
        const std::string fresh_file = calls[0].substr(6);
        // The temporary file sits in the target's folder, so the rename stays within one
        // directory.
        EXPECT_EQ(fs::path(fresh_file).parent_path(), target.parent_path());
        if (failure == 0) {
            // The data is synced before the rename, and nothing else touches the temporary file.
            EXPECT_EQ(calls, (std::vector<std::string>{"fsync " + fresh_file,
                                                       "rename " + fresh_file + " " + target.string()}));
            EXPECT_EQ(form.Page, WizardPage::complete);
            EXPECT_EQ(read_bytes(target), expected_diskette);
        } else {
            // After a failed fsync there is no rename. The target keeps its old bytes, and the box
            // names the target with the errno text.
            EXPECT_EQ(calls, (std::vector<std::string>{"fsync " + fresh_file}));
            EXPECT_EQ(form.Page, WizardPage::drive);
            ASSERT_EQ(fresh.boxes().size(), 1u);
            EXPECT_EQ(fresh.boxes()[0], "box Error: Error writing the image file.\n\n" + target.string() +
                                            ": Input/output error");
            EXPECT_EQ(read_bytes(target), (Bytes{'o', 'l', 'd'}));
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
    }
}

// In the window, where no signal is caught to stop the build, a signal that
// ends the program first removes the half-written image file.
TEST_F(DiskBuild, ASignalThatEndsTheProgramTakesTheHalfWrittenImageFileWithIt) {
    const fs::path out = scratch / "out";
    fs::create_directories(out);
    const fs::path target = out / "setup.img";
    for (const int signal : {SIGHUP, SIGINT, SIGTERM, SIGPIPE, SIGUSR1}) {
        SCOPED_TRACE(strsignal(signal));
        write_bytes(target, Bytes{'o', 'l', 'd'});
        // Flushes stdio buffers before fork, so the child cannot write the parent's pending output
        // a second time.
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            ::signal(signal, SIG_DFL);  // as a fresh program has it
            // Creating the image file and writing one track of 0xA5 bytes makes a half-written
            // file exist when the signal arrives.
            DisketteImageFile file;
            const Bytes track(track_bytes, 0xA5);
            if (!file.create(target.string()) || !file.write(track.data(), track.size())) {
                ::_exit(3);
            }
            ::kill(::getpid(), signal);
            ::_exit(4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Passes only when the child died from this same signal. Exit status 3 or 4 would fail
        // here.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        // Only the target is left in the folder, so the half-written file was removed before the
        // program ended.
        EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
        EXPECT_EQ(read_bytes(target), (Bytes{'o', 'l', 'd'}));
    }
}

TEST_F(DiskBuild, FailedOrStoppedImageFileBuildsLeaveNothingAndKeepTheEarlierFile) {
    const fs::path out = scratch / "out";
    const fs::path target = out / "diskette.img";
    // Inverts a payload byte of track 7, which makes the decoding of that track fail.
    Bytes damaged = setup_image;
    damaged[record_offsets(damaged)[7] + 4 + 40] ^= 0xFF;
    for (const std::string what : {"stopped", "damaged track", "unwritable folder"}) {
        SCOPED_TRACE(what);
        fresh_attempt(out, target, Bytes{'o', 'l', 'd'});
        FakeView fresh;
        TFMainform form(fresh);
        reach_drive_page(fresh, form, 2);
        fresh.chosen_image = target.string();
        if (what == "stopped") {
            stop_build_at(fresh, 20);
        } else if (what == "damaged track") {
            repack_program(damaged);
        } else {
            // A target inside a folder that does not exist makes creating the image file fail.
            fresh.chosen_image = (out / "missing-folder" / "diskette.img").string();
        }
        testing::internal::CaptureStdout();
        form.BNextClick();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(form.Page, WizardPage::drive);
        EXPECT_EQ(read_bytes(target), (Bytes{'o', 'l', 'd'}));
        // After a stop, a decoding failure or a creation failure alike, only the earlier target
        // remains in the folder.
        EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
        if (what == "unwritable folder") {
            ASSERT_EQ(fresh.boxes().size(), 1u);
            // The box must start with the creation error and name the missing folder with the "No
            // such file or directory" text.
            EXPECT_EQ(fresh.boxes()[0].rfind("box Error: Unable to create the image file.", 0), 0u);
            EXPECT_NE(fresh.boxes()[0].find((out / "missing-folder").string() + ": No such file or directory"),
                      std::string::npos)
                << fresh.boxes()[0];
        }
    }
}

}  // namespace
}  // namespace wizard_test
