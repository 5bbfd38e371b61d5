#include "ccompress_internal.h"

void ccm_dropbits(CCompress& c, int n) {
    ccm::Bits bits(c);
    bits.drop(n);
    ccm::refill(c, bits);
    bits.store(c);
}
