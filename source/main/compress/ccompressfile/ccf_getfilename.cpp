/*
 * Copies the name of the member at position into the caller's buffer through describemember,
 * refusing when the name and its terminator do not fit; a 5-character name needs capacity 6.
 */
#include <cstring>

#include "ccompressfile_internal.h"

std::int16_t ccf_getfilename(CCompressFile& f, std::int32_t position, char* out, std::size_t capacity) {
    ccf_detail::describemember(f, position, out, capacity, [&](const CCompressFileEntry& entry) {
        const std::size_t length = std::strlen(entry.name.get());
        if (length >= capacity) {
            return false;  // the caller's buffer cannot take the name
        }
        std::memcpy(out, entry.name.get(), length + 1);
        return true;
    });
    return ccf_reporterror(f, "..\\source\\main\\compress\\ccompressfile\\ccf_getfilename", ccf_detail::report_line::getfilename);
}
