#include <cerrno>
#include <cstring>
#include <string>

#include "ccompressfile_internal.h"
#include "ccr.h"
#include "platform_names.h"

namespace ccf_detail {

namespace {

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
    // current position and patches the payload CRC at start + 9.
    bool convert(CCompressFileEntry& entry, std::uint8_t method, long start) {
        std::uint8_t header[17];
        header[0] = method;
        put32(header + 1, entry.crc);
        put32(header + 5, entry.originalsize);
        put32(header + 9, entry.payloadcrc);  // placeholder until the payload is read
        put32(header + 13, entry.compressedsize);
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
        put32(crcbytes, crc);
        const long end = ops.tell(f.tempfile);
        return end >= 0 && ops.seek(f.tempfile, start + 9, SEEK_SET) == 0 &&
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
            if (!convert(entry, entry.packed == 0 ? 2 : 3, start)) {
                return false;
            }
        } else {
            std::uint8_t method = 0;
            if (!readall(ops, f.archivefile, &method, 1)) {
                return false;  // not even a method byte: the block cannot be read whole
            }
            if (method <= 1) {
                // Short form: drop the 9 framing bytes, keep the payload.
                if (method == 0) {
                    entry.compressedsize = entry.originalsize;
                } else {
                    entry.compressedsize -= 9;
                }
                if (!convert(entry, method == 0 ? 2 : 3, start)) {
                    return false;
                }
            } else if (ops.seek(f.archivefile, static_cast<long>(entry.offset), SEEK_SET) != 0 ||
                       !copy(17 + static_cast<std::uint64_t>(entry.compressedsize), nullptr)) {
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
            const std::uint8_t length[2] = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8)};
            std::uint8_t fields[32];
            const std::uint32_t values[8] = {entry->time,           entry->utctime,        entry->attributes,
                                             entry->originalsize,   entry->compressedsize, entry->offset,
                                             entry->crc,            entry->payloadcrc};
            for (int i = 0; i < 8; ++i) {
                put32(fields + 4 * i, values[i]);
            }
            if (!writeall(ops, f.tempfile, length, 2) || !writeall(ops, f.tempfile, entry->name.get(), n) ||
                !writeall(ops, f.tempfile, fields, sizeof fields)) {
                return false;
            }
            any = true;
        }
        if (!any) {
            return true;  // no members: the host prefix alone, no trailer
        }
        std::uint8_t trailer[14];
        std::memcpy(trailer, "TeCMP4", 6);
        put32(trailer + 6, f.prefixlength);
        put32(trailer + 10, static_cast<std::uint32_t>(dirstart));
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
        std::uint8_t trailer[10];
        std::memcpy(trailer, "TeCRCL", 6);
        put32(trailer + 6, crc);
        bool written = ops.seek(f.tempfile, 0, SEEK_END) == 0 && writeall(ops, f.tempfile, trailer, 10) &&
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
    errno = 0;
    bool built = work.build(archiveexisted);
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
    // The archive steps aside to a fresh name of its own until the new file has taken its place.
    std::string backup;
    if (archiveexisted) {
        std::FILE* reserved = createbeside(ops, f.archivepath.path, ".bak", backup);
        if (reserved == nullptr || ops.close(reserved) != 0 || ops.rename(f.archivepath.path, backup.c_str()) != 0) {
            f.oserror = errno;
            if (!backup.empty()) {
                ops.remove(backup.c_str());
            }
            ops.remove(f.temppath.path);
            f.result = ccf_closefailed;
            return ccf_closefailed;
        }
    }
    if (ops.rename(f.temppath.path, f.archivepath.path) != 0) {
        f.oserror = errno;
        if (archiveexisted) {
            ops.rename(backup.c_str(), f.archivepath.path);
        }
        ops.remove(f.temppath.path);
        f.result = ccf_closefailed;
        return ccf_closefailed;
    }
    if (archiveexisted) {
        ops.remove(backup.c_str());
    }
    f.result = ccf_ok;
    return ccf_ok;
}

}  // namespace ccf_detail
