/*
 * Reads an archive's directory, from location.directoryoffset up to the archive trailer, into
 * f.entries, one record per member, in the record layout of the form ccf_locate found. Each
 * record's length is checked against the bytes left before the trailer before it is read. Once all
 * records are in, each member's byte range in the file is worked out, and the ranges are sorted so
 * that overlaps can be refused. On any refusal, every slot filled so far is freed again, so the
 * caller gets a whole directory or none.
 */
#include <algorithm>
#include <new>

#include "block_format.h"
#include "ccompressfile_internal.h"

namespace ccf_detail {

namespace {

namespace af = archive_format;
namespace bf = block_format;
using le::read16;
using le::read32;

// Returns null when memory runs out; the caller refuses the directory once it sees a null name.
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
    // Only the three newer forms reach here; the default case serves "TeCMP2".
    switch (form) {
    case CcfForm::tecmp4: return af::record_fields_tecmp4;
    case CcfForm::tecmp3: return af::record_fields_tecmp3;
    default: return af::record_fields_tecmp2;
    }
}

// The bytes of the file a member's data occupies, from start up to end.
struct Extent {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

// By default the block is in the long form, header plus payload; for example, offset 1000 with
// compressedsize 500 spans 1000 to 1517 with the 17-byte header. The sums are 64-bit, so an offset
// near the top of 32 bits cannot wrap.
Extent extent_of(const CCompressFileEntry& entry, std::uint8_t method) {
    std::uint64_t length = std::uint64_t{bf::long_header_size} + entry.compressedsize;
    if (entry.external != 0) {
        length = entry.packed != 0 ? entry.compressedsize : entry.originalsize;  // a bare payload
    } else if (!bf::is_long_form(method)) {
        length = entry.compressedsize;  // a short-form block, its frame included
    }
    return {entry.offset, std::uint64_t{entry.offset} + length};
}

// Frees the slots from the last one filled down to slot 0.
void release_all(CCompressFile& f, std::int32_t count) {
    for (std::int32_t slot = count - 1; slot >= 0; --slot) {
        ccf_freeentry(f, static_cast<std::int16_t>(slot));
    }
}

}  // namespace

std::int16_t readdirectory(CCompressFile& f, const CcfLocation& location) {
    const CcfFileOps& ops = *f.fileops;
    // A damaged directory and a lack of memory are both "Not opened"; the
    // report says which.
    const auto refuse = [&f](const char* detail) {
        f.resultdetail = detail;
        return ccf_notopened;
    };
    // No archive trailer was found, so the host has no members and the directory stays empty.
    if (location.form == CcfForm::none) {
        return ccf_ok;
    }
    std::uint32_t position = location.directoryoffset;
    const std::uint32_t end = location.directoryend;
    // A directory offset beyond the trailer, or one the stream cannot seek to, is damage.
    if (position > end || ops.seek(f.archivefile, static_cast<long>(position), SEEK_SET) != 0) {
        return refuse("the directory lies outside the file");
    }
    std::int32_t count = 0;
    // One buffer, sized for the longest record, serves every record.
    std::unique_ptr<std::uint8_t[]> record(new (std::nothrow) std::uint8_t[af::record_fields_tecmp4 + af::longest_name]);
    if (!record) {
        return refuse("no memory for the directory");
    }
    std::int16_t outcome = ccf_ok;
    while (position < end) {
        // Running out of slots is ccf_maxfiles, not damage, but the slots already filled are still
        // freed below.
        if (count == ccf_maxentries) {
            outcome = ccf_maxfiles;
            break;
        }
        std::unique_ptr<CCompressFileEntry> entry(new (std::nothrow) CCompressFileEntry);
        if (!entry) {
            outcome = refuse("no memory for the directory");
            break;
        }
        const std::uint8_t* r = record.get();
        if (location.form == CcfForm::tecomp) {
            // The subtraction cannot wrap, because the loop runs only while position < end.
            if (end - position < af::old_record_size ||
                !readall(ops, f.archivefile, record.get(), af::old_record_size)) {
                outcome = refuse("the directory ends inside a record");
                break;
            }
            position += af::old_record_size;
            // The name fills at most old_record_name_size bytes and has a terminator only when it
            // is shorter.
            const std::size_t length = strnlen(reinterpret_cast<const char*>(r), af::old_record_name_size);
            entry->name = copy_name(r, length);
            const std::uint16_t dostime = read16(r + af::old_record_dostime_at);
            const std::uint16_t dosdate = read16(r + af::old_record_dosdate_at);
            // DOS packing: the date holds the year since 1980 in bits 9 to 15, the month in bits 5
            // to 8 and the day in bits 0 to 4, so 0x2A21 is 2001-01-01; the time holds the hour in
            // bits 11 to 15 and the minute in bits 5 to 10, and its seconds are dropped.
            entry->time = ccf_timefromdate(1980 + (dosdate >> 9), (dosdate >> 5) & 15, dosdate & 31,
                                           dostime >> 11, (dostime >> 5) & 63, 0);
            // A date the archive time cannot hold (invalid, or before 1990)
            // stays unknown: its raw bytes read as a time would be a wrong one.
            entry->attributes = static_cast<std::uint32_t>(
                static_cast<std::int32_t>(static_cast<std::int16_t>(read16(r + af::old_record_attributes_at))));
            entry->originalsize = read32(r + af::old_record_originalsize_at);
            entry->compressedsize = read32(r + af::old_record_compressedsize_at);
            entry->offset = read32(r + af::old_record_offset_at);
            entry->crc = read32(r + af::old_record_crc_at);
            // Old records point at a bare payload, whose method comes only from the packed byte.
            entry->external = 1;
            entry->packed = r[af::old_record_packed_at] != 0 ? 1 : 0;
        } else {
            constexpr std::uint32_t lengthsize = af::record_namelength_size;
            std::uint8_t lengthbytes[lengthsize];
            // Every newer record begins with a 16-bit name length.
            if (end - position < lengthsize || !readall(ops, f.archivefile, lengthbytes, lengthsize)) {
                outcome = refuse("the directory ends inside a record");
                break;
            }
            // The length is read as signed, so a value of 0x8000 or more is negative and refused
            // below.
            const std::int16_t n = static_cast<std::int16_t>(read16(lengthbytes));
            const std::size_t fixed = fixed_part(location.form);
            // The check above guarantees end - position >= lengthsize, so end - position -
            // lengthsize cannot wrap.
            if (n < 0 || end - position - lengthsize < static_cast<std::uint32_t>(n) + fixed ||
                !readall(ops, f.archivefile, record.get(), static_cast<std::size_t>(n) + fixed)) {
                outcome = refuse("the directory ends inside a record");
                break;
            }
            position += lengthsize + static_cast<std::uint32_t>(n) + static_cast<std::uint32_t>(fixed);
            entry->name = copy_name(r, static_cast<std::size_t>(n));
            // The fields after the name are four bytes each: time, the UTC time (only in
            // "TeCMP4"), attributes, the two sizes, offset, CRC and, except in "TeCMP2", the
            // payload CRC.
            const std::uint8_t* v = r + n;
            entry->time = read32(v);
            v += 4;
            if (location.form == CcfForm::tecmp4) {
                entry->utctime = read32(v);
                v += 4;
            }
            entry->attributes = read32(v);
            entry->originalsize = read32(v + 4);
            entry->compressedsize = read32(v + 8);
            entry->offset = read32(v + 12);
            entry->crc = read32(v + 16);
            entry->payloadcrc = location.form == CcfForm::tecmp2 ? 0 : read32(v + 20);
        }
        // Here a null name means that copy_name found no memory.
        if (!entry->name) {
            outcome = refuse("no memory for a member's name");
            break;
        }
        // The slot takes ownership of the entry, and count rises only after a whole record, so
        // release_all frees exactly the entries placed.
        f.entries[count++] = std::move(entry);
    }
    std::unique_ptr<Extent[]> extents;
    if (outcome == ccf_ok && count > 0) {
        extents.reset(new (std::nothrow) Extent[static_cast<std::size_t>(count)]);
        if (!extents) {
            outcome = refuse("no memory for the directory");
        }
    }
    for (std::int32_t slot = 0; outcome == ccf_ok && slot < count; ++slot) {
        const CCompressFileEntry& entry = *f.entries[slot];
        // Only a "TeCMP2" block is read for its method byte; every other form is taken as long,
        // and old-form members are bare payloads whose range ignores the method.
        std::uint8_t method = bf::method_lh5_long;
        if (location.form == CcfForm::tecmp2 &&
            (ops.seek(f.archivefile, static_cast<long>(entry.offset), SEEK_SET) != 0 ||
             !readall(ops, f.archivefile, &method, 1))) {
            method = bf::method_lh5_long;  // no block there: its extraction fails on its own
        }
        // A short-form block counts its framing bytes in the compressed size; a
        // record that gives it less describes no block that could be read or converted.
        if (!bf::is_long_form(method) && entry.compressedsize < bf::short_frame_size) {
            outcome = refuse("a short-form block is smaller than its frame");
        }
        extents[slot] = extent_of(entry, method);
    }
    // Members that share bytes would let a few bytes of the file decode again
    // and again, as often as the directory repeats them.
    if (outcome == ccf_ok && count > 1) {
        Extent* first = extents.get();
        Extent* last = first + count;
        // Sorted by start, a single pass suffices: each non-empty range must start at or after the
        // end of the one before it. For example, 100 to 150 followed by 140 to 200 is refused.
        std::sort(first, last, [](const Extent& a, const Extent& b) { return a.start < b.start; });
        std::uint64_t reached = 0;
        for (const Extent* e = first; e != last; ++e) {
            if (e->end == e->start) {
                continue;  // an empty payload holds no bytes to share
            }
            if (e->start < reached) {
                outcome = refuse("two members' blocks overlap");
                break;
            }
            reached = e->end;
        }
    }
    // Frees even the entries of a directory that was stopped by ccf_maxfiles.
    if (outcome != ccf_ok) {
        release_all(f, count);
    }
    return outcome;
}

}  // namespace ccf_detail
