#include "ccompress.h"

// An offset of -1 means the stream's current position, a length of -1 the
// rest of the file; neither is checked here.
std::int16_t ccm_setinputfile(CCompress& c, std::FILE* file, std::int32_t offset, std::int32_t length) {
    c.result = ccm_ok;
    c.inkind = ccm_kindfile;
    c.infile = file;
    c.inoffset = offset;
    c.inlength = length;
    return c.result;
}
