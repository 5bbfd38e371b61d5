// The compressed block, as the engine reads it and the packer writes it.
//
// A block starts with a method byte: 0 stored and 1 lh5 in the short form,
// 2 stored and 3 lh5 in the long form. The long form has a 17-byte header
// (method, CRC-32 of the original bytes, original size, CRC-32 of the
// payload, payload length) and then the payload. The short form is the
// method byte, the payload and an 8-byte trailer (CRC-32 of the original
// bytes, original size); its payload length is what the block's length
// leaves. Integers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "little_endian.h"

namespace block_format {

enum : std::uint8_t {
    method_stored_short = 0,
    method_lh5_short = 1,
    method_stored_long = 2,
    method_lh5_long = 3,
};
constexpr std::uint8_t last_method = method_lh5_long;

inline bool is_long_form(int method) { return method >= method_stored_long; }
inline bool is_stored(int method) { return method == method_stored_short || method == method_stored_long; }

// Long form: the header's fields by offset.
constexpr std::size_t long_method_at = 0;
constexpr std::size_t long_outputcrc_at = 1;
constexpr std::size_t long_originalsize_at = 5;
constexpr std::size_t long_payloadcrc_at = 9;
constexpr std::size_t long_payloadlength_at = 13;
constexpr std::size_t long_header_size = 17;

// Short form: the payload after the method byte, then the trailer.
constexpr std::size_t short_payload_at = 1;
constexpr std::size_t short_outputcrc_at = 0;     // in the trailer
constexpr std::size_t short_originalsize_at = 4;  // in the trailer
constexpr std::size_t short_trailer_size = 8;
constexpr std::size_t short_frame_size = short_payload_at + short_trailer_size;

struct LongHeader {
    std::uint8_t method = method_lh5_long;
    std::uint32_t outputcrc = 0;
    std::uint32_t originalsize = 0;
    std::uint32_t payloadcrc = 0;
    std::uint32_t payloadlength = 0;
};

inline LongHeader read_long_header(const std::uint8_t* p) {
    LongHeader h;
    h.method = p[long_method_at];
    h.outputcrc = le::read32(p + long_outputcrc_at);
    h.originalsize = le::read32(p + long_originalsize_at);
    h.payloadcrc = le::read32(p + long_payloadcrc_at);
    h.payloadlength = le::read32(p + long_payloadlength_at);
    return h;
}

inline void write_long_header(std::uint8_t* p, const LongHeader& h) {
    p[long_method_at] = h.method;
    le::write32(p + long_outputcrc_at, h.outputcrc);
    le::write32(p + long_originalsize_at, h.originalsize);
    le::write32(p + long_payloadcrc_at, h.payloadcrc);
    le::write32(p + long_payloadlength_at, h.payloadlength);
}

}  // namespace block_format

// The lh5 bit stream inside a block: an 8 KiB window, matches of 3 to 256
// bytes, Huffman blocks of at most 65,535 symbols and codes of at most 16 bits.
namespace lh5 {

constexpr int window_size = 8192;
constexpr int max_distance = window_size - 1;  // bytes back; sent as distance value - 1
constexpr int min_match = 3;
constexpr int max_match = 256;
constexpr int first_match_symbol = 256;  // literals come first
// A match symbol less this is the match's length: 256 is a length of 3.
constexpr int length_code_offset = first_match_symbol - min_match;
constexpr int literal_symbols = first_match_symbol + max_match - min_match + 1;  // 510: literals, then lengths
constexpr int distance_symbols = 14;
constexpr int lengthcode_symbols = 19;
constexpr int max_code_length = 16;
constexpr std::size_t max_block_symbols = 65535;
static_assert(literal_symbols == 510);

}  // namespace lh5
