#include "ccompress_internal.h"

// A count of 0 sends one symbol that every lookup yields without using bits.
// Otherwise lengths 0..6 come as 3-bit numbers, 7..16 as 111, then one 1 bit
// per step above 7, then a 0 bit; after the special-th length a 2-bit count of
// zero lengths follows.
void ccm_readsmalllengths(ccm::RunState& s, int nn, int nbit, int special) {
    const int n = ccm_takebits(s, nbit);
    if (n == 0) {
        const std::uint16_t symbol = ccm_takebits(s, nbit);
        if (symbol >= nn) {
            s.result = ccm_badtable;
            return;
        }
        std::memset(s.smalllengths, 0, std::size_t(nn));
        for (int i = 0; i < 1 << ccm::small_table_bits; ++i) {
            s.smalltable[i] = symbol;
        }
        return;
    }
    if (n > nn) {
        s.result = ccm_badtable;
        return;
    }
    int i = 0;
    while (i < n) {
        int length = s.lookahead >> 13;
        if (length == 7) {
            for (std::uint16_t mask = 1u << 12; (s.lookahead & mask) != 0; mask >>= 1) {
                ++length;
            }
        }
        if (length > ccm::longest_code) {
            s.result = ccm_badtable;
            return;
        }
        ccm_dropbits(s, length < 7 ? 3 : length - 3);
        s.smalllengths[i++] = std::uint8_t(length);
        if (i == special) {
            const int zeros = ccm_takebits(s, 2);
            if (i + zeros > nn) {
                s.result = ccm_badtable;
                return;
            }
            for (int z = 0; z < zeros; ++z) {
                s.smalllengths[i++] = 0;
            }
        }
    }
    for (; i < nn; ++i) {
        s.smalllengths[i] = 0;
    }
    ccm_buildtable(s, nn, s.smalllengths, ccm::small_table_bits, s.smalltable);
}
