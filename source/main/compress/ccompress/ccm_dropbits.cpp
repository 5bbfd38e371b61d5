/*
 * Drops n bits from the run state's input, then refills it.
 */
#include "ccompress_internal.h"

void ccm_dropbits(ccm::RunState& s, int n) {
    ccm::Bits bits(s);
    ccm::drop_and_refill(s, bits, n);
    bits.store(s);
}
