// Test-side archive writer, written from the format tables alone: a host
// prefix, member blocks, directory records of one of the four forms, the
// archive trailer and an optional whole-file CRC trailer. Nothing here is
// shared with the library under test.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace archive_test {

using Bytes = std::vector<std::uint8_t>;

enum class Form { tecmp4, tecmp3, tecmp2, tecomp };

struct Member {
    std::string name;
    Bytes data;                 // the original bytes
    Bytes payload;              // stored bytes (== data) or an lh5 bit stream
    bool compressed = false;    // payload is lh5
    std::uint32_t time = 0xFFFFFFFF;
    std::uint32_t utctime = 0xFFFFFFFF;
    std::uint32_t attributes = 0x20;
    bool shortform = false;     // "TeCMP2": method 0/1 block with an 8-byte trailer
    std::uint16_t dostime = 0;  // "TeCOMP" record fields
    std::uint16_t dosdate = 0;
    // Directory payload CRC when it must differ from the payload's own
    // (a "TeCMP2" long-form block keeps 0 in a rewritten directory).
    std::optional<std::uint32_t> directorypayloadcrc;
    // Directory CRC of the original bytes when it must differ from the data's.
    std::optional<std::uint32_t> directorycrc;
    // Hostile: the record describes the block of an earlier member (by its
    // index), blockshift bytes further on, and the member writes no block.
    std::optional<std::size_t> sameblockas;
    std::uint32_t blockshift = 0;
};

struct Built {
    Bytes bytes;
    std::vector<std::uint32_t> offsets;  // where each member's block (or bare payload) starts
    std::uint32_t directoryoffset = 0;
};

std::uint32_t crc32_of(const std::uint8_t* data, std::size_t size);
inline std::uint32_t crc32_of(const Bytes& b) { return crc32_of(b.data(), b.size()); }

void put16(Bytes& out, std::uint16_t v);
void put32(Bytes& out, std::uint32_t v);

// The directory record of a member in the given form (offset supplied).
Bytes directory_record(Form form, const Member& m, std::uint32_t offset);

// The block of a member as the form stores it.
Bytes member_block(Form form, const Member& m);

// A whole host file: prefix, blocks, directory, trailer, optional CRC trailer.
// With no members and write_empty_trailer false, only the prefix (and CRC trailer).
Built build_archive(Form form, const Bytes& prefix, const std::vector<Member>& members,
                    bool crctrailer, bool write_empty_trailer = true);

// Hostile: sets the archive trailer's prefix length field of a built file
// (with its CRC trailer, when it has one, made to match again).
void set_trailer_prefixlength(Bytes& bytes, bool crctrailer, std::uint32_t prefixlength);

// A stored member.
Member stored_member(const std::string& name, const Bytes& data);
// A member compressed into an lh5 stream by the installed lha tool.
Member lh5_member(const std::string& name, const Bytes& data);

// The lh5 bit stream lha makes of data (cached per content).
Bytes lh5_payload(const Bytes& data);

// Deterministic test contents: text-like (compressible) and noise.
Bytes text_bytes(std::size_t size, std::uint32_t seed);
Bytes noise_bytes(std::size_t size, std::uint32_t seed);

Bytes read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const Bytes& bytes);

}  // namespace archive_test
