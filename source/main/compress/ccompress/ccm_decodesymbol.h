#pragma once

#include "ccompress_internal.h"

namespace ccm {

// Decodes one symbol of a code (its table of tablebits index bits, nchar
// symbols, their lengths) from a decoding loop's copy of the bit input and
// consumes its code. nchar, with "Bad table", when the code does not resolve.
inline std::uint32_t take_code(ccm::RunState& s, Bits& bits, const std::uint16_t* table, int tablebits, int nchar,
                               const std::uint8_t* lengths) {
    const std::uint32_t symbol = lookup(s, bits.buffer, table, tablebits, std::uint32_t(nchar));
    if (symbol >= std::uint32_t(nchar)) {
        s.result = ccm_badtable;
        return std::uint32_t(nchar);
    }
    bits.drop(lengths[symbol]);
    return symbol;
}

// Runs step (a decoding operation on a loop's copy of the bit input) on the
// run state's own input, which is refilled and stored afterwards.
template <typename Step>
std::uint16_t on_state_input(ccm::RunState& s, Step step) {
    Bits bits(s);
    const std::uint16_t value = step(s, bits);
    refill(s, bits);
    bits.store(s);
    return value;
}

// ccm_decodesymbol's less common ways, on the run state's own bit input: a block
// header to read first, a block with fast tables, littable still to be
// built. Out of line, and apart from the loop's copy of the input, so that
// the loop keeps that copy in registers.
std::uint16_t decodesymbol_rare(ccm::RunState& s);

// Counts the symbol, refills, and takes the symbol's code through littable.
inline std::uint16_t take_littable_code(ccm::RunState& s, Bits& bits) {
    s.blockleft = std::uint16_t(s.blockleft - 1);  // a count of 0 meant 65,536
    if (!refill(s, bits)) {
        return 0;
    }
    const std::uint32_t symbol = take_code(s, bits, s.littable, literal_table_bits, literal_symbols, s.litlengths);
    return symbol < std::uint32_t(literal_symbols) ? std::uint16_t(symbol) : 0;
}

}  // namespace ccm

// The next literal/length symbol, taken from a decoding loop's copy of the
// bit input: a block header is read first when the current block is used
// up, then the input is refilled, which also covers a distance that follows.
// 0 with result set when a header is bad, when the code does not resolve or
// when the stream has gone too far past the payload's end.
inline std::uint16_t ccm_decodesymbol(ccm::RunState& s, ccm::Bits& bits) {
    if (s.blockleft == 0 || s.fastblock != 0 || s.littablestale != 0) {
        bits.store(s);
        const std::uint16_t symbol = ccm::decodesymbol_rare(s);
        bits = ccm::Bits(s);
        return symbol;
    }
    return ccm::take_littable_code(s, bits);
}
