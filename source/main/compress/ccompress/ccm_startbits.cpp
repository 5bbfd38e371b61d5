#include "ccompress_internal.h"

void ccm_startbits(CCompress& c) {
    c.bitbuffer = 0;
    c.bitcount = 0;
    c.zerobits = 0;
    ccm::Bits bits(c);
    ccm::refill(c, bits);
    bits.store(c);
}
