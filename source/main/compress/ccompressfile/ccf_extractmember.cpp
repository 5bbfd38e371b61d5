#include <cerrno>
#include <cstdio>

#include "ccompressfile_internal.h"

namespace ccf_detail {

namespace {

// The file-name part of a member name, as a path record would split it.
const char* file_part(const char* name) {
    const bool windows = platform::native_path_style() == platform::PathStyle::windows;
    const char* part = name;
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c == '/' ? !windows : windows && (*c == '\\' || *c == ':')) {
            part = c + 1;
        }
    }
    return part;
}

}  // namespace

std::int16_t extractmember(CCompressFile& f, const CCompressFileEntry& entry, const char* name,
                           std::FILE* outfile, void* buffer, std::uint32_t capacity) {
    const CcfFileOps& ops = *f.fileops;
    std::FILE* source = ops.open(entry.intemp != 0 ? f.temppath.path : f.archivepath.path, "rb");
    if (source == nullptr) {
        f.oserror = errno;
        f.result = ccf_unabletoread;
        return ccf_unabletoread;
    }
    // 256 bytes: "Extracting '" (12), at most 239 of the name, "'..." (4) and the terminator.
    std::snprintf(f.statustext, sizeof f.statustext, "Extracting '%.239s'...", file_part(name));
    errno = 0;
    f.hook.result = ccm_ok;
    const bool decoded = decodeblock(ops, f.hook, source, entry, outfile, buffer, capacity);
    if (!decoded && f.hook.result == ccm_writeerror) {
        f.oserror = errno;  // the output refused bytes: the system says why
    }
    ops.close(source);
    f.result = decoded ? ccf_ok : ccf_errordecompressing;
    return f.result;
}

}  // namespace ccf_detail
