#include "ccompress.h"

// An offset of -1 means the stream's current position, a capacity of
// ccm_unlimitedcapacity no limit; neither is checked here.
std::int16_t ccm_setoutputfile(CCompress& c, std::FILE* file, std::int32_t offset, std::uint32_t capacity) {
    c.result = ccm_ok;
    c.outkind = ccm_kindfile;
    c.outfile = file;
    c.outoffset = offset;
    c.outcapacity = capacity;
    return c.result;
}
