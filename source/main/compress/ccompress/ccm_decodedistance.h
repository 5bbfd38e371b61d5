#pragma once

#include "ccm_decodesymbol.h"

// The distance value (0..8191) of a match, from a decoding loop's copy of the
// bit input, which the refill before the match's symbol has filled: symbol 0
// is value 0, symbol k (1..13) is 2^(k-1) plus k-1 more bits. 0 with "Bad
// table" when the code does not resolve.
inline std::uint16_t ccm_decodedistance(ccm::RunState& s, ccm::Bits& bits) {
    const std::uint32_t symbol =
        ccm::take_code(s, bits, s.smalltable, ccm::small_table_bits, ccm::distance_symbols, s.smalllengths);
    if (symbol >= std::uint32_t(ccm::distance_symbols)) {
        return 0;
    }
    if (symbol <= 1) {
        return std::uint16_t(symbol);
    }
    const int extra = int(symbol) - 1;
    const std::uint32_t value = (1u << extra) + bits.peek(extra);
    bits.drop(extra);
    return std::uint16_t(value);
}

