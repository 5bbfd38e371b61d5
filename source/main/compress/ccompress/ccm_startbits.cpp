/*
 * Restarts the bit reader at the payload start and fills lookahead.
 */
#include "ccompress_internal.h"

void ccm_startbits(ccm::RunState& s) {
    s.bitbuffer = 0;
    s.bitcount = 0;
    s.zerobits = 0;
    ccm::Bits bits(s);
    ccm::refill(s, bits);
    bits.store(s);
}
