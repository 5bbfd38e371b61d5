// Test helpers of the packer: sample data, framing of bare lh5 streams, the
// setup program's decoder, and the peers (lhasa, jlha, mtools, the qarc tool).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// Deterministic sample data.
Bytes random_bytes(std::size_t size, std::uint32_t seed);
Bytes text_bytes(std::size_t size, std::uint32_t seed);     // words and lines, like prose
Bytes skewed_bytes(std::size_t size, std::uint32_t seed);   // few distinct bytes, no long repeats
Bytes code_bytes(std::size_t size, std::uint32_t seed);     // x86-like machine code: functions of common instructions

// A long-form method-3 block around a bare lh5 stream, so the decoder reads
// the stream even where storing would have been smaller.
Bytes frame_lh5(const Bytes& original, const Bytes& stream);

// Decodes a block with the setup program's engine. False when the engine
// reports anything but success; out then holds what it produced.
bool engine_decode(const Bytes& block, std::size_t capacity, Bytes& out, int& result);

// Files.
std::string temp_dir();  // a fresh directory per call
Bytes read_file(const std::string& path);
void write_file(const std::string& path, const Bytes& data);

// Runs a shell command; returns its exit status and what it printed on stdout.
int run(const std::string& command, std::string* output = nullptr);

// A level-0 .lzh archive of one -lh5- member (with the CRC-16 of the data).
Bytes lzh_archive(const Bytes& original, const Bytes& stream, const std::string& name);

// Compresses each file with jlha's library to a bare -lh5- stream; returns the
// stream sizes.
std::vector<std::size_t> jlha_lh5_sizes(const std::vector<std::string>& files, const std::string& dir);

// A FAT12 1.44 MB diskette image made by mkfs.fat with files copied in by mtools.
Bytes fat_diskette(const std::string& dir, const std::vector<std::string>& files);

// The CRC-32 of the data.
std::uint32_t crc32_of(const Bytes& data);

inline std::uint32_t le32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Path of the qarc tool of this build.
std::string qarc_path();
