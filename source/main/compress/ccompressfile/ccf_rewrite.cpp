#include <cerrno>
#include <cstring>
#include <string>

#include "block_format.h"
#include "ccompressfile_internal.h"
#include "ccr.h"
#include "platform_names.h"

namespace ccf_detail {

namespace {

namespace af = archive_format;
namespace bf = block_format;

// State of one rewrite: the two streams, the progress count and the buffer.
struct Rewrite {
    CCompressFile& f;
    const CcfFileOps& ops;
    std::uint8_t* buffer;
    std::uint64_t done = 0;
    std::uint64_t total = 0;

    void progress() {
        if (total == 0) {
            return;
        }
        // Truncated toward zero; may pass 100 since done counts headers too.
        f.percent = static_cast<std::int32_t>(static_cast<double>(done) * 100.0 / static_cast<double>(total));
        if (f.percent != f.lastpercent) {
            f.ccf_onprogress();
            f.lastpercent = f.percent;
        }
    }

    // Copies length bytes from the archive's current position to the end of
    // the temporary file, feeding them to crc when one is given.
    bool copy(std::uint64_t length, std::uint32_t* crc) {
        while (length > ccf_copybuffersize) {
            if (!readall(ops, f.archivefile, buffer, ccf_copybuffersize) ||
                !writeall(ops, f.tempfile, buffer, ccf_copybuffersize)) {
                return false;
            }
            if (crc != nullptr) {
                ccr_update(buffer, ccf_copybuffersize, *crc);
            }
            length -= ccf_copybuffersize;
            done += ccf_copybuffersize;
            progress();
        }
        const std::size_t rest = static_cast<std::size_t>(length);
        if (!readall(ops, f.archivefile, buffer, rest) || !writeall(ops, f.tempfile, buffer, rest)) {
            return false;
        }
        if (crc != nullptr && rest > 0) {
            ccr_update(buffer, static_cast<std::uint32_t>(rest), *crc);
        }
        done += rest;
        return true;
    }

    // Writes a long-form header, copies the payload from the archive's
    // current position and patches the header's payload CRC.
    bool convert(CCompressFileEntry& entry, std::uint8_t method, long start) {
        std::uint8_t header[bf::long_header_size];
        bf::LongHeader fields;
        fields.method = method;
        fields.outputcrc = entry.crc;
        fields.originalsize = entry.originalsize;
        fields.payloadcrc = entry.payloadcrc;  // placeholder until the payload is read
        fields.payloadlength = entry.compressedsize;
        bf::write_long_header(header, fields);
        if (!writeall(ops, f.tempfile, header, sizeof header)) {
            return false;
        }
        done += 1;
        std::uint32_t crc = 0;
        ccr_init(crc);
        if (!copy(entry.compressedsize, &crc)) {
            return false;
        }
        ccr_final(crc);
        entry.payloadcrc = crc;
        std::uint8_t crcbytes[4];
        le::write32(crcbytes, crc);
        const long end = ops.tell(f.tempfile);
        return end >= 0 && ops.seek(f.tempfile, start + static_cast<long>(bf::long_payloadcrc_at), SEEK_SET) == 0 &&
               writeall(ops, f.tempfile, crcbytes, 4) && ops.seek(f.tempfile, end, SEEK_SET) == 0;
    }

