#include "ccompress_internal.h"

std::uint16_t ccm_takebits(CCompress& c, int n) {
    const std::uint16_t value = n == 0 ? 0 : std::uint16_t(c.lookahead >> (16 - n));
    ccm_dropbits(c, n);
    return value;
}
