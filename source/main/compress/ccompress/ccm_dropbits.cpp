#include "ccompress_internal.h"

void ccm_dropbits(CCompress& c, int n) {
    c.bitbuffer <<= n;
    c.bitcount -= n;
    ccm_refill(c);
    c.lookahead = std::uint16_t(c.bitbuffer >> 48);
}
