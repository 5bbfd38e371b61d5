// A bootable CD image that carries a diskette image as its El Torito boot
// image and a few files in its root directory, under 8.3 names and Joliet
// names (cd_image_format.h holds the byte layout).
//
// The image is written front to back in one pass:
//
//  1. cdi_place checks the volume's description (names, sizes, time) and
//     gives each part its sector.
//  2. cdi_writehead gives the head: every sector before the diskette image.
//  3. The caller writes the diskette image, then each file in the order of
//     the description, each followed by cdi_padding zero bytes.
//
// The same description gives the same bytes: every date is the one time the
// description names, never the clock's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CdImageFile {
    // Level 1, without version: up to 8 of A-Z, 0-9 and _, a dot, up to 3 more.
    std::string iso_name;
    // Up to 64 printable ASCII characters, none of * / : ; ? \.
    std::string joliet_name;
    std::uint32_t size = 0;  // bytes
};

struct CdImageVolume {
    // Up to 16 of A-Z, 0-9 and _ (the Joliet descriptor's room).
    std::string volume_identifier;
    // Up to 64 printable ASCII characters; the primary descriptor holds it in
    // upper case, which must leave ISO 9660's a-characters only.
    std::string application_identifier;
    // Seconds since 1970-01-01 00:00:00 UTC, up to the end of 2155: every
    // date of the volume.
    std::int64_t time = 0;
    // The diskette image's size: one of the emulated diskettes'.
    std::uint32_t boot_image_size = 0;
    std::vector<CdImageFile> files;
};

struct CdImagePlacement {
    std::uint8_t media_type = 0;              // the emulated diskette's
    std::vector<std::uint32_t> file_sectors;  // in the description's order
    std::uint32_t total_sectors = 0;
};

// Checks the description and places its parts. False with why set when a
// name, size or the time is out of the format's bounds, a name is given
// twice, or the files do not fit one directory sector.
bool cdi_place(const CdImageVolume& volume, CdImagePlacement& placement, std::string& why);
// The head of a volume that cdi_place accepted, with that placement.
std::vector<std::uint8_t> cdi_writehead(const CdImageVolume& volume, const CdImagePlacement& placement);
// The zero bytes that take size bytes to the end of their last sector.
std::size_t cdi_padding(std::uint64_t size);

// A time as UTC calendar fields; false before 1970 or after 2155.
struct CdiDate {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
bool cdi_date(std::int64_t time, CdiDate& date);

// The name rules of CdImageFile.
bool cdi_isisoname(const std::string& name);
bool cdi_isjolietname(const std::string& name);
// ISO 9660's order of file identifiers: by name, then by extension, the
// shorter padded with spaces. Negative, zero or positive.
int cdi_compareidentifiers(const std::string& a, const std::string& b);
