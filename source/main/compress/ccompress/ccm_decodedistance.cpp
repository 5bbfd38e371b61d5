#include "ccompress_internal.h"

// Symbol 0 is distance value 0; symbol k (1..13) is 2^(k-1) plus k-1 more bits.
std::uint16_t ccm_decodedistance(CCompress& c) {
    std::uint16_t j = ccm_lookupsymbol(c, c.smalltable, ccm::small_table_bits, ccm::distance_symbols,
                                       c.smalllengths);
    if (j != 0) {
        j = std::uint16_t((1u << (j - 1)) + ccm_takebits(c, j - 1));
    }
    return j;
}
