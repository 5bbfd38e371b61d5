/*
 * Reads a boot sector's geometry into a CFloppyDisk and matches it, with a derived cylinder count,
 * against a fixed table of eight diskette formats. The geometry fields stay stored even when no
 * row matches.
 */
#include "cfloppydisk.h"

#include <array>

#include "boot_sector_format.h"

namespace {

struct MediaRow {
    std::uint8_t code;
    std::uint8_t descriptor;
    std::uint16_t total_sectors;
    std::uint8_t sectors_per_track;
    std::uint8_t heads;
    std::uint8_t cylinders;
};

// In this order: for the descriptors 0xF9 and 0xF0 the first matching row wins.
constexpr std::array<MediaRow, 8> media_rows{{
    {floppy_media_160k, 0xFE, 320, 8, 1, 40},
    {floppy_media_180k, 0xFC, 360, 9, 1, 40},
    {floppy_media_320k, 0xFF, 640, 8, 2, 40},
    {floppy_media_360k, 0xFD, 720, 9, 2, 40},
    {floppy_media_720k, 0xF9, 1440, 9, 2, 80},
    {floppy_media_1200k, 0xF9, 2400, 15, 2, 80},
    {floppy_media_1440k, 0xF0, 2880, 18, 2, 80},
    {floppy_media_2880k, 0xF0, 5760, 36, 2, 80},
}};

}  // namespace

std::uint8_t cfd_classify(CFloppyDisk& disk, const std::uint8_t* boot_sector) {
    const boot_sector_format::Geometry geometry = boot_sector_format::read_geometry(boot_sector);
    disk.total_sectors = geometry.total_sectors;
    const std::uint8_t descriptor = geometry.media_descriptor;
    disk.sectors_per_track = static_cast<std::uint8_t>(geometry.sectors_per_track);
    disk.heads = static_cast<std::uint8_t>(geometry.heads);
    // Cleared first so that every early return or failed match leaves cylinders 0 and media none.
    disk.cylinders = 0;
    disk.media = floppy_media_none;

    // Zero heads or sectors per track match no row; no cylinder count then.
    if (disk.sectors_per_track == 0 || disk.heads == 0) {
        return floppy_media_none;
    }
    // Integer division, then narrowed to 8 bits: 2880 / (18 x 2) gives 80, matching the 1440K row.
    disk.cylinders = static_cast<std::uint8_t>(disk.total_sectors / (disk.sectors_per_track * disk.heads));

    // The descriptor alone does not decide: 0xF9 serves both 720K and 1200K, told apart by sector
    // counts.
    for (const MediaRow& row : media_rows) {
        if (row.descriptor == descriptor && row.total_sectors == disk.total_sectors &&
            row.sectors_per_track == disk.sectors_per_track && row.heads == disk.heads &&
            row.cylinders == disk.cylinders) {
            disk.media = row.code;
            break;
        }
    }
    return disk.media;
}
