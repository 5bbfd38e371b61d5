#include "ccompress_internal.h"

void ccm_fillbits(CCompress& c) {
    while (c.bitcount <= 56) {
        if (c.inpos == c.inend && !ccm_loadinput(c)) {
            c.bitcount = 64;  // past the payload every bit is 0
            return;
        }
        c.bitbuffer |= std::uint64_t(*c.inpos++) << (56 - c.bitcount);
        c.bitcount += 8;
    }
}
