/*
 * Checks a file's optional CRC trailer. It seeks to the end for the length and reads the last 10
 * bytes. If they carry the "TeCRCL" signature, it computes CRC-32 over every byte before them, in
 * pieces of ccf_copybuffersize, and compares the result with the stored value. A file of 10 bytes
 * or less, or one without the signature, has no trailer; a failed seek, tell, read or allocation
 * gives unreadable.
 */
#include <memory>
#include <new>

#include "ccompressfile_internal.h"
#include "ccr.h"

namespace af = archive_format;

CcfCrcTrailer ccf_checkcrctrailer(const CcfFileOps& ops, std::FILE* file) {
    if (ops.seek(file, 0, SEEK_END) != 0) {
        return CcfCrcTrailer::unreadable;
    }
    const long length = ops.tell(file);
    if (length < 0) {
        return CcfCrcTrailer::unreadable;
    }
    if (length <= static_cast<long>(af::crctrailer_size)) {
        return CcfCrcTrailer::none;
    }
    std::uint8_t trailer[af::crctrailer_size];
    // left is both the trailer's offset and the count of bytes the CRC covers; a 1000-byte file
    // gives 990.
    std::uint32_t left = static_cast<std::uint32_t>(length) - static_cast<std::uint32_t>(af::crctrailer_size);
    if (ops.seek(file, static_cast<long>(left), SEEK_SET) != 0 ||
        !ccf_detail::readall(ops, file, trailer, sizeof trailer)) {
        return CcfCrcTrailer::unreadable;
    }
    if (!af::has_signature(trailer, af::signature_crc)) {
        return CcfCrcTrailer::none;
    }
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[ccf_copybuffersize]);
    if (!buffer || ops.seek(file, 0, SEEK_SET) != 0) {
        return CcfCrcTrailer::unreadable;
    }
    std::uint32_t crc = 0;
    ccr_init(crc);
    while (left > 0) {
        const std::size_t piece = left > ccf_copybuffersize ? ccf_copybuffersize : left;
        if (!ccf_detail::readall(ops, file, buffer.get(), piece)) {
            return CcfCrcTrailer::unreadable;
        }
        ccr_update(buffer.get(), static_cast<std::uint32_t>(piece), crc);
        left -= static_cast<std::uint32_t>(piece);
    }
    ccr_final(crc);
    return crc == le::read32(trailer + af::crctrailer_crc_at) ? CcfCrcTrailer::matches : CcfCrcTrailer::differs;
}
