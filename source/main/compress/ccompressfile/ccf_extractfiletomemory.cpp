#include "ccompressfile_internal.h"

// Extracts a member into the caller's buffer of capacity bytes; a member
// larger than that is refused by the engine before anything is written.
std::int16_t ccf_extractfiletomemory(CCompressFile& f, const char* name, void* buffer,
                                     std::uint32_t capacity) {
    f.result = ccf_ok;
    f.oserror = 0;
    if (f.isopen == 0) {
        f.result = ccf_notopened;
    } else if (const CCompressFileEntry* entry = ccf_detail::findbyname(f, name)) {
        ccf_detail::extractmember(f, *entry, name, nullptr, buffer, capacity);
    } else {
        f.result = ccf_filenotfound;
    }
    return ccf_reporterror(f, "..\\source\\main\\compress\\ccompressfile\\ccf_extractfiletomemory", ccf_detail::report_line::extractfiletomemory);
}
