/*
 * Finds where an archive sits at the end of a file. It steps back over a CRC trailer when that
 * signature is present, then reads the 14-byte archive trailer before that point. For any of the
 * four recognised signatures it takes the prefix length and directory offset from the trailer and
 * notes where the directory ends. Otherwise the prefix length is everything before the CRC
 * trailer, and form keeps CcfLocation's default.
 */
#include "ccompressfile_internal.h"

namespace af = archive_format;

bool ccf_locate(const CcfFileOps& ops, std::FILE* file, CcfLocation& location) {
    location = CcfLocation{};
    if (ops.seek(file, 0, SEEK_END) != 0) {
        return false;
    }
    const long length = ops.tell(file);
    // Offsets are signed 32-bit: a host of 2 GiB or more cannot hold an archive.
    if (length < 0 || length > 0x7FFFFFFF) {
        return false;
    }
    std::uint32_t p = static_cast<std::uint32_t>(length);
    constexpr std::uint32_t crcsize = af::crctrailer_size;
    constexpr std::uint32_t trailersize = af::trailer_size;
    std::uint8_t tail[trailersize];
    if (p > crcsize) {
        if (ops.seek(file, static_cast<long>(p - crcsize), SEEK_SET) != 0 ||
            !ccf_detail::readall(ops, file, tail, crcsize)) {
            return false;
        }
        if (af::has_signature(tail, af::signature_crc)) {
            location.hascrctrailer = true;
            p -= crcsize;
        }
    }
    location.prefixlength = p;
    if (p <= trailersize) {
        return true;
    }
    if (ops.seek(file, static_cast<long>(p - trailersize), SEEK_SET) != 0 ||
        !ccf_detail::readall(ops, file, tail, trailersize)) {
        return false;
    }
    if (af::has_signature(tail, af::signature_tecmp3)) {
        location.form = CcfForm::tecmp3;
    } else if (af::has_signature(tail, af::signature_tecmp4)) {
        location.form = CcfForm::tecmp4;
    } else if (af::has_signature(tail, af::signature_tecmp2)) {
        location.form = CcfForm::tecmp2;
    } else if (af::has_signature(tail, af::signature_tecomp)) {
        location.form = CcfForm::tecomp;
    } else {
        return true;  // no archive: the whole file is the host prefix
    }
    location.prefixlength = le::read32(tail + af::trailer_prefixlength_at);
    location.directoryoffset = le::read32(tail + af::trailer_directoryoffset_at);
    // The directory runs up to the archive trailer; a 1000-byte file with a CRC trailer gives p
    // 990 and directoryend 976.
    location.directoryend = p - trailersize;
    return true;
}
