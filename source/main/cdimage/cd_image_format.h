// The bootable CD image: an ISO 9660 (ECMA-119) level 1 volume with Joliet
// names, whose El Torito boot catalog starts the computer from a 1.44 MB
// diskette image that the disc carries, emulating a diskette drive.
//
// 2,048-byte sectors, front to back:
//
//   0-15   system area, zero
//   16     primary volume descriptor (8.3 names, d-characters)
//   17     El Torito boot record: points at the boot catalog
//   18     Joliet supplementary volume descriptor (names in UCS-2, big-endian)
//   19     volume descriptor set terminator
//   20     boot catalog: validation entry, default entry, zero
//   21-22  primary path table, little-endian (L) then big-endian (M)
//   23-24  Joliet path table, L then M
//   25     primary root directory
//   26     Joliet root directory
//   27     the diskette image, 720 sectors (1,474,560 bytes)
//   747    the files, one after the other, each from a sector's start and
//          zero-padded to the sector's end
//
// Both directories hold the same files: ".", "..", then one record per file
// in identifier order, in one sector. Every date is one fixed time, in UTC.
// Integers are little-endian, big-endian or both (the little-endian form
// first), as each field says; text fields are padded with spaces.
#pragma once

#include <cstddef>
#include <cstdint>

#include "little_endian.h"

