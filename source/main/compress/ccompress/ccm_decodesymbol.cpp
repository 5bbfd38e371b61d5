#include "ccm_decodesymbol.h"

std::uint16_t ccm_decodesymbol(CCompress& c) {
    return ccm::on_engine_input(c, [](CCompress& e, ccm::Bits& bits) { return ccm_decodesymbol(e, bits); });
}

std::uint16_t ccm::decodesymbol_rare(CCompress& c) {
    if (c.blockleft == 0) {
        ccm_readblockheader(c);
        if (c.result != ccm_ok) {
            return 0;
        }
    }
    Bits bits(c);
    std::uint16_t symbol = 0;
    if (c.fastblock == 0) {
        if (build_littable(c)) {
            symbol = take_littable_code(c, bits);
        }
    } else {
        c.blockleft = std::uint16_t(c.blockleft - 1);
        if (refill(c, bits)) {
            // The fast table decodes as littable would: its longest lookup,
            // 16 bits, is at hand after the refill.
            std::uint32_t e = c.fasttables[bits.peek(fast_literal_bits)];
            if (e & fast_subtable) {
                e = literal_subentry(c.fasttables, e, bits.buffer);
            }
            bits.drop(int(e & 0xFF));
            const std::uint32_t value = e >> fast_value_shift;
            symbol = std::uint16_t(e & fast_literal ? value & 0xFF : value + 253);
        }
    }
    bits.store(c);
    return symbol;
}
