#include "ccompress_internal.h"

void ccm_fillbits(CCompress& c) {
    while (c.bitcount <= 56) {
        if (c.inpos == c.inend && !ccm_loadinput(c)) {
            // Past the payload every bit is 0.
            c.zerobits += std::uint32_t(64 - c.bitcount);
            c.bitcount = 64;
            if (c.zerobits > ccm::zero_bits_allowed && c.result == ccm_ok) {
                c.result = ccm_failedcrc;
            }
            return;
        }
        c.bitbuffer |= std::uint64_t(*c.inpos++) << (56 - c.bitcount);
        c.bitcount += 8;
    }
}
