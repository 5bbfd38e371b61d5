#include "cfloppydisk.h"
#include "floppy_test_support.h"

#include <gtest/gtest.h>

namespace {

using floppy_test::boot_sector;

struct ClassifyCase {
    const char* name;
    std::uint8_t descriptor;
    std::uint16_t total;
    std::uint16_t per_track;  // as stored, 16 bits
    std::uint16_t heads;      // as stored, 16 bits
    std::uint8_t media;       // expected
    std::uint8_t stored_per_track;
    std::uint8_t stored_heads;
    std::uint8_t cylinders;
};

void PrintTo(const ClassifyCase& c, std::ostream* out) {
    *out << c.name;
}

class Classify : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(Classify, BootSectorGivesGeometryAndMedia) {
    const ClassifyCase& c = GetParam();
    const auto boot = boot_sector(c.descriptor, c.total, c.per_track, c.heads);
    CFloppyDisk disk;
    EXPECT_EQ(cfd_classify(disk, boot.data()), c.media);
    EXPECT_EQ(disk.media, c.media);
    EXPECT_EQ(disk.total_sectors, c.total);
    EXPECT_EQ(disk.sectors_per_track, c.stored_per_track);
    EXPECT_EQ(disk.heads, c.stored_heads);
    EXPECT_EQ(disk.cylinders, c.cylinders);
}

INSTANTIATE_TEST_SUITE_P(
    MediaTable, Classify,
    ::testing::Values(
        // Every row of the table.
        ClassifyCase{"k160", 0xFE, 320, 8, 1, 1, 8, 1, 40},
        ClassifyCase{"k180", 0xFC, 360, 9, 1, 2, 9, 1, 40},
        ClassifyCase{"k320", 0xFF, 640, 8, 2, 3, 8, 2, 40},
        ClassifyCase{"k360", 0xFD, 720, 9, 2, 4, 9, 2, 40},
        ClassifyCase{"k720", 0xF9, 1440, 9, 2, 5, 9, 2, 80},
        ClassifyCase{"k1200", 0xF9, 2400, 15, 2, 6, 15, 2, 80},
        ClassifyCase{"k1440", 0xF0, 2880, 18, 2, 7, 18, 2, 80},
        ClassifyCase{"k2880", 0xF0, 5760, 36, 2, 8, 36, 2, 80},
        // 0xF0 with the 720 KB geometry matches neither 0xF0 row.
        ClassifyCase{"f0_with_720k_geometry", 0xF0, 1440, 9, 2, 0, 9, 2, 80},
        // 0xF9 with the 1.44 MB geometry: right geometry, wrong descriptor.
        ClassifyCase{"f9_with_1440k_geometry", 0xF9, 2880, 18, 2, 0, 18, 2, 80},
        // A descriptor of the 360 KB row with the 320 KB geometry.
        ClassifyCase{"fd_with_320k_geometry", 0xFD, 640, 8, 2, 0, 8, 2, 40},
        // Values above 255 are cut to their low 8 bits before matching.
        ClassifyCase{"wide_fields_cut", 0xF0, 2880, 0x0112, 0x0302, 7, 18, 2, 80},
        ClassifyCase{"per_track_high_byte_ignored", 0xF0, 2880, 0x0212, 2, 7, 18, 2, 80},
        ClassifyCase{"per_track_256_is_zero", 0xF0, 2880, 0x0100, 2, 0, 0, 2, 0},
        // Zero heads or sectors per track: no row, no cylinder count.
        ClassifyCase{"zero_heads", 0xF0, 2880, 18, 0, 0, 18, 0, 0},
        ClassifyCase{"zero_per_track", 0xF0, 2880, 0, 2, 0, 0, 2, 0},
        // Descriptors outside the table, with a 1.44 MB geometry.
        ClassifyCase{"hard_disk_descriptor", 0xF8, 2880, 18, 2, 0, 18, 2, 80},
        ClassifyCase{"zero_descriptor", 0x00, 2880, 18, 2, 0, 18, 2, 80},
        // Total one sector off: the cylinder count still gives 80.
        ClassifyCase{"total_off_by_one", 0xF0, 2881, 18, 2, 0, 18, 2, 80},
        // One head: 160 cylinders.
        ClassifyCase{"one_head", 0xF0, 2880, 18, 1, 0, 18, 1, 160},
        // The cylinder count keeps its low 8 bits.
        ClassifyCase{"cylinders_cut", 0xF0, 0xFFFF, 1, 1, 0, 1, 1, 0xFF},
        ClassifyCase{"cylinders_wrap", 0xF0, 2880, 9, 1, 0, 9, 1, 0x40}),
    [](const ::testing::TestParamInfo<ClassifyCase>& info) { return std::string(info.param.name); });

TEST(ClassifyFields, ReadsLittleEndianAtTheirOffsetsOnly) {
    // Noise in every byte around the fields must not count.
    auto boot = boot_sector(0xF0, 2880, 18, 2);
    for (std::size_t i = 0; i < boot.size(); ++i) {
        if (i != 19 && i != 20 && i != 21 && i != 24 && i != 25 && i != 26 && i != 27) {
            boot[i] = 0xA5;
        }
    }
    CFloppyDisk disk;
    EXPECT_EQ(cfd_classify(disk, boot.data()), 7);
    EXPECT_EQ(disk.total_sectors, 0x0B40);
}

}  // namespace
