#include "ccompress_internal.h"

// A 16-bit symbol count (0 means 65536), then the code-length, the
// literal/length and the distance code; then the fast loop's tables.
void ccm_readblockheader(CCompress& c) {
    c.blockleft = ccm_takebits(c, 16);
    if (c.result != ccm_ok) {
        return;
    }
    ccm_readsmalllengths(c, ccm::code_length_symbols, 5, 3);
    if (c.result != ccm_ok) {
        return;
    }
    ccm_readlitlengths(c);
    if (c.result != ccm_ok) {
        return;
    }
    ccm_readsmalllengths(c, ccm::distance_symbols, 4, ccm::no_zero_run);
    c.fastblock = 0;
    if (c.result == ccm_ok && c.fasttables != nullptr) {
        ccm_buildfasttables(c);
    }
}
