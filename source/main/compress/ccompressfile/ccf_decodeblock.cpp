#include "block_format.h"
#include "ccompressfile_internal.h"

namespace ccf_detail {

namespace bf = block_format;

bool decodeblock(const CcfFileOps& ops, CCompress& engine, std::FILE* source, const CCompressFileEntry& entry,
                 std::FILE* outfile, void* buffer, std::uint32_t capacity) {
    // A long-form block is its header and the payload. A short-form block
    // (method 0 or 1, left by older writers) is counted whole by the
    // directory, its size and CRC in its trailer. A bare payload takes
    // method, size and CRC from the directory.
    std::uint64_t blocklength = std::uint64_t{entry.compressedsize} + bf::long_header_size;
    if (entry.external == 0) {
        std::uint8_t method = 0;
        if (ops.seek(source, static_cast<long>(entry.offset), SEEK_SET) != 0 || !readall(ops, source, &method, 1)) {
            return false;
        }
        std::uint8_t size[4];
        long sizeat = static_cast<long>(entry.offset) + static_cast<long>(bf::long_originalsize_at);
        if (!bf::is_long_form(method)) {
            blocklength = entry.compressedsize;
            sizeat = static_cast<long>(entry.offset) + static_cast<long>(entry.compressedsize) -
                     static_cast<long>(bf::short_trailer_size - bf::short_originalsize_at);
        }
        // The block must produce what the directory says: its header alone
        // could claim gigabytes that no output has room for.
        if (method <= bf::last_method &&
            (blocklength < bf::short_frame_size || ops.seek(source, sizeat, SEEK_SET) != 0 ||
             !readall(ops, source, size, 4) || le::read32(size) != entry.originalsize)) {
            return false;
        }
    }
    if (blocklength > 0x7FFFFFFFu || ops.seek(source, static_cast<long>(entry.offset), SEEK_SET) != 0) {
        return false;
    }
    if (entry.external != 0) {
        ccm_setexternalheader(engine, entry.packed, entry.originalsize, entry.crc);
    }
    const std::int32_t inlength = static_cast<std::int32_t>(blocklength);
    if (outfile != nullptr) {
        ccm_decompressfile(engine, source, outfile, -1, inlength, -1, ccm_unlimitedcapacity);
    } else {
        ccm_decompressfiletomemory(engine, source, buffer, -1, inlength, 0, capacity);
    }
    if (entry.external != 0) {
        ccm_clearexternalheader(engine);
    }
    return engine.result == ccm_ok;
}

}  // namespace ccf_detail
