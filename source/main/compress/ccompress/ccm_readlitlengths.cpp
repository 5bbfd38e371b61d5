#include "ccompress_internal.h"

namespace {

// Each code-length symbol gives one length: 0 one zero, 1 a run of 3..18
// zeros, 2 a run of 20..531 zeros, 3..18 a length of 1..16.
void read(ccm::RunState& s, ccm::Bits& bits) {
    s.litusedcount = 0;
    std::memset(s.litlengthcounts, 0, sizeof s.litlengthcounts);
    const int n = int(ccm::take_bits(s, bits, 9));
    if (n == 0) {
        const std::uint32_t symbol = ccm::take_bits(s, bits, 9);
        if (symbol >= ccm::literal_symbols) {
            s.result = ccm_badtable;
            return;
        }
        std::memset(s.litlengths, 0, ccm::literal_symbols);
        for (int i = 0; i < 1 << ccm::literal_table_bits; ++i) {
            s.littable[i] = std::uint16_t(symbol);
        }
        s.littablestale = 0;
        return;
    }
    if (n > ccm::literal_symbols) {
        s.result = ccm_badtable;
        return;
    }
    // The code space the lengths take: a length L (1..16) takes 2^(16-L) of
    // 65,536 units. Lengths come from symbols 3..18, so none is over 16.
    std::uint32_t units = 0;
    int i = 0;
    while (i < n) {
        const int symbol = ccm::take_symbol(s, bits, s.smalltable, ccm::small_table_bits, ccm::code_length_symbols,
                                            s.smalllengths);
        if (s.result != ccm_ok) {
            return;
        }
        if (symbol > 2) {
            const int length = symbol - 2;
            s.litlengths[i] = std::uint8_t(length);
            s.litused[s.litusedcount++] = std::uint16_t(i++);
            ++s.litlengthcounts[length];
            units += 0x10000u >> length;
            continue;
        }
        const int zeros = symbol == 0 ? 1 : symbol == 1 ? int(ccm::take_bits(s, bits, 4)) + 3
                                                  : int(ccm::take_bits(s, bits, 9)) + 20;
        if (i + zeros > ccm::literal_symbols) {
            s.result = ccm_badtable;
            return;
        }
        std::memset(s.litlengths + i, 0, std::size_t(zeros));
        i += zeros;
    }
    std::memset(s.litlengths + i, 0, std::size_t(ccm::literal_symbols - i));
    // An empty set keeps littable as it is, built or still to be built from
    // the lengths before.
    if (units == 0) {
        return;
    }
    if (units != 0x10000u) {
        s.result = ccm_badtable;
        return;
    }
    std::memcpy(s.littablelengths, s.litlengths, ccm::literal_symbols);
    s.littablestale = 1;
}

}  // namespace

// The lengths are read on a copy of the bit input held in registers.
void ccm_readlitlengths(ccm::RunState& s) {
    ccm::Bits bits(s);
    read(s, bits);
    bits.store(s);
}
