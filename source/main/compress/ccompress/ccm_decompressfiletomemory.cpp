#include "ccompress.h"

// The setters' own results are not looked at: the run clears result and
// meets any invalid setting itself.
std::int16_t ccm_decompressfiletomemory(CCompress& c, std::FILE* in, void* out, std::int32_t inoffset,
                                  std::int32_t inlength, std::int32_t outoffset, std::uint32_t outcapacity) {
    ccm_setinputfile(c, in, inoffset, inlength);
    ccm_setoutputmemory(c, out, outoffset, outcapacity);
    return ccm_decompress1(c);
}
