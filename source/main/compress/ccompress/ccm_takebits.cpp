#include "ccompress_internal.h"

std::uint16_t ccm_takebits(ccm::RunState& s, int n) {
    const std::uint16_t value = n == 0 ? 0 : std::uint16_t(s.lookahead >> (16 - n));
    ccm_dropbits(s, n);
    return value;
}
