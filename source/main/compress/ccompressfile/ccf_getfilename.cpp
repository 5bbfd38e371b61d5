#include <cstring>

#include "ccompressfile_internal.h"

std::int16_t ccf_getfilename(CCompressFile& f, std::int32_t position, char* out, std::size_t capacity) {
    f.result = ccf_ok;
    if (capacity != 0) {
        out[0] = '\0';
    }
    if (f.isopen == 0) {
        f.result = ccf_notopened;
    } else if (const CCompressFileEntry* entry = ccf_detail::findbyposition(f, position)) {
        const std::size_t length = std::strlen(entry->name.get());
        if (length < capacity) {
            std::memcpy(out, entry->name.get(), length + 1);
        } else {
            f.result = ccf_nomemory;  // the caller's buffer cannot take the name
        }
    } else {
        f.result = ccf_itemnotfound;
    }
    return ccf_reporterror(f, "..\\source\\main\\compress\\ccompressfile\\ccf_getfilename", 34);
}
