// The fields of a diskette's boot sector (its BIOS parameter block) that the
// medium is classified by. Integers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "little_endian.h"

namespace boot_sector_format {

constexpr std::size_t total_sectors_at = 19;      // u16
constexpr std::size_t media_descriptor_at = 21;   // u8
constexpr std::size_t sectors_per_track_at = 24;  // u16
constexpr std::size_t heads_at = 26;              // u16

struct Geometry {
    std::uint16_t total_sectors = 0;
    std::uint8_t media_descriptor = 0;
    std::uint16_t sectors_per_track = 0;
    std::uint16_t heads = 0;
};

inline Geometry read_geometry(const std::uint8_t* sector) {
    Geometry g;
    g.total_sectors = le::read16(sector + total_sectors_at);
    g.media_descriptor = sector[media_descriptor_at];
    g.sectors_per_track = le::read16(sector + sectors_per_track_at);
    g.heads = le::read16(sector + heads_at);
    return g;
}

inline void write_geometry(std::uint8_t* sector, const Geometry& g) {
    le::write16(sector + total_sectors_at, g.total_sectors);
    sector[media_descriptor_at] = g.media_descriptor;
    le::write16(sector + sectors_per_track_at, g.sectors_per_track);
    le::write16(sector + heads_at, g.heads);
}

}  // namespace boot_sector_format
