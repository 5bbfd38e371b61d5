/*
 * Records a memory output for the next run, refusing a negative offset and an unlimited capacity.
 */
#include "ccompress_internal.h"

std::int16_t ccm_setoutputmemory(CCompress& c, void* base, std::int32_t offset, std::uint32_t capacity) {
    c.result = ccm_ok;
    c.outkind = ccm_kindmemory;
    c.outbase = static_cast<std::uint8_t*>(base);
    c.outoffset = offset;
    c.outcapacity = capacity;
    // The fields above stay set even when refused; a memory output needs a real bound, since the
    // run checks the original size against outcapacity.
    if (offset <= -1 || capacity == ccm_unlimitedcapacity) {
        c.result = ccm_invalidoption;
        ccm_reporterror(c, "..\\source\\main\\compress\\ccompress\\ccm_setoutputmemory",
                        ccm::report_line::setoutputmemory);
    }
    return c.result;
}
