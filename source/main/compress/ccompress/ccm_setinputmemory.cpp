#include "ccompress_internal.h"

std::int16_t ccm_setinputmemory(CCompress& c, const void* base, std::int32_t offset, std::int32_t length) {
    c.result = ccm_ok;
    c.inkind = ccm_kindmemory;
    c.inbase = static_cast<const std::uint8_t*>(base);
    c.inoffset = offset;
    c.inlength = length;
    // -1 and below: an offset before the caller's buffer, or no length at all.
    if (offset <= -1 || length <= -1) {
        c.result = ccm_invalidoption;
        ccm_reporterror(c, "..\\source\\main\\compress\\ccompress\\ccm_setinputmemory",
                        ccm::report_line::setinputmemory);
    }
    return c.result;
}
