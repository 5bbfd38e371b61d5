#include "ccompressfile_internal.h"

// Decodes a member taken by position into the caller's stream; members that
// share a name, or whose names differ only in letter case, are each reached.
std::int16_t ccf_extractfiletostream(CCompressFile& f, std::int32_t position, std::FILE* out) {
    f.result = ccf_ok;
    f.oserror = 0;
    if (f.isopen == 0) {
        f.result = ccf_notopened;
    } else if (const CCompressFileEntry* entry = ccf_detail::findbyposition(f, position)) {
        ccf_detail::extractmember(f, *entry, entry->name.get(), out, nullptr, 0);
    } else {
        f.result = ccf_itemnotfound;
    }
    return ccf_reporterror(f, "..\\source\\main\\compress\\ccompressfile\\ccf_extractfiletostream", ccf_detail::report_line::extractfiletostream);
}
