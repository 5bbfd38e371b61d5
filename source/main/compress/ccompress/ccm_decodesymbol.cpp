#include "ccompress_internal.h"

std::uint16_t ccm_decodesymbol(CCompress& c) {
    if (c.blockleft == 0) {
        ccm_readblockheader(c);
        if (c.result != ccm_ok) {
            return 0;
        }
    }
    c.blockleft = std::uint16_t(c.blockleft - 1);
    return ccm_lookupsymbol(c, c.littable, ccm::literal_table_bits, ccm::literal_symbols, c.litlengths);
}
