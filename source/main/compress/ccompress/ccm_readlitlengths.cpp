#include "ccompress_internal.h"

// Each code-length symbol gives one length: 0 one zero, 1 a run of 3..18
// zeros, 2 a run of 20..531 zeros, 3..18 a length of 1..16.
void ccm_readlitlengths(CCompress& c) {
    const int n = ccm_takebits(c, 9);
    if (n == 0) {
        const std::uint16_t symbol = ccm_takebits(c, 9);
        if (symbol >= ccm::literal_symbols) {
            c.result = ccm_badtable;
            return;
        }
        std::memset(c.litlengths, 0, ccm::literal_symbols);
        for (int i = 0; i < 1 << ccm::literal_table_bits; ++i) {
            c.littable[i] = symbol;
        }
        c.littablestale = 0;
        return;
    }
    if (n > ccm::literal_symbols) {
        c.result = ccm_badtable;
        return;
    }
    // The code space the lengths take: a length L (1..16) takes 2^(16-L) of
    // 65,536 units. Lengths come from symbols 3..18, so none is over 16.
    std::uint32_t units = 0;
    int i = 0;
    while (i < n) {
        const int symbol = ccm_takesymbol(c, c.smalltable, ccm::small_table_bits, ccm::code_length_symbols,
                                          c.smalllengths);
        if (c.result != ccm_ok) {
            return;
        }
        if (symbol > 2) {
            c.litlengths[i++] = std::uint8_t(symbol - 2);
            units += 0x10000u >> (symbol - 2);
            continue;
        }
        const int zeros = symbol == 0 ? 1 : symbol == 1 ? ccm_takebits(c, 4) + 3 : ccm_takebits(c, 9) + 20;
        if (i + zeros > ccm::literal_symbols) {
            c.result = ccm_badtable;
            return;
        }
        std::memset(c.litlengths + i, 0, std::size_t(zeros));
        i += zeros;
    }
    std::memset(c.litlengths + i, 0, std::size_t(ccm::literal_symbols - i));
    // An empty set keeps littable as it is, built or still to be built from
    // the lengths before.
    if (units == 0) {
        return;
    }
    if (units != 0x10000u) {
        c.result = ccm_badtable;
        return;
    }
    std::memcpy(c.littablelengths, c.litlengths, ccm::literal_symbols);
    c.littablestale = 1;
}
