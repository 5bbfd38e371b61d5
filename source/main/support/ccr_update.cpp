#include "ccr.h"
#include "ccr_table.h"

#include <cstring>

bool ccr_update(const void* data, std::uint32_t count, std::uint32_t& accumulator) {
    if (!ccr_detail::table_ready) {
        ccr_maketable();
    }
    if (count == 0) {
        return false;
    }
    const auto& t = ccr_detail::tables;
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint32_t crc = accumulator;

    // Eight bytes per step: the first four are folded into the register, and
    // each byte is advanced past the bytes that follow it in the group.
    while (count >= 8) {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + 4, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        low = __builtin_bswap32(low);
        high = __builtin_bswap32(high);
#endif
        low ^= crc;
        crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^
              t[4][low >> 24] ^ t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^
              t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
        p += 8;
        count -= 8;
    }
    while (count-- > 0) {
        crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    }
    accumulator = crc;
    return true;
}
