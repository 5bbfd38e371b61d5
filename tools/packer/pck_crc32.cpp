/*
 * Computes the CRC-32 of a buffer with the ccr routines, feeding at most 0x40000000 bytes per
 * call, because ccr_update takes a 32-bit length.
 */
#include "pck_internal.h"

#include "ccr.h"

namespace pck {

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0;
    ccr_init(crc);
    while (size > 0) {
        const std::uint32_t piece = size > 0x40000000u ? 0x40000000u : static_cast<std::uint32_t>(size);
        ccr_update(data, piece, crc);
        data += piece;
        size -= piece;
    }
    ccr_final(crc);
    return crc;
}

}  // namespace pck
