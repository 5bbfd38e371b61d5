#include "ccompressfile_internal.h"

// Extracts a member into a file, made with its directories; the member's
// local time becomes the file's times (seconds 0) and its attributes the
// file's. A failed extraction removes the file it began to write.
std::int16_t ccf_extractfile(CCompressFile& f, const char* name, const char* target) {
    static const char* const module = "..\\source\\main\\compress\\ccompressfile\\ccf_extractfile";
    f.result = ccf_ok;
    if (f.isopen == 0) {
        f.result = ccf_notopened;
        return ccf_reporterror(f, module, 126);
    }
    const CCompressFileEntry* entry = ccf_detail::findbyname(f, name);
    if (entry == nullptr) {
        f.result = ccf_filenotfound;
        return ccf_reporterror(f, module, 126);
    }
    CPath output;
    if (!cpa_setpath(output, target != nullptr ? target : name)) {
        f.result = ccf_errorcreating;
        return ccf_reporterror(f, module, 126);
    }
    cpa_makedirs(output);
    if (platform::name_exists(output.path)) {
        platform::set_file_attributes(output.path, platform::attribute_normal);
    }
    const CcfFileOps& ops = *f.fileops;
    std::FILE* outfile = ops.open(output.path, "wb");
    if (outfile == nullptr) {
        f.result = ccf_errorcreating;
        return ccf_reporterror(f, module, 126);
    }
    ccf_detail::extractmember(f, *entry, name, outfile, nullptr, 0);
    if (ops.close(outfile) != 0 && f.result == ccf_ok) {
        f.result = ccf_errordecompressing;  // the last bytes did not reach the disk
    }
    if (f.result != ccf_ok) {
        ops.remove(output.path);
        return ccf_reporterror(f, module, 126);
    }
    platform::LocalTime date{};
    if (ccf_detail::entrydate(*entry, date)) {
        date.second = 0;
        platform::set_file_time(output.path, date);
    }
    platform::set_file_attributes(output.path, entry->attributes);
    return ccf_reporterror(f, module, 126);
}
