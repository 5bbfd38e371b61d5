/*
 * Gives the literal/length decoder an entry on the run state's own bit input, and the out-of-line
 * path for a block header to read, a block with fast tables, or a littable still to be built.
 */
#include "ccm_decodesymbol.h"

std::uint16_t ccm_decodesymbol(ccm::RunState& s) {
    return ccm::on_state_input(s, [](ccm::RunState& state, ccm::Bits& bits) { return ccm_decodesymbol(state, bits); });
}

std::uint16_t ccm::decodesymbol_rare(ccm::RunState& s) {
    // A used-up block needs its header first; a bad header ends with 0 and result set.
    if (s.blockleft == 0) {
        ccm_readblockheader(s);
        if (s.result != ccm_ok) {
            return 0;
        }
    }
    Bits bits(s);
    std::uint16_t symbol = 0;
    if (s.fastblock == 0) {
        // When build_littable fails, the symbol stays 0.
        if (build_littable(s)) {
            symbol = take_littable_code(s, bits);
        }
    } else {
        // The count drops before the refill, as in take_littable_code.
        s.blockleft = std::uint16_t(s.blockleft - 1);
        if (refill(s, bits)) {
            // The fast table decodes as littable would: its longest lookup,
            // 16 bits, is at hand after the refill.
            std::uint32_t e = s.fasttables[bits.peek(fast_literal_bits)];
            if (e & fast_subtable) {
                e = literal_subentry(s.fasttables, e, bits.buffer);
            }
            bits.drop(int(e & 0xFF));
            const std::uint32_t value = e >> fast_value_shift;
            // A literal entry keeps its byte in the value's low 8 bits; any other entry is a
            // length code shifted up by lh5::length_code_offset.
            symbol = std::uint16_t(e & fast_literal ? value & 0xFF : value + lh5::length_code_offset);
        }
    }
    // The copy goes back to the state on every path, so the caller's new copy sees the bits
    // consumed here.
    bits.store(s);
    return symbol;
}
