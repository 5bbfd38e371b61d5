// The archive at the end of a host file, as the archive reads and rewrites
// it and the packer writes it. Integers are little-endian, offsets absolute.
//
// Front to back: the host's bytes, the member blocks, the directory, the
// 14-byte archive trailer (signature, prefix length, directory offset) and
// optionally the 10-byte CRC trailer ("TeCRCL", CRC-32 of all bytes before it).
//
// A directory record of the forms "TeCMP4", "TeCMP3" and "TeCMP2" is a u16
// name length, the name, and u32 fields: time, utctime ("TeCMP4" only),
// attributes, original size, compressed size, offset, CRC-32 of the original
// bytes and payload CRC-32 (not in "TeCMP2"). A "TeCOMP" record is 36 bytes
// (old_record_*) and describes a bare payload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "little_endian.h"

namespace archive_format {

constexpr std::size_t signature_size = 6;
constexpr char signature_tecmp4[] = "TeCMP4";  // the current form
constexpr char signature_tecmp3[] = "TeCMP3";
constexpr char signature_tecmp2[] = "TeCMP2";
constexpr char signature_tecomp[] = "TeCOMP";
constexpr char signature_crc[] = "TeCRCL";
static_assert(sizeof signature_tecmp4 == signature_size + 1 && sizeof signature_crc == signature_size + 1);

inline bool has_signature(const std::uint8_t* p, const char* signature) {
    return std::memcmp(p, signature, signature_size) == 0;
}

// Archive trailer.
constexpr std::size_t trailer_prefixlength_at = 6;
constexpr std::size_t trailer_directoryoffset_at = 10;
constexpr std::size_t trailer_size = 14;

inline void write_trailer(std::uint8_t* p, std::uint32_t prefixlength, std::uint32_t directoryoffset) {
    std::memcpy(p, signature_tecmp4, signature_size);
    le::write32(p + trailer_prefixlength_at, prefixlength);
    le::write32(p + trailer_directoryoffset_at, directoryoffset);
}

// CRC trailer.
constexpr std::size_t crctrailer_crc_at = 6;
constexpr std::size_t crctrailer_size = 10;

inline void write_crc_trailer(std::uint8_t* p, std::uint32_t crc) {
    std::memcpy(p, signature_crc, signature_size);
    le::write32(p + crctrailer_crc_at, crc);
}

// Directory records after the u16 name length and the name.
constexpr std::size_t record_namelength_size = 2;
constexpr std::size_t record_fields_tecmp4 = 32;
constexpr std::size_t record_fields_tecmp3 = 28;  // without utctime
constexpr std::size_t record_fields_tecmp2 = 24;  // without utctime and payload CRC
constexpr std::size_t longest_name = 32767;       // the name length is a signed 16-bit value

// The fields of a "TeCMP4" record, in their order.
struct RecordFields {
    std::uint32_t time = 0;
    std::uint32_t utctime = 0;
    std::uint32_t attributes = 0;
    std::uint32_t originalsize = 0;
    std::uint32_t compressedsize = 0;
    std::uint32_t offset = 0;
    std::uint32_t crc = 0;
    std::uint32_t payloadcrc = 0;
};

inline void write_record_fields(std::uint8_t* p, const RecordFields& r) {
    const std::uint32_t values[] = {r.time,           r.utctime, r.attributes, r.originalsize,
                                    r.compressedsize, r.offset,  r.crc,        r.payloadcrc};
    static_assert(sizeof values == record_fields_tecmp4);
    for (std::uint32_t v : values) {
        le::write32(p, v);
        p += 4;
    }
}

// "TeCOMP" record: a name of up to 12 bytes (zero-padded), a DOS time and
// date, 16-bit attributes, sizes, offset and CRC-32, one byte not read, and
// a byte that is non-zero for an lh5 payload.
constexpr std::size_t old_record_name_size = 12;
constexpr std::size_t old_record_dostime_at = 12;
constexpr std::size_t old_record_dosdate_at = 14;
constexpr std::size_t old_record_attributes_at = 16;
constexpr std::size_t old_record_originalsize_at = 18;
constexpr std::size_t old_record_compressedsize_at = 22;
constexpr std::size_t old_record_offset_at = 26;
constexpr std::size_t old_record_crc_at = 30;
constexpr std::size_t old_record_packed_at = 35;
constexpr std::size_t old_record_size = 36;

}  // namespace archive_format
