// Little-endian integers in byte buffers: every integer of the system's file
// formats (blocks, archives, setup images, boot sectors) is stored this way.
#pragma once

#include <cstdint>

namespace le {

inline std::uint16_t read16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t read32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline void write16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void write32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Appends v to a byte container (std::vector<std::uint8_t> and the like).
template <typename Bytes>
void append16(Bytes& out, std::uint16_t v) {
    std::uint8_t bytes[2];
    write16(bytes, v);
    out.insert(out.end(), bytes, bytes + 2);
}

template <typename Bytes>
void append32(Bytes& out, std::uint32_t v) {
    std::uint8_t bytes[4];
    write32(bytes, v);
    out.insert(out.end(), bytes, bytes + 4);
}

}  // namespace le
