#include "ccompress_internal.h"

// A count of 0 sends one symbol that every lookup yields without using bits.
// Otherwise lengths 0..6 come as 3-bit numbers, 7..16 as 111, then one 1 bit
// per step above 7, then a 0 bit; after the special-th length a 2-bit count of
// zero lengths follows.
namespace {

// True when the lengths were sent one by one, so that a table is to be built
// from them.
bool read(ccm::RunState& s, ccm::Bits& bits, int nn, int nbit, int special) {
    const int n = int(ccm::take_bits(s, bits, nbit));
    if (n == 0) {
        const std::uint16_t symbol = std::uint16_t(ccm::take_bits(s, bits, nbit));
        if (symbol >= nn) {
            s.result = ccm_badtable;
            return false;
        }
        std::memset(s.smalllengths, 0, std::size_t(nn));
        for (int i = 0; i < 1 << ccm::small_table_bits; ++i) {
            s.smalltable[i] = symbol;
        }
        return false;
    }
    if (n > nn) {
        s.result = ccm_badtable;
        return false;
    }
    int i = 0;
    while (i < n) {
        const std::uint32_t lookahead = bits.peek(ccm::lookahead_bits);
        int length = int(lookahead >> 13);
        if (length == 7) {
            for (std::uint32_t mask = 1u << 12; (lookahead & mask) != 0; mask >>= 1) {
                ++length;
            }
        }
        if (length > ccm::longest_code) {
            s.result = ccm_badtable;
            return false;
        }
        ccm::drop_and_refill(s, bits, length < 7 ? 3 : length - 3);
        s.smalllengths[i++] = std::uint8_t(length);
        if (i == special) {
            const int zeros = int(ccm::take_bits(s, bits, 2));
            if (i + zeros > nn) {
                s.result = ccm_badtable;
                return false;
            }
            for (int z = 0; z < zeros; ++z) {
                s.smalllengths[i++] = 0;
            }
        }
    }
    for (; i < nn; ++i) {
        s.smalllengths[i] = 0;
    }
    return true;
}

}  // namespace

// The lengths are read on a copy of the bit input held in registers.
void ccm_readsmalllengths(ccm::RunState& s, int nn, int nbit, int special) {
    ccm::Bits bits(s);
    const bool read_lengths = read(s, bits, nn, nbit, special);
    bits.store(s);
    if (read_lengths) {
        ccm_buildtable(s, nn, s.smalllengths, ccm::small_table_bits, s.smalltable);
    }
}
