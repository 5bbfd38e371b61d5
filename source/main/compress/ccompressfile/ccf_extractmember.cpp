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
        f.result = ccf_unabletoread;
        return ccf_unabletoread;
    }
    // A long-form block is its 17-byte header and the payload. A short-form
    // block (method 0 or 1, left by older writers) is counted whole by the
    // directory, its size and CRC in its last 8 bytes.
    std::uint32_t blocklength = entry.compressedsize + 17;
    if (entry.external == 0) {
        std::uint8_t method = 0xFF;
        if (ops.seek(source, static_cast<long>(entry.offset), SEEK_SET) == 0 &&
            readall(ops, source, &method, 1) && method <= 1) {
            blocklength = entry.compressedsize;
        }
    }
    if (ops.seek(source, static_cast<long>(entry.offset), SEEK_SET) != 0) {
        ops.close(source);
        f.result = ccf_unabletoread;
        return ccf_unabletoread;
    }
    // 256 bytes: "Extracting '" (12), at most 239 of the name, "'..." (4) and the terminator.
    std::snprintf(f.statustext, sizeof f.statustext, "Extracting '%.239s'...", file_part(name));
    if (entry.external != 0) {
        ccm_setexternalheader(f.hook, entry.packed, entry.originalsize, entry.crc);
    }
    const std::int32_t inlength = static_cast<std::int32_t>(blocklength);
    if (outfile != nullptr) {
        ccm_decompressfile(f.hook, source, outfile, -1, inlength, -1, 0xFFFFFFFFu);
    } else {
        ccm_decompressfiletomemory(f.hook, source, buffer, -1, inlength, 0, capacity);
    }
    if (entry.external != 0) {
        ccm_clearexternalheader(f.hook);
    }
    ops.close(source);
    f.result = f.hook.result != 0 ? ccf_errordecompressing : ccf_ok;
    return static_cast<std::int16_t>(f.result);
}

}  // namespace ccf_detail
