// The bootable CD image that a build writes to an image file named *.iso:
// the diskette the build decoded and checked at sector 27, the manuals after
// it, the same bytes from every run; a stop or a failure leaves no file and
// any earlier file as it was. Independent readers and the emulator check the
// program's image in cd_image_test.sh.
#include "image_file_types.h"
#include "wizard_fixture.h"

namespace wizard_test {
namespace {

// Every sector offset below counts these 2048-byte CD sectors, so sector 26 starts at byte 53248
// and sector 27 at byte 55296.
constexpr std::size_t cd_sector = 2048;
// The four manuals the disc must carry beside README.TXT; the failure test rebuilds the archive
// from only the first three of them, which leaves out the Advanced Manual's PDF.
const char* const manual_names[] = {"Quillon Getting Started Manual.htm", "Quillon Getting Started Manual.pdf",
                                    "Quillon Advanced Manual.htm", "Quillon Advanced Manual.pdf"};

// Reads a little-endian u32; only the top byte is cast first, because a byte promoted to int and
// shifted left by 24 can reach the sign bit.
std::uint32_t le32_at(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The files of the Joliet root directory (sector 26): name -> their bytes.
std::map<std::string, Bytes> joliet_files(const Bytes& iso) {
    std::map<std::string, Bytes> files;
    std::size_t at = 26 * cd_sector;
    // The walk ends at the end of sector 26 or at a record whose length byte is zero, which marks
    // that no further records follow in the sector.
    while (at < 27 * cd_sector && iso[at] != 0) {
        const std::size_t id_length = iso[at + 32];
        std::string name;
        // Joliet names are UCS-2 big-endian, so the second byte of each pair is the character's
        // low byte; a 16-byte identifier gives 8 characters, and an odd trailing byte is dropped.
        for (std::size_t i = 0; i + 1 < id_length; i += 2) {
            name += static_cast<char>(iso[at + 33 + i + 1]);
        }
        // In an ISO 9660 directory record, offsets 2 and 10 hold the little-endian copies of the
        // extent's first sector and of the data length.
        const std::size_t extent = le32_at(iso, at + 2);
        const std::size_t length = le32_at(iso, at + 10);
        // Records with the directory flag set, such as the root's own entries for itself and its
        // parent, are skipped, and so is any file whose data would run past the image's end, so
        // the copy never reads out of range.
        if ((iso[at + 25] & 0x02) == 0 && extent * cd_sector + length <= iso.size()) {
            files[name] = Bytes(iso.begin() + static_cast<std::ptrdiff_t>(extent * cd_sector),
                                iso.begin() + static_cast<std::ptrdiff_t>(extent * cd_sector + length));
        }
        // The first byte of each record is its own length, which steps to the next record.
        at += iso[at];
    }
    return files;
}

// Changes the original size that the archive's directory records for a
// member: a "TeCMP4" archive without a CRC trailer, its directory offset in
// the 14-byte trailer, each record a u16 name length, the name, then u32
// time, UTC time, attributes and original size.
void set_original_size(Bytes& archive, const std::string& member, std::uint32_t size) {
    // The trailer is the archive's last 14 bytes: the 6-byte magic first and the directory's
    // offset as a u32 at its byte 10.
    const std::size_t trailer = archive.size() - 14;
    ASSERT_EQ(std::string(archive.begin() + static_cast<std::ptrdiff_t>(trailer),
                          archive.begin() + static_cast<std::ptrdiff_t>(trailer + 6)),
              "TeCMP4");
    std::size_t at = le32_at(archive, trailer + 10);
    while (at < trailer) {
        // Each record starts with its name length as a little-endian u16, with the name right
        // after it.
        const std::size_t length = archive[at] | archive[at + 1] << 8;
        const std::string name(archive.begin() + static_cast<std::ptrdiff_t>(at + 2),
                               archive.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
        if (name == member) {
            for (int i = 0; i < 4; ++i) {
                // Past the name, three u32 fields (time, UTC time, attributes) put the original
                // size at +12; 0x7FFFFFFF is stored as the bytes FF FF FF 7F.
                archive[at + 2 + length + 12 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
            }
            return;
        }
        // Each record is 2 length bytes, the name, then 32 bytes of fields, which gives the next
        // record's start.
        at += 2 + length + 32;  // the eight u32 fields of the current form
    }
    // Reached only when the walk came to the trailer without meeting the member.
    FAIL() << member << " is not in the archive";
}

class CdImageBuild : public WizardBench {
protected:
    // From the drive page with "Image file..." chosen, the build to target.
    void build(FakeView& on_view, TFMainform& form, const fs::path& target) {
        reach_drive_page(on_view, form, 2);
        on_view.chosen_image = target.string();
        // The build's standard output is captured and then thrown away so it does not clutter the
        // test log.
        testing::internal::CaptureStdout();
        form.BNextClick();
        testing::internal::GetCapturedStdout();
    }
};

TEST_F(CdImageBuild, TheDisketteLiesAtSector27AndTheManualsFollowIt) {
    const fs::path out = scratch / "out";
    fs::create_directories(out);
    Bytes first;
    // The mixed-case ".Iso" must still give a CD image, and the two runs must write the very same
    // bytes.
    for (const char* name : {"setup.iso", "again.Iso"}) {
        SCOPED_TRACE(name);
        FakeView fresh;
        TFMainform form(fresh);
        build(fresh, form, out / name);
        EXPECT_EQ(form.Page, WizardPage::complete);
        // A successful build shows no message box; if one appears, the journal is printed.
        EXPECT_TRUE(fresh.boxes().empty()) << testing::PrintToString(fresh.journal);
        const Bytes iso = read_bytes(out / name);
        // 720 CD sectors are 1,474,560 bytes, a 1.44 MB diskette, so a whole diskette starting at
        // sector 27 must fit inside the image.
        ASSERT_GT(iso.size(), (27 + 720) * cd_sector);
        EXPECT_EQ(iso.size() % cd_sector, 0u);
        EXPECT_TRUE(std::equal(expected_diskette.begin(), expected_diskette.end(),
                               iso.begin() + static_cast<std::ptrdiff_t>(27 * cd_sector)));
        const std::map<std::string, Bytes> files = joliet_files(iso);
        // The four manuals plus README.TXT, and nothing else.
        EXPECT_EQ(files.size(), 5u);
        for (const char* manual : manual_names) {
            EXPECT_EQ(files.count(manual), 1u) << manual;
            if (files.count(manual) != 0) {
                EXPECT_EQ(files.at(manual), read_bytes(fs::path(PAYLOAD_MEMBER_DIR) / manual)) << manual;
            }
        }
        ASSERT_EQ(files.count("README.TXT"), 1u);
        const std::string readme(files.at("README.TXT").begin(), files.at("README.TXT").end());
        EXPECT_NE(readme.find("This disc starts Quillon Setup."), std::string::npos) << readme;
        if (first.empty()) {
            first = iso;
        } else {
            EXPECT_TRUE(iso == first) << "two builds wrote different bytes";
        }
    }
    // Only the two images are in the folder, so no temporary or partial file was left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 2);
    EXPECT_EQ(read_bytes(drive_a), fresh_drive_a);  // no drive was touched
}

TEST_F(CdImageBuild, FailedOrStoppedBuildsLeaveNothingAndKeepTheEarlierFile) {
    const fs::path out = scratch / "out";
    const fs::path target = out / "setup.iso";
    Bytes damaged = setup_image;
    // Flips every bit of one byte inside the eighth record that record_offsets finds, so the
    // repacked program carries a setup image whose content no longer checks out.
    damaged[record_offsets(damaged)[7] + 4 + 40] ^= 0xFF;
    const Bytes earlier{'o', 'l', 'd'};
    for (const std::string what :
         {"stopped", "damaged track", "manual missing", "manual claims 2 GiB", "unwritable folder"}) {
        SCOPED_TRACE(what);
        // Each case starts from a folder whose only file is target holding "old", which the checks
        // after the build expect to find unchanged.
        fresh_attempt(out, target, earlier);
        FakeView fresh;
        TFMainform form(fresh);
        fs::path chosen = target;
        if (what == "stopped") {
            stop_build_at(fresh, 20);
        } else if (what == "damaged track") {
            repack_program(damaged);
        } else if (what == "manual missing") {
            // The setup image and three manuals: the Advanced Manual's PDF is gone.
            const fs::path members = PAYLOAD_MEMBER_DIR;
            std::string command = std::string(QARC) + " create " + quoted(program) + " " +
                                  quoted(members / "diskbldr.img");
            for (int i = 0; i < 3; ++i) {
                command += " " + quoted(members / manual_names[i]);
            }
            fs::remove(program);
            ASSERT_EQ(run(command + " >/dev/null"), 0) << command;
        } else if (what == "manual claims 2 GiB") {
            Bytes archive = read_bytes(program);
            // 0x7FFFFFFF is one byte short of 2 GiB, far more than the member's real data holds.
            set_original_size(archive, "Quillon Advanced Manual.pdf", 0x7FFFFFFF);
            write_bytes(program, archive);
        } else {
            // The parent folder is never created, so the image file cannot be created there.
            chosen = out / "missing-folder" / "setup.iso";
        }
        build(fresh, form, chosen);
        // Every failing or stopped case returns the wizard to the drive page.
        EXPECT_EQ(form.Page, WizardPage::drive);
        EXPECT_EQ(read_bytes(target), earlier);
        EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
        if (what == "manual missing" || what == "manual claims 2 GiB") {
            EXPECT_EQ(fresh.boxes(), (std::vector<std::string>{"box Error: " + std::string(text_corrupted)}));
        } else if (what == "unwritable folder") {
            ASSERT_EQ(fresh.boxes().size(), 1u);
            // rfind from position 0 can match only at the start, so this checks the message's
            // opening words and lets any detail follow.
            EXPECT_EQ(fresh.boxes()[0].rfind("box Error: Unable to create the image file.", 0), 0u);
        }
    }
}

TEST_F(CdImageBuild, UnattendedModeWritesACdImageForANameEndingInIso) {
    const fs::path target = scratch / "setup.iso";
    const Outcome o = unattended({"--build-diskette", target.c_str()});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "quillon-setup: Wrote the Quillon Setup CD image to " + target.string() + ".\n");
    const Bytes iso = read_bytes(target);
    ASSERT_GT(iso.size(), 16 * cd_sector + 6);
    // Bytes 1 to 5 of sector 16 hold the standard identifier of the first ISO 9660 volume
    // descriptor.
    EXPECT_EQ(std::string(iso.begin() + 16 * cd_sector + 1, iso.begin() + 16 * cd_sector + 6), "CD001");
    const Outcome help = unattended({"--help"});
    EXPECT_NE(help.out.find("--build-diskette FILE.iso"), std::string::npos) << help.out;
}

TEST(ImageFileTypes, TheNameOrTheChosenTypeDecides) {
    const struct {
        const char* name;
        std::size_t chosen;
        const char* handed_on;
        std::size_t written;
    } cases[] = {
        {"setup", cd_image_type, "setup.iso", cd_image_type},
        {"setup", diskette_image_type, "setup.img", diskette_image_type},
        {"setup.iso", diskette_image_type, "setup.iso", cd_image_type},  // the name's extension wins
        {"setup.IMG", cd_image_type, "setup.IMG", diskette_image_type},
        {"setup.ISO", diskette_image_type, "setup.ISO", cd_image_type},
        {"setup.iso.bak", cd_image_type, "setup.iso.bak.iso", cd_image_type},
        {"/tmp/.iso", cd_image_type, "/tmp/.iso.iso", cd_image_type},  // a hidden file's name, no extension
        {"C:\\Images\\setup", cd_image_type, "C:\\Images\\setup.iso", cd_image_type},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The chosen type's extension is appended only when the name has no recognized extension
        // of its own, in either case; "setup.iso.bak" ends in ".bak" and so gets ".iso" added, and
        // "/tmp/.iso" counts as having no extension at all.
        const std::string handed_on = image_file_name_for_type(c.name, c.chosen);
        EXPECT_EQ(handed_on, c.handed_on);
        EXPECT_EQ(image_file_type_of(handed_on), c.written);
    }
    EXPECT_EQ(image_file_type_of("quillon-setup.img"), diskette_image_type);
    // Without a chosen type, as in unattended mode, only a name ending in ".iso" gives a CD image.
    EXPECT_EQ(image_file_type_of("setup"), diskette_image_type);  // unattended: any other name is a diskette image
    EXPECT_STREQ(image_file_types[diskette_image_type].description, "Diskette image (*.img)");
    EXPECT_STREQ(image_file_types[cd_image_type].description, "Bootable CD image (*.iso)");
}

}  // namespace
}  // namespace wizard_test
