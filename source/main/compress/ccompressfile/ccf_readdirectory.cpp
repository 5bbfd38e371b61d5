#include <new>

#include "ccompressfile_internal.h"

namespace ccf_detail {

namespace {

std::unique_ptr<char[]> copy_name(const std::uint8_t* bytes, std::size_t length) {
    std::unique_ptr<char[]> name(new (std::nothrow) char[length + 1]);
    if (name) {
        std::memcpy(name.get(), bytes, length);
        name[length] = '\0';
    }
    return name;
}

// Fields after the name, by form: u32 values in this order.
std::size_t fixed_part(CcfForm form) {
    switch (form) {
    case CcfForm::tecmp4: return 32;  // time, utctime, attributes, sizes, offset, CRCs
    case CcfForm::tecmp3: return 28;  // without utctime
    default: return 24;               // without utctime and payload CRC
    }
}

void release_all(CCompressFile& f, std::int32_t count) {
    for (std::int32_t slot = count - 1; slot >= 0; --slot) {
        ccf_freeentry(f, static_cast<std::int16_t>(slot));
    }
}

}  // namespace

std::int16_t readdirectory(CCompressFile& f, const CcfLocation& location) {
    const CcfFileOps& ops = *f.fileops;
    if (location.form == CcfForm::none) {
        return ccf_ok;
    }
    std::uint32_t position = location.directoryoffset;
    const std::uint32_t end = location.directoryend;
    if (position > end || ops.seek(f.archivefile, static_cast<long>(position), SEEK_SET) != 0) {
        return ccf_notopened;
    }
    std::int32_t count = 0;
    std::unique_ptr<std::uint8_t[]> record(new (std::nothrow) std::uint8_t[36 + 32767]);
    if (!record) {
        return ccf_notopened;
    }
    std::int16_t outcome = ccf_ok;
    while (position < end) {
        if (count == ccf_maxentries) {
            outcome = ccf_maxfiles;
            break;
        }
        std::unique_ptr<CCompressFileEntry> entry(new (std::nothrow) CCompressFileEntry);
        if (!entry) {
            outcome = ccf_notopened;
            break;
        }
        const std::uint8_t* r = record.get();
        if (location.form == CcfForm::tecomp) {
            if (end - position < 36 || !readall(ops, f.archivefile, record.get(), 36)) {
                outcome = ccf_notopened;
                break;
            }
            position += 36;
            const std::size_t length = strnlen(reinterpret_cast<const char*>(r), 12);
            entry->name = copy_name(r, length);
            const std::uint16_t dostime = get16(r + 12);
            const std::uint16_t dosdate = get16(r + 14);
            entry->time = ccf_timefromdate(1980 + (dosdate >> 9), (dosdate >> 5) & 15, dosdate & 31,
                                           dostime >> 11, (dostime >> 5) & 63, 0);
            if (entry->time == ccf_notime) {
                entry->time = get32(r + 12);  // time in the low half, date in the high half
            }
            entry->attributes = static_cast<std::uint32_t>(
                static_cast<std::int32_t>(static_cast<std::int16_t>(get16(r + 16))));
            entry->originalsize = get32(r + 18);
            entry->compressedsize = get32(r + 22);
            entry->offset = get32(r + 26);
            entry->crc = get32(r + 30);
            entry->external = 1;
            entry->packed = r[35] != 0 ? 1 : 0;
        } else {
            std::uint8_t lengthbytes[2];
            if (end - position < 2 || !readall(ops, f.archivefile, lengthbytes, 2)) {
                outcome = ccf_notopened;
                break;
            }
            const std::int16_t n = static_cast<std::int16_t>(get16(lengthbytes));
            const std::size_t fixed = fixed_part(location.form);
            if (n < 0 || end - position - 2 < static_cast<std::uint32_t>(n) + fixed ||
                !readall(ops, f.archivefile, record.get(), static_cast<std::size_t>(n) + fixed)) {
                outcome = ccf_notopened;
                break;
            }
            position += 2 + static_cast<std::uint32_t>(n) + static_cast<std::uint32_t>(fixed);
            entry->name = copy_name(r, static_cast<std::size_t>(n));
            const std::uint8_t* v = r + n;
            entry->time = get32(v);
            v += 4;
            if (location.form == CcfForm::tecmp4) {
                entry->utctime = get32(v);
                v += 4;
            }
            entry->attributes = get32(v);
            entry->originalsize = get32(v + 4);
            entry->compressedsize = get32(v + 8);
            entry->offset = get32(v + 12);
            entry->crc = get32(v + 16);
            entry->payloadcrc = location.form == CcfForm::tecmp2 ? 0 : get32(v + 20);
        }
        if (!entry->name) {
            outcome = ccf_notopened;
            break;
        }
        f.entries[count++] = std::move(entry);
    }
    // A short-form block counts its 9 framing bytes in the compressed size; a
    // record that gives it less describes no block that could be read or converted.
    for (std::int32_t slot = 0; outcome == ccf_ok && location.form == CcfForm::tecmp2 && slot < count; ++slot) {
        const CCompressFileEntry& entry = *f.entries[slot];
        std::uint8_t method = 0xFF;
        if (entry.compressedsize < 9 && ops.seek(f.archivefile, static_cast<long>(entry.offset), SEEK_SET) == 0 &&
            readall(ops, f.archivefile, &method, 1) && method <= 1) {
            outcome = ccf_notopened;
        }
    }
    if (outcome != ccf_ok) {
        release_all(f, count);
    }
    return outcome;
}

}  // namespace ccf_detail