namespace cd_image_format {

constexpr std::size_t sector_size = 2048;

// ---- The layout ---------------------------------------------------------------
constexpr std::uint32_t system_area_sectors = 16;
constexpr std::uint32_t primary_descriptor_sector = 16;
constexpr std::uint32_t boot_record_sector = 17;
constexpr std::uint32_t joliet_descriptor_sector = 18;
constexpr std::uint32_t terminator_sector = 19;
constexpr std::uint32_t boot_catalog_sector = 20;
constexpr std::uint32_t primary_path_table_l_sector = 21;
constexpr std::uint32_t primary_path_table_m_sector = 22;
constexpr std::uint32_t joliet_path_table_l_sector = 23;
constexpr std::uint32_t joliet_path_table_m_sector = 24;
constexpr std::uint32_t primary_root_sector = 25;
constexpr std::uint32_t joliet_root_sector = 26;
constexpr std::uint32_t boot_image_sector = 27;  // everything before it is the head
constexpr std::size_t head_size = boot_image_sector * sector_size;

constexpr std::uint32_t sectors_for(std::uint64_t bytes) {
    return static_cast<std::uint32_t>((bytes + sector_size - 1) / sector_size);
}

// ---- Volume descriptors (ECMA-119 8.4, 8.5; El Torito 2.0) ----------------------
constexpr std::uint8_t type_boot_record = 0;
constexpr std::uint8_t type_primary = 1;
constexpr std::uint8_t type_supplementary = 2;
constexpr std::uint8_t type_terminator = 255;
constexpr std::size_t type_at = 0;
constexpr std::size_t standard_identifier_at = 1;  // "CD001"
constexpr char standard_identifier[] = "CD001";
constexpr std::size_t version_at = 6;  // 1
constexpr std::uint8_t descriptor_version = 1;

// Primary and supplementary descriptors alike; a supplementary descriptor's
// text fields hold UCS-2 characters (big-endian) instead of bytes.
constexpr std::size_t system_identifier_at = 8;  // 32 bytes
constexpr std::size_t system_identifier_size = 32;
constexpr std::size_t volume_identifier_at = 40;  // 32 bytes
constexpr std::size_t volume_identifier_size = 32;
constexpr std::size_t volume_space_size_at = 80;   // both-endian u32, in sectors
constexpr std::size_t escape_sequences_at = 88;    // supplementary only, 32 bytes
constexpr char joliet_escape_sequence[] = "%/E";   // UCS-2 level 3
constexpr std::size_t volume_set_size_at = 120;    // both-endian u16: 1
constexpr std::size_t volume_sequence_number_at = 124;  // both-endian u16: 1
constexpr std::size_t logical_block_size_at = 128;  // both-endian u16: 2048
constexpr std::size_t path_table_size_at = 132;     // both-endian u32, in bytes
constexpr std::size_t path_table_l_at = 140;        // u32 little-endian, a sector
constexpr std::size_t path_table_m_at = 148;        // u32 big-endian, a sector
constexpr std::size_t root_record_at = 156;         // a 34-byte directory record
constexpr std::size_t volume_set_identifier_at = 190;  // 128 bytes
constexpr std::size_t publisher_identifier_at = 318;   // 128 bytes
constexpr std::size_t preparer_identifier_at = 446;    // 128 bytes
constexpr std::size_t application_identifier_at = 574;  // 128 bytes
constexpr std::size_t long_identifier_size = 128;
constexpr std::size_t copyright_file_at = 702;      // 37 bytes
constexpr std::size_t abstract_file_at = 739;       // 37 bytes
constexpr std::size_t bibliographic_file_at = 776;  // 37 bytes
constexpr std::size_t file_identifier_field_size = 37;
constexpr std::size_t creation_date_at = 813;       // a 17-byte date
constexpr std::size_t modification_date_at = 830;
constexpr std::size_t expiration_date_at = 847;     // unspecified
constexpr std::size_t effective_date_at = 864;      // unspecified
constexpr std::size_t file_structure_version_at = 881;  // 1

// A descriptor's date: "YYYYMMDDHHMMSScc" in digits, then the offset from
// UTC in 15-minute steps (0). All digits '0' and offset 0: unspecified.
constexpr std::size_t long_date_size = 17;
// A directory record's date: years since 1900, month, day, hour, minute,
// second, offset from UTC in 15-minute steps (0).
constexpr std::size_t short_date_size = 7;
constexpr int first_year = 1900;
constexpr int last_year = 1900 + 255;

// The boot record: "EL TORITO SPECIFICATION", zero-padded, then the boot
// catalog's sector.
constexpr std::size_t boot_system_identifier_at = 7;  // 32 bytes
constexpr char el_torito_identifier[] = "EL TORITO SPECIFICATION";
constexpr std::size_t boot_catalog_pointer_at = 71;  // u32 little-endian

// ---- Directory records (ECMA-119 9.1) --------------------------------------------
constexpr std::size_t record_length_at = 0;          // u8, even
constexpr std::size_t record_extent_at = 2;          // both-endian u32, a sector
constexpr std::size_t record_data_length_at = 10;    // both-endian u32, in bytes
constexpr std::size_t record_date_at = 18;           // a 7-byte date
constexpr std::size_t record_flags_at = 25;
constexpr std::uint8_t flag_directory = 0x02;
constexpr std::size_t record_volume_sequence_at = 28;  // both-endian u16: 1
constexpr std::size_t record_identifier_length_at = 32;
constexpr std::size_t record_identifier_at = 33;
// "." and ".." are the one-byte identifiers 0 and 1.
constexpr std::uint8_t identifier_self = 0x00;
constexpr std::uint8_t identifier_parent = 0x01;
constexpr std::size_t record_size(std::size_t identifier_length) {
    return record_identifier_at + identifier_length + (identifier_length % 2 == 0 ? 1 : 0);
}
constexpr std::size_t root_record_size = record_size(1);  // 34
// Level 1: a name of up to 8 d-characters (A-Z, 0-9, _), a dot, an extension
// of up to 3, and the version ";1".
constexpr std::size_t iso_name_length = 8;
constexpr std::size_t iso_extension_length = 3;
constexpr char file_version[] = ";1";
// Joliet: up to 64 UCS-2 characters, without a version.
constexpr std::size_t joliet_name_length = 64;
constexpr std::size_t joliet_volume_identifier_length = volume_identifier_size / 2;

// ---- Path table records (ECMA-119 9.4): the root's alone ---------------------------
constexpr std::size_t path_identifier_length_at = 0;  // u8: 1
constexpr std::size_t path_extent_at = 2;              // u32 in the table's order
constexpr std::size_t path_parent_at = 6;              // u16 in the table's order: 1
constexpr std::size_t path_identifier_at = 8;          // 0, then a pad byte
constexpr std::size_t root_path_record_size = 10;

// ---- The boot catalog (El Torito 2.0) ------------------------------------------------
constexpr std::size_t catalog_entry_size = 32;
// Validation entry: header id 1, platform, 24 bytes of maker's text (zero),
// a checksum that makes the entry's sixteen u16 sum to 0, then 0x55 0xAA.
constexpr std::size_t validation_header_at = 0;
constexpr std::uint8_t validation_header_id = 0x01;
constexpr std::size_t validation_platform_at = 1;
constexpr std::uint8_t platform_80x86 = 0x00;
constexpr std::size_t validation_checksum_at = 28;  // u16 little-endian
constexpr std::size_t validation_key_at = 30;
constexpr std::uint8_t validation_key[] = {0x55, 0xAA};
// Default entry, right after it: bootable, the medium it emulates, load
// segment 0 (the BIOS's usual 0x7C0), system type 0, one 512-byte sector
// loaded, and the image's first sector.
constexpr std::size_t default_entry_at = catalog_entry_size;
constexpr std::size_t entry_indicator_at = 0;
constexpr std::uint8_t indicator_bootable = 0x88;
constexpr std::size_t entry_media_type_at = 1;
constexpr std::size_t entry_load_segment_at = 2;  // u16 little-endian
constexpr std::size_t entry_system_type_at = 4;
constexpr std::size_t entry_sector_count_at = 6;  // u16 little-endian
constexpr std::uint16_t emulated_sectors_loaded = 1;
constexpr std::size_t entry_load_rba_at = 8;      // u32 little-endian, a sector

// The diskettes a default entry can emulate, by their image's size.
struct EmulatedDiskette {
    std::uint32_t image_size;
    std::uint8_t media_type;
};
constexpr EmulatedDiskette emulated_diskettes[] = {
    {1228800, 1},  // 1.2 MB
    {1474560, 2},  // 1.44 MB
    {2949120, 3},  // 2.88 MB
};

// ---- Integers -----------------------------------------------------------------------
inline void write_be16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

inline void write_be32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

inline void write_both16(std::uint8_t* p, std::uint16_t v) {
    le::write16(p, v);
    write_be16(p + 2, v);
}

inline void write_both32(std::uint8_t* p, std::uint32_t v) {
    le::write32(p, v);
    write_be32(p + 4, v);
}

inline std::uint16_t read_be16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

inline std::uint32_t read_be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace cd_image_format
