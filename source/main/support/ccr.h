// CRC-32 of IEEE 802.3 (the zip/PNG checksum): reflected polynomial
// 0xEDB88320, register started at 0xFFFFFFFF, final value inverted.
// The accumulator belongs to the caller; between ccr_init and ccr_final it
// holds the inverted running remainder, after ccr_final the checksum.
#pragma once

#include <cstdint>

// Fills the shared lookup table. Always true.
bool ccr_maketable();

// Starts an accumulator. Always true.
bool ccr_init(std::uint32_t& accumulator);

// Feeds count bytes. A count of 0 changes nothing and returns false.
bool ccr_update(const void* data, std::uint32_t count, std::uint32_t& accumulator);

// Finishes an accumulator: inverts all 32 bits. Always true.
bool ccr_final(std::uint32_t& accumulator);

// The finished CRC-32 of length bytes of a file from offset on (fewer when the
// file ends first). False, accumulator untouched, when the file does not open
// or the offset cannot be reached.
bool ccr_filerange(const char* path, std::int32_t offset, std::uint32_t length,
                   std::uint32_t& accumulator);

// The finished CRC-32 of a whole file. False, accumulator untouched, when the
// file is missing or unreadable.
bool ccr_file(const char* path, std::uint32_t& accumulator);
