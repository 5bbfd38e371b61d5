#include <cerrno>
#include <string>

#include "ccompressfile_internal.h"
#include "platform_file_times.h"
#include "platform_names.h"

// Extracts a member into a file, made with its directories; the member's
// local time becomes the file's times (seconds 0) and its attributes the
// file's. The data goes to a fresh file beside the target, which is renamed
// over the target only when it is complete and has its times and attributes:
// a failure leaves whatever stood at the name as it was, and a link at the
// name is replaced, never written through.
std::int16_t ccf_extractfile(CCompressFile& f, const char* name, const char* target) {
    static const char* const module = "..\\source\\main\\compress\\ccompressfile\\ccf_extractfile";
    f.result = ccf_ok;
    f.oserror = 0;
    if (f.isopen == 0) {
        f.result = ccf_notopened;
        return ccf_reporterror(f, module, ccf_detail::report_line::extractfile);
    }
    const CCompressFileEntry* entry = ccf_detail::findbyname(f, name);
    if (entry == nullptr) {
        f.result = ccf_filenotfound;
        return ccf_reporterror(f, module, ccf_detail::report_line::extractfile);
    }
    CPath output;
    if (!cpa_setpath(output, target != nullptr ? target : name)) {
        f.result = ccf_errorcreating;
        return ccf_reporterror(f, module, ccf_detail::report_line::extractfile);
    }
    cpa_makedirs(output);
    // Only an ordinary file or a link is ever replaced, and never the archive
    // being read: a directory or device keeps its name.
    const platform::NameKind kind = platform::name_kind(output.path);
    if (kind == platform::NameKind::directory || kind == platform::NameKind::special ||
        platform::same_file(f.archivepath.path, output.path) ||
        (entry->intemp != 0 && platform::same_file(f.temppath.path, output.path))) {
        f.oserror = kind == platform::NameKind::directory ? EISDIR : EEXIST;
        f.result = ccf_errorcreating;
        return ccf_reporterror(f, module, ccf_detail::report_line::extractfile);
    }
    const CcfFileOps& ops = *f.fileops;
    std::string fresh;
    std::FILE* outfile = ccf_detail::createbeside(ops, output.path, ".tmp", fresh);
    if (outfile == nullptr) {
        f.oserror = errno;
        f.result = ccf_errorcreating;
        return ccf_reporterror(f, module, ccf_detail::report_line::extractfile);
    }
    bool complete = ccf_detail::extractmember(f, *entry, name, outfile, nullptr, 0) == ccf_ok;
    if (complete) {
        platform::LocalTime date{};
        if (ccf_detail::entrydate(*entry, date)) {
            date.second = 0;
            platform::set_file_time(outfile, date);
        }
        platform::set_file_attributes(outfile, entry->attributes);
        errno = 0;
        complete = ops.flushsync(outfile);
    }
    const int writeerror = errno;
    if (ops.close(outfile) != 0 || !complete) {
        if (f.result == ccf_ok) {
            f.oserror = writeerror != 0 ? writeerror : errno;  // the last bytes did not reach the disk
            f.result = ccf_errordecompressing;
        }
        ops.remove(fresh.c_str());
        return ccf_reporterror(f, module, ccf_detail::report_line::extractfile);
    }
    if (ops.rename(fresh.c_str(), output.path) != 0) {
        f.oserror = errno;
        f.result = ccf_errorcreating;
        ops.remove(fresh.c_str());
    }
    return ccf_reporterror(f, module, ccf_detail::report_line::extractfile);
}
