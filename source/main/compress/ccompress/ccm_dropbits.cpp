#include "ccompress_internal.h"

void ccm_dropbits(ccm::RunState& s, int n) {
    ccm::Bits bits(s);
    bits.drop(n);
    ccm::refill(s, bits);
    bits.store(s);
}
