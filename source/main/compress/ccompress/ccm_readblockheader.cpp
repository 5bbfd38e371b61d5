#include "ccompress_internal.h"

// A 16-bit symbol count (0 means 65536), then the code-length, the
// literal/length and the distance code; then the fast loop's tables.
void ccm_readblockheader(ccm::RunState& s) {
    s.blockleft = ccm_takebits(s, 16);
    if (s.result != ccm_ok) {
        return;
    }
    ccm_readsmalllengths(s, ccm::code_length_symbols, 5, 3);
    if (s.result != ccm_ok) {
        return;
    }
    ccm_readlitlengths(s);
    if (s.result != ccm_ok) {
        return;
    }
    ccm_readsmalllengths(s, ccm::distance_symbols, 4, ccm::no_zero_run);
    s.fastblock = 0;
    if (s.result == ccm_ok && s.fasttables != nullptr) {
        ccm_buildfasttables(s);
    }
}
