#include "ccm_decodedistance.h"

std::uint16_t ccm_decodedistance(CCompress& c) {
    ccm::Bits bits(c);
    const std::uint16_t value = ccm_decodedistance(c, bits);
    ccm::refill(c, bits);
    bits.store(c);
    return value;
}
