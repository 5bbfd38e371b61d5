#include "ccompress.h"

// Stays on until ccm_clearexternalheader; only the method's low byte counts.
void ccm_setexternalheader(CCompress& c, std::int32_t method, std::uint32_t originalsize, std::uint32_t outputcrc) {
    c.external = 1;
    c.extmethod = method & 0xFF;
    c.extsize = originalsize;
    c.extcrc = outputcrc;
}
