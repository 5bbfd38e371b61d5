#include <algorithm>

#include "ccompress_internal.h"
#include "ccr.h"

bool ccm_loadinput(CCompress& c) {
    if (c.inkind != ccm_kindfile || c.inleft == 0 || c.inbuffer == nullptr) {
        return false;
    }
    const std::size_t wanted = std::min<std::uint32_t>(c.inleft, ccm::file_buffer_size);
    const std::size_t got = std::fread(c.inbuffer, 1, wanted, c.infile);
    if (got == 0) {
        c.inleft = 0;  // the file ended early: the rest of the payload reads as zeros
        return false;
    }
    ccr_update(c.inbuffer, std::uint32_t(got), c.incrc);
    c.inleft -= std::uint32_t(got);
    c.inpos = c.inbuffer;
    c.inend = c.inbuffer + got;
    return true;
}
