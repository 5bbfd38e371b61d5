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
        // Where the block keeps its original size and CRC-32 (and, in the long
        // form, its payload CRC-32 after them).
        std::uint64_t fieldsat = std::uint64_t{entry.offset} + bf::long_outputcrc_at;
        if (!bf::is_long_form(method)) {
            blocklength = entry.compressedsize;
            fieldsat = std::uint64_t{entry.offset} + entry.compressedsize - (bf::short_trailer_size - bf::short_outputcrc_at);
        }
        // The block must produce what the directory says: its header alone
        // could claim gigabytes that no output has room for, and a directory
        // CRC that differs from the block's would be shown for data it does not
        // describe. A payload CRC of 0 is the one a "TeCMP2" directory and its
        // rewrites leave: none recorded.
        if (method <= bf::last_method) {
            std::uint8_t fields[12] = {};
            const std::size_t fieldcount = bf::is_long_form(method) ? 12 : 8;
            if (blocklength < bf::short_frame_size || fieldsat > 0x7FFFFFFFu ||
                ops.seek(source, static_cast<long>(fieldsat), SEEK_SET) != 0 ||
                !readall(ops, source, fields, fieldcount)) {
                return false;
            }
            const std::uint32_t crc = le::read32(fields);
            const std::uint32_t originalsize = le::read32(fields + 4);
            const std::uint32_t payloadcrc = le::read32(fields + 8);
            if (originalsize != entry.originalsize || crc != entry.crc ||
                (bf::is_long_form(method) && entry.payloadcrc != 0 && payloadcrc != entry.payloadcrc)) {
                return false;
            }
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
