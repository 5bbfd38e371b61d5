#include "ccompress_internal.h"

void ccm_startbits(CCompress& c) {
    c.bitbuffer = 0;
    c.bitcount = 0;
    c.zerobits = 0;
    ccm_refill(c);
    c.lookahead = std::uint16_t(c.bitbuffer >> 48);
}
