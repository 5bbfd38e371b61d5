// Test-side tools for the engine: block framing, an lh5 bit writer, the .lzh
// member-payload lifter and the jlha fixture maker.
#pragma once

#include <cstdint>
#include <utility>
#include <string>
#include <vector>

#include "ccompress.h"

using Bytes = std::vector<std::uint8_t>;

std::uint32_t crc32_of(const Bytes& data);

// Long form: method, output CRC, original size, payload CRC, payload length, payload.
Bytes frame_long(std::uint8_t method, const Bytes& original, const Bytes& payload);
// The same with explicit header values, for malformed blocks.
Bytes frame_long_raw(std::uint8_t method, std::uint32_t outcrc, std::uint32_t size, const Bytes& payload);
// Short form: method, payload, output CRC, original size.
Bytes frame_short(std::uint8_t method, const Bytes& original, const Bytes& payload);

// original framed by each method in turn: short stored, short lh5 (payload),
// long stored, long lh5 (payload).
std::vector<Bytes> blocks_of_every_method(const Bytes& original, const Bytes& payload);

// Writes bits most significant first, as the lh5 reader takes them.
class BitWriter {
public:
    void put(std::uint32_t value, int width);
    // A code length as the small alphabets send it: 3 bits, or 111 + ones + 0.
    void put_small_length(int length);
    // Canonical codes of a length set: put_code(lengths, symbol).
    void put_code(const std::vector<int>& lengths, int symbol);
    Bytes bytes() const;  // padded with zero bits to a whole byte
private:
    Bytes out_;
    int used_ = 0;  // bits used in the last byte (0 = a new byte is next)
};

// Canonical code of one symbol: value in the low `length` bits.
std::uint32_t canonical_code(const std::vector<int>& lengths, int symbol);

// One member of an .lzh archive.
struct LzhMember {
    std::string method;   // "-lh5-"
    std::uint32_t originalsize = 0;
    Bytes payload;        // the compressed data
};
// Lifts the first member out of an .lzh archive (header levels 0, 1 and 2).
// Throws std::runtime_error on a damaged archive.
LzhMember lift_first_member(const Bytes& archive);

Bytes read_whole_file(const std::string& path);
void write_whole_file(const std::string& path, const Bytes& data);

// Packs data with jlha's library as an -lh5- member (block_size 0: the
// library's default). Returns the .lzh archive. Throws when java fails.
Bytes jlha_pack(const Bytes& data, int block_size, const std::string& workdir);

// Inputs used throughout: text-like, binary-like, runs, random.
Bytes make_text(std::size_t size, std::uint32_t seed);
Bytes make_random(std::size_t size, std::uint32_t seed);
Bytes make_mixed(std::size_t size, std::uint32_t seed);

// Decodes a whole block from memory into a buffer of the given capacity.
struct DecodeResult {
    std::int16_t result;
    Bytes output;  // capacity bytes, as left by the run
};
DecodeResult decode_memory(const Bytes& block, std::uint32_t capacity, bool reporterrors = false);

// Writes lh5 Huffman blocks bit by bit, for streams that encoders rarely emit.
// A code is either a set of lengths or a single symbol (count field 0).
struct Lh5Code {
    std::vector<int> lengths;  // empty: the single-symbol form
    int single = 0;
    static Lh5Code only(int symbol) { return Lh5Code{{}, symbol}; }
    static Lh5Code of(std::vector<int> lengths) { return Lh5Code{std::move(lengths), 0}; }
};

class Lh5Writer {
public:
    // Code-length code used for the literal/length lengths: every symbol
    // 0..18 has a code (0..12 four bits, 13..18 five bits).
    static Lh5Code full_code_length_code();

    // Block header: symbol count (0 = 65536), then the three codes. The
    // code-length lengths are sent with the given zero run after the third.
    void block(std::uint16_t count, const Lh5Code& codelengths, const Lh5Code& literal,
               const Lh5Code& distance, int zero_run = 0);
    void literal(int byte);
    void match(int length, int distancevalue);  // length 3..256, value 0..8191

    BitWriter bits;

private:
    void put_small_lengths(const Lh5Code& code, int nbit, int special, int zero_run);
    void put_literal_lengths(const Lh5Code& literal);
    Lh5Code codelengths_;
    Lh5Code literal_;
    Lh5Code distance_;
};

// An lh5 payload that sends every byte of data (1 to 65,535 bytes) as an
// 8-bit literal in one Huffman block.
Bytes literal_payload(const Bytes& data);
