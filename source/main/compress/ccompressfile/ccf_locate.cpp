#include <cstring>

#include "ccompressfile_internal.h"

using ccf_detail::get32;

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
    std::uint8_t tail[14];
    if (p > 10) {
        if (ops.seek(file, static_cast<long>(p) - 10, SEEK_SET) != 0 ||
            !ccf_detail::readall(ops, file, tail, 10)) {
            return false;
        }
        if (std::memcmp(tail, "TeCRCL", 6) == 0) {
            location.hascrctrailer = true;
            p -= 10;
        }
    }
    location.prefixlength = p;
    if (p <= 14) {
        return true;
    }
    if (ops.seek(file, static_cast<long>(p) - 14, SEEK_SET) != 0 ||
        !ccf_detail::readall(ops, file, tail, 14)) {
        return false;
    }
    if (std::memcmp(tail, "TeCMP3", 6) == 0) {
        location.form = CcfForm::tecmp3;
    } else if (std::memcmp(tail, "TeCMP4", 6) == 0) {
        location.form = CcfForm::tecmp4;
    } else if (std::memcmp(tail, "TeCMP2", 6) == 0) {
        location.form = CcfForm::tecmp2;
    } else if (std::memcmp(tail, "TeCOMP", 6) == 0) {
        location.form = CcfForm::tecomp;
    } else {
        return true;  // no archive: the whole file is the host prefix
    }
    location.prefixlength = get32(tail + 6);
    location.directoryoffset = get32(tail + 10);
    location.directoryend = p - 14;
    return true;
}