    bool write_block(CCompressFileEntry& entry) {
        const long start = ops.tell(f.tempfile);
        if (start < 0 || f.archivefile == nullptr ||
            ops.seek(f.archivefile, static_cast<long>(entry.offset), SEEK_SET) != 0) {
            return false;
        }
        if (entry.external != 0) {
            if (entry.packed == 0) {
                entry.compressedsize = entry.originalsize;
            }
            if (!convert(entry, entry.packed == 0 ? bf::method_stored_long : bf::method_lh5_long, start)) {
                return false;
            }
        } else {
            std::uint8_t method = 0;
            if (!readall(ops, f.archivefile, &method, 1)) {
                return false;  // not even a method byte: the block cannot be read whole
            }
            if (!bf::is_long_form(method)) {
                // Short form: drop the framing bytes, keep the payload.
                if (method == bf::method_stored_short) {
                    entry.compressedsize = entry.originalsize;
                } else {
                    entry.compressedsize -= bf::short_frame_size;
                }
                if (!convert(entry, method == bf::method_stored_short ? bf::method_stored_long : bf::method_lh5_long,
                             start)) {
                    return false;
                }
            } else if (ops.seek(f.archivefile, static_cast<long>(entry.offset), SEEK_SET) != 0 ||
                       !copy(bf::long_header_size + static_cast<std::uint64_t>(entry.compressedsize), nullptr)) {
                return false;
            }
        }
        entry.offset = static_cast<std::uint32_t>(start);
        return true;
    }

    bool write_directory() {
        const long dirstart = ops.tell(f.tempfile);
        if (dirstart < 0) {
            return false;
        }
        bool any = false;
        for (std::int32_t slot = 0; slot < ccf_maxentries; ++slot) {
            CCompressFileEntry* entry = f.entries[slot].get();
            if (entry == nullptr) {
                continue;
            }
            entry->intemp = 0;
            const std::size_t n = std::strlen(entry->name.get());
            std::uint8_t length[af::record_namelength_size];
            le::write16(length, static_cast<std::uint16_t>(n));
            std::uint8_t fields[af::record_fields_tecmp4];
            af::write_record_fields(fields, {entry->time, entry->utctime, entry->attributes, entry->originalsize,
                                             entry->compressedsize, entry->offset, entry->crc, entry->payloadcrc});
            if (!writeall(ops, f.tempfile, length, sizeof length) || !writeall(ops, f.tempfile, entry->name.get(), n) ||
                !writeall(ops, f.tempfile, fields, sizeof fields)) {
                return false;
            }
            any = true;
        }
        if (!any) {
            return true;  // no members: the host prefix alone, no trailer
        }
        std::uint8_t trailer[af::trailer_size];
        af::write_trailer(trailer, f.prefixlength, static_cast<std::uint32_t>(dirstart));
        return writeall(ops, f.tempfile, trailer, sizeof trailer);
    }

    bool append_crc_trailer() {
        std::uint32_t crc = 0;
        if (!ccr_file(f.temppath.path, crc)) {
            return false;
        }
        f.tempfile = ops.open(f.temppath.path, "r+b");
        if (f.tempfile == nullptr) {
            return false;
        }
        std::uint8_t trailer[af::crctrailer_size];
        af::write_crc_trailer(trailer, crc);
        bool written = ops.seek(f.tempfile, 0, SEEK_END) == 0 && writeall(ops, f.tempfile, trailer, sizeof trailer) &&
                       ops.flushsync(f.tempfile);
        written = ops.close(f.tempfile) == 0 && written;
        f.tempfile = nullptr;
        return written;
    }

    // Everything up to the swap; on failure the streams are closed.
    bool build(bool archiveexisted) {
        if (archiveexisted && f.archivefile == nullptr) {
            return false;
        }
        f.tempfile = ops.open(f.temppath.path, "r+b");
        if (f.tempfile == nullptr || ops.seek(f.tempfile, 0, SEEK_END) != 0) {
            return false;
        }
        for (std::int32_t slot = 0; slot < ccf_maxentries; ++slot) {
            CCompressFileEntry* entry = f.entries[slot].get();
            if (entry != nullptr && entry->intemp == 0 && !write_block(*entry)) {
                return false;
            }
        }
        // The new file takes the archive's permissions and owner before it takes its name.
        if (!write_directory() || (archiveexisted && !platform::copy_mode_and_owner(f.tempfile, f.archivepath.path)) ||
            !ops.flushsync(f.tempfile)) {
            return false;
        }
        const bool closed = ops.close(f.tempfile) == 0;
        f.tempfile = nullptr;
        return closed && (f.hascrctrailer == 0 || append_crc_trailer());
    }

