#include "alloc_buffer.h"

std::uint16_t buffer_room(std::uintptr_t address) {
    // Only the low 32 bits count, also where addresses are wider.
    const auto paragraph = static_cast<std::uint16_t>((address & 0xFFFFFFFFU) >> 16);
    // 16-bit arithmetic: a paragraph on a multiple of 0x1000 leaves 0x10000,
    // which wraps to no room at all.
    return static_cast<std::uint16_t>((0x1000U - (paragraph % 0x1000U)) * 16U);
}
