// The setup image, member 1 of the setup program's archive: a 1.44 MB
// diskette compressed cylinder by cylinder, as the packer writes it and the
// disk build reads it. Little-endian: the 10-byte signature "TeCompDisk",
// 80 track records (a u32 length L, then L bytes of one compressed block
// that decodes to the cylinder's 18,432 bytes), then the CRC-32 of all
// 1,474,560 decoded bytes.
#pragma once

#include <cstddef>
#include <cstring>

namespace setup_image_format {

constexpr char signature[] = "TeCompDisk";
constexpr std::size_t signature_size = sizeof signature - 1;
constexpr std::size_t cylinders = 80;
constexpr std::size_t sectors_per_cylinder = 36;  // 2 heads x 18 sectors
constexpr std::size_t sector_size = 512;
constexpr std::size_t track_size = sectors_per_cylinder * sector_size;  // 18,432
constexpr std::size_t disk_size = cylinders * track_size;              // 1,474,560
constexpr std::size_t record_length_size = 4;
// The reader's buffer for one record: a track and 32 bytes, so that a
// stored block (17 bytes of header and the track) always fits.
constexpr std::size_t largest_record = track_size + 32;  // 18,464
constexpr std::size_t crc_size = 4;
// No well-formed image is larger: every record at its largest.
constexpr std::size_t largest_image = signature_size + cylinders * (record_length_size + largest_record) + crc_size;
static_assert(track_size == 0x4800 && largest_record == 0x4820);

inline bool has_signature(const unsigned char* image, std::size_t size) {
    return size >= signature_size && std::memcmp(image, signature, signature_size) == 0;
}

}  // namespace setup_image_format
