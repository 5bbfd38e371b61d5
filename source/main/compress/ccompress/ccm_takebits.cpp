#include "ccompress_internal.h"

// Takes n bits through a local reader copy, then stores it back.
std::uint16_t ccm_takebits(ccm::RunState& s, int n) {
    ccm::Bits bits(s);
    const std::uint32_t value = ccm::take_bits(s, bits, n);
    bits.store(s);
    return std::uint16_t(value);
}
