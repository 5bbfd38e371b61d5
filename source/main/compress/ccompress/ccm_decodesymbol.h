#pragma once

#include "ccompress_internal.h"

// The next literal/length symbol, taken from a decoding loop's copy of the
// bit input: a block header is read first when the current block is used
// up, then the input is refilled, which also covers a distance that follows.
// 0 with result set when a header is bad, when the code does not resolve or
// when the stream has gone too far past the payload's end.
inline std::uint16_t ccm_decodesymbol(CCompress& c, ccm::Bits& bits) {
    if (c.blockleft == 0) {
        bits.store(c);
        ccm_readblockheader(c);
        bits = ccm::Bits(c);
        if (c.result != ccm_ok) {
            return 0;
        }
    }
    c.blockleft = std::uint16_t(c.blockleft - 1);  // a count of 0 meant 65,536
    if (!ccm::refill(c, bits)) {
        return 0;
    }
    const std::uint32_t symbol = ccm::lookup(c, bits.buffer, c.littable, ccm::literal_table_bits,
                                             ccm::literal_symbols);
    if (symbol >= std::uint32_t(ccm::literal_symbols)) {
        c.result = ccm_badtable;
        return 0;
    }
    bits.drop(c.litlengths[symbol]);
    return std::uint16_t(symbol);
}