    // Decodes every member of the finished temporary file: a rewrite must
    // never replace an archive whose members check out by one whose do not.
    bool verify() {
        std::FILE* source = ops.open(f.temppath.path, "rb");
        std::FILE* sink = platform::open_null_sink();
        bool good = source != nullptr && sink != nullptr;
        CCompress engine;
        engine.reporterrors = 0;
        for (std::int32_t slot = 0; good && slot < ccf_maxentries; ++slot) {
            if (const CCompressFileEntry* entry = f.entries[slot].get()) {
                CCompressFileEntry written;  // every block is now in the long form
                written.originalsize = entry->originalsize;
                written.compressedsize = entry->compressedsize;
                written.offset = entry->offset;
                written.crc = entry->crc;
                written.payloadcrc = entry->payloadcrc;
                good = decodeblock(ops, engine, source, written, sink, nullptr, 0);
            }
        }
        if (source != nullptr) {
            ops.close(source);
        }
        if (sink != nullptr) {
            std::fclose(sink);
        }
        return good;
    }

    void close_streams() {
        if (f.archivefile != nullptr) {
            ops.close(f.archivefile);
            f.archivefile = nullptr;
        }
        if (f.tempfile != nullptr) {
            ops.close(f.tempfile);
            f.tempfile = nullptr;
        }
    }
};

}  // namespace

// Any failure leaves the archive as it was and removes the temporary file;
// so does a rewritten file any of whose members fails to decode.
std::int16_t rewrite(CCompressFile& f, std::uint8_t* copybuffer) {
    Rewrite work{f, *f.fileops, copybuffer};
    const CcfFileOps& ops = work.ops;
    const bool archiveexisted = platform::is_readable(f.archivepath.path);
    f.archivefile = archiveexisted ? ops.open(f.archivepath.path, "rb") : nullptr;
    for (std::int32_t slot = 0; slot < ccf_maxentries; ++slot) {
        const CCompressFileEntry* entry = f.entries[slot].get();
        if (entry != nullptr && entry->intemp == 0) {
            work.total += entry->compressedsize;
        }
    }
    f.percent = 0;
    f.lastpercent = 0;
    std::strcpy(f.statustext, "Updating Archive...");
    f.ccf_onstart();
    // A file that fails its own whole-file CRC is damaged: sealing it again
    // with a fresh one would pass the damage off as good.
    errno = 0;
    bool sealedgood = true;
    if (f.hascrctrailer != 0 && f.archivefile != nullptr) {
        const CcfCrcTrailer old = ccf_checkcrctrailer(ops, f.archivefile);
        sealedgood = old == CcfCrcTrailer::matches;
        if (old == CcfCrcTrailer::differs) {
            f.resultdetail = "the whole-file CRC-32 (\"TeCRCL\") does not match: the file is damaged";
        }
    }
    bool built = sealedgood && work.build(archiveexisted);
    // The system's reason for a failed build; a member that fails its check has none.
    const int builderror = built ? 0 : errno;
    work.close_streams();
    built = built && work.verify();
    f.ccf_onend();
    if (!built) {
        f.oserror = builderror;
        ops.remove(f.temppath.path);
        f.result = ccf_closefailed;
        return ccf_closefailed;
    }
    // One rename puts the new file in the archive's place: at every moment the
    // name holds either the old archive or the new one, never nothing.
    if (ops.rename(f.temppath.path, f.archivepath.path) != 0) {
        f.oserror = errno;
        ops.remove(f.temppath.path);
        f.result = ccf_closefailed;
        return ccf_closefailed;
    }
    f.result = ccf_ok;
    return ccf_ok;
}

}  // namespace ccf_detail
