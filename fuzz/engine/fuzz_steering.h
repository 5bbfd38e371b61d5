// The head of every engine fuzz input: a steering byte and, when its bit 1
// asks for external-header mode, two bytes of the original size (halved).
#pragma once

#include <cstddef>
#include <cstdint>

struct SteeredInput {
    std::uint8_t control = 0;
    std::uint32_t extsize = 0;     // external-header mode: the original size
    const std::uint8_t* block = nullptr;
    std::size_t size = 0;
};

// False when the input is too short for its head.
inline bool read_steering(const std::uint8_t* data, std::size_t size, SteeredInput& in) {
    if (size < 1) {
        return false;
    }
    in.control = data[0];
    ++data;
    --size;
    if (in.control & 2) {
        if (size < 2) {
            return false;
        }
        in.extsize = (std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8) * 2;
        data += 2;
        size -= 2;
    }
    in.block = data;
    in.size = size;
    return true;
}
