#include "ccompressfile_internal.h"

std::int16_t ccf_getfilename(CCompressFile& f, std::int32_t position, char* out) {
    f.result = ccf_ok;
    out[0] = '\0';
    if (f.isopen == 0) {
        f.result = ccf_notopened;
    } else if (const CCompressFileEntry* entry = ccf_detail::findbyposition(f, position)) {
        std::strcpy(out, entry->name.get());
    } else {
        f.result = ccf_itemnotfound;
    }
    return ccf_reporterror(f, "..\\source\\main\\compress\\ccompressfile\\ccf_getfilename", 34);
}
