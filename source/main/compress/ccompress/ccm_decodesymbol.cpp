#include "ccm_decodesymbol.h"

std::uint16_t ccm_decodesymbol(CCompress& c) {
    ccm::Bits bits(c);
    const std::uint16_t symbol = ccm_decodesymbol(c, bits);
    ccm::refill(c, bits);
    bits.store(c);
    return symbol;
}
