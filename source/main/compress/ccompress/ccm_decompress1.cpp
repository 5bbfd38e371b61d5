/*
 * Decompresses one block from a memory buffer or file into a memory buffer or file. ccm_run resets
 * the report fields, allocates the window (a ring for a file output) and hands it to run_block.
 * run_block fills a ccm::Block in a fixed order: prepare_input finds the position, length, method
 * and frame fields, prepare_output finds the output position and checks room, the long form's
 * payload CRC is checked, and then the payload is copied as stored data or given to the supplied
 * LZH decoder. Each step returns false with result set to stop the run, and the output CRC is
 * finally compared with the block's expected one.
 */
#include <algorithm>
#include <memory>
#include <new>

#include "block_format.h"
#include "ccompress_internal.h"
#include "ccr.h"

namespace {

namespace bf = block_format;
// Frame sizes from block_format: the long form's header, the short form's bytes outside the
// payload, and the short form's trailer.
constexpr std::int64_t long_header_size = bf::long_header_size;
constexpr std::int64_t short_frame_size = bf::short_frame_size;
constexpr std::int64_t short_trailer_size = bf::short_trailer_size;

// Failed CRC is the result of every malformed or unreadable block; detail
// names the cause in the report when it is not a CRC that failed. False.
bool fail(CCompress& c, const char* detail) {
    c.result = ccm_failedcrc;
    c.resultdetail = detail;
    return false;
}

// Copies count bytes at offset (from the block's start) out of the input.
bool read_block_bytes(CCompress& c, const ccm::Block& b, std::int64_t offset, std::size_t count,
                      std::uint8_t* dest) {
    // Each caller has already compared b.length with the range it reads, so memory bytes are
    // copied directly.
    if (c.inkind == ccm_kindmemory) {
        std::memcpy(dest, c.inbase + b.start + offset, count);
        return true;
    }
    // A file is sought to the absolute position on each read, which moves its position; later
    // steps seek again before reading the payload.
    if (std::fseek(c.infile, long(b.start + offset), SEEK_SET) != 0) {
        return false;
    }
    return std::fread(dest, 1, count, c.infile) == count;
}

// Step: input position and length, method, original size. False with result set.
bool prepare_input(CCompress& c, ccm::Block& b) {
    if (c.inkind == ccm_kindmemory) {
        // An offset below -1 would read before the caller's buffer.
        if (c.inlength <= -1 || c.inoffset < -1) {
            c.result = ccm_invalidoption;
            return false;
        }
        // An offset of -1 means the block starts at the buffer's start.
        b.start = c.inoffset == -1 ? 0 : c.inoffset;
        b.length = c.inlength;
    } else if (c.inkind == ccm_kindfile) {
        if (c.inoffset == -1) {
            // An offset of -1 means the block starts at the stream's current position.
            b.start = std::ftell(c.infile);
        } else {
            b.start = c.inoffset;
        }
        b.length = c.inlength;
        // A length of -1 becomes the rest of the file, found by seeking to the end: a start of 100
        // in a 1,000-byte file gives 900. If that seek fails, the length stays -1.
        if (c.inlength == -1 && b.start >= 0 && std::fseek(c.infile, 0, SEEK_END) == 0) {
            b.length = std::int64_t(std::ftell(c.infile)) - b.start;
        }
        // The seek back to the block is needed after the end seek; a failed ftell, which gives a
        // negative start, fails here too.
        if (b.start < 0 || std::fseek(c.infile, long(b.start), SEEK_SET) != 0) {
            return fail(c, "the input file cannot be positioned at the block");
        }
        // The stream's position and the rest of the file replace the -1 settings.
        c.inoffset = std::int32_t(b.start);
        c.inlength = std::int32_t(b.length);
    } else {
        c.result = ccm_invalidoption;
        return false;
    }

    // A block shorter than its frame or of an unknown method decodes to nothing.
    std::uint8_t header[long_header_size];
    // With external set, the method (its low 8 bits) and the original size come from the caller's
    // settings rather than the block.
    if (c.external == 1) {
        b.method = c.extmethod & 0xFF;
        b.originalsize = c.extsize;
    } else {
        // Otherwise the block's first byte is its method.
        if (b.length < 1 || !read_block_bytes(c, b, 0, 1, header)) {
            return fail(c, "the block has no method byte");
        }
        b.method = header[0];
    }
    if (b.method > bf::last_method) {
        return fail(c, "unknown method byte");
    }
    // The long form carries its own frame, so with external set only the original size comes from
    // the settings; the expected CRC always comes from the header.
    if (bf::is_long_form(b.method)) {
        if (b.length < long_header_size || !read_block_bytes(c, b, 0, long_header_size, header)) {
            return fail(c, "the block header is cut short");
        }
        const bf::LongHeader fields = bf::read_long_header(header);
        if (c.external != 1) {
            b.originalsize = fields.originalsize;
        }
        b.expectedcrc = fields.outputcrc;
        b.payloadoffset = long_header_size;
        b.payloadlength = b.length - long_header_size;
        return true;
    }
    // An external short block has no frame: it starts with its payload, and its CRC comes from the
    // settings.
    if (c.external == 1) {
        // A file length given as a negative number, or one whose end could not be found, cannot
        // bound the payload.
        if (b.length < 0) {
            return fail(c, "the block's length is not known");
        }
        b.expectedcrc = c.extcrc;
        b.payloadoffset = 0;
        // A stored short block's payload is exactly the original size, and other methods use the
        // whole block; an extsize of 500 in a 600-byte block reads 500 bytes and leaves 100
        // unread.
        b.payloadlength = b.method == bf::method_stored_short ? std::int64_t(c.extsize) : b.length;
        if (b.payloadlength > b.length) {
            return fail(c, "the stored bytes would run past the block");
        }
        return true;
    }
    std::uint8_t trailer[bf::short_trailer_size];
    // Without external, the short form's trailer at the block's end holds the output CRC and
    // original size, and the payload lies between short_payload_at and that trailer.
    if (b.length < short_frame_size ||
        !read_block_bytes(c, b, b.length - short_trailer_size, bf::short_trailer_size, trailer)) {
        return fail(c, "the block is shorter than its frame");
    }
    b.expectedcrc = le::read32(trailer + bf::short_outputcrc_at);
    b.originalsize = le::read32(trailer + bf::short_originalsize_at);
    b.payloadoffset = bf::short_payload_at;
    b.payloadlength = b.length - short_frame_size;
    return true;
}

// Step: output position and room.
bool prepare_output(CCompress& c, ccm::Block& b) {
    if (c.outkind == ccm_kindmemory) {
        // An offset below -1 would write before the caller's buffer.
        if (c.outcapacity == ccm_unlimitedcapacity || c.outoffset < -1) {
            c.result = ccm_invalidoption;
            return false;
        }
        b.outstart = c.outoffset == -1 ? 0 : c.outoffset;
    } else if (c.outkind == ccm_kindfile) {
        if (c.outoffset == -1) {
            // An offset of -1 means writing from the stream's current position, which is stored
            // back into outoffset.
            c.outoffset = std::int32_t(std::ftell(c.outfile));
        } else if (std::fseek(c.outfile, c.outoffset, SEEK_SET) != 0) {
            c.result = ccm_writeerror;
            return false;
        }
    } else {
        c.result = ccm_invalidoption;
        return false;
    }
    // Room is checked against the original size before any byte is written: 5,000 bytes into a
    // capacity of 4,096 fails with ccm_notenoughlength.
    if (b.originalsize > c.outcapacity) {
        c.result = ccm_notenoughlength;
        return false;
    }
    return true;
}

// Step: the long form's CRC-32 of the payload, checked before any output.
bool check_payload_crc(CCompress& c, const ccm::Block& b, std::uint8_t* window) {
    std::uint32_t crc;
    ccr_init(crc);
    if (c.inkind == ccm_kindmemory) {
        const std::uint8_t* p = c.inbase + b.start + b.payloadoffset;
        for (std::int64_t left = b.payloadlength; left > 0;) {
            // A memory payload is hashed in pieces of at most 2^30 bytes, which keeps each length
            // within ccr_update's 32-bit count.
            const std::uint32_t piece = std::uint32_t(std::min<std::int64_t>(left, 1 << 30));
            ccr_update(p, piece, crc);
            p += piece;
            left -= piece;
        }
    } else {
        if (std::fseek(c.infile, long(b.start + b.payloadoffset), SEEK_SET) != 0) {
            return fail(c, "the input file cannot be positioned at the payload");
        }
        // A file payload is hashed through the window, window_size bytes at a time; a short read
        // means the file ended inside the payload.
        for (std::int64_t left = b.payloadlength; left > 0;) {
            const std::size_t piece = std::size_t(std::min<std::int64_t>(left, ccm::window_size));
            if (std::fread(window, 1, piece, c.infile) != piece) {
                return fail(c, "the input ends inside the payload");
            }
            ccr_update(window, std::uint32_t(piece), crc);
            left -= std::int64_t(piece);
        }
    }
    ccr_final(crc);
    std::uint8_t field[4];
    // The payload CRC field sits at a fixed offset in the long header and is read after hashing.
    if (!read_block_bytes(c, b, bf::long_payloadcrc_at, 4, field)) {
        return fail(c, "the payload CRC cannot be read");
    }
    // A mismatch sets the CRC failure with no detail.
    if (le::read32(field) != crc) {
        c.result = ccm_failedcrc;
        return false;
    }
    return true;
}

// Stored payload: copied through the window. Its length must be the
// original size, so the output never takes more than was checked for room.
bool copy_stored(CCompress& c, const ccm::Block& b, std::uint8_t* window) {
    // A stored payload that is shorter or longer than the original size is refused before anything
    // is written.
    if (b.payloadlength != std::int64_t(b.originalsize)) {
        return fail(c, "the stored payload's length is not the original size");
    }
    // Both running CRCs start here; run_block finalizes them after the copy.
    ccr_init(c.incrc);
    ccr_init(c.outcrc);
    std::uint64_t copied = 0;
    std::uint32_t left = b.originalsize;
    while (left > 0) {
        std::uint32_t n = std::min(left, ccm::window_size);
        if (c.inkind == ccm_kindmemory) {
            std::memcpy(window, c.inbase + b.start + b.payloadoffset + copied, n);
        } else {
            // A file read may return fewer bytes than asked; the loop takes what came and asks
            // again for the rest.
            n = std::uint32_t(std::fread(window, 1, n, c.infile));
            if (n == 0) {
                break;  // the file ended inside the payload
            }
        }
        ccr_update(window, n, c.incrc);
        if (!ccm::write_chunk(c, b, window, copied, n)) {
            return false;
        }
        copied += n;
        left -= n;
        // Progress is announced after each chunk is written.
        ccm::announce(c, copied, b.originalsize);
    }
    // Bytes are left only when a file ended inside the payload.
    if (left != 0) {
        return fail(c, "the input ends inside the payload");
    }
    return true;
}

// A run from the frame to the final check, with the window allocated.
void run_block(CCompress& c, std::uint8_t* window, ccm::LzhDecoder decodelzh) {
    ccm::Block b;
    if (!prepare_input(c, b) || !prepare_output(c, b)) {
        return;
    }
    // The long form's payload CRC is checked before any output, so a block that fails it writes
    // nothing.
    if (bf::is_long_form(b.method) && !check_payload_crc(c, b, window)) {
        return;
    }
    // The header reads and the CRC check moved the file position, so the payload's start is sought
    // again.
    if (c.inkind == ccm_kindfile && std::fseek(c.infile, long(b.start + b.payloadoffset), SEEK_SET) != 0) {
        fail(c, "the input file cannot be positioned at the payload");
        return;
    }
    // Stored methods copy through the window; every other method goes to the decoder passed in,
    // which is ccm_decodelzh for ccm_decompress1.
    if (bf::is_stored(b.method) ? !copy_stored(c, b, window) : !decodelzh(c, b, window)) {
        return;
    }

    // Final check.
    if (c.inkind == ccm_kindfile) {
        // The input file is left positioned just after the block.
        std::fseek(c.infile, long(b.start + b.length), SEEK_SET);
    }
    ccr_final(c.incrc);
    ccr_final(c.outcrc);
    // outlength is set before the comparison, so a failed CRC still reports the size.
    c.outlength = b.originalsize;
    if (c.outcrc != b.expectedcrc) {
        c.result = ccm_failedcrc;
        return;
    }
    c.result = ccm_ok;
    // On success, progress is set to 100 and reported once more.
    c.percent = 100;
    c.ccm_onprogress();
}

}  // namespace

std::int16_t ccm_run(CCompress& c, ccm::LzhDecoder decodelzh) {
    // The report fields are reset so a previous run's result does not carry over; ccm_onstart and
    // ccm_onend frame the run even when allocation fails.
    c.result = ccm_ok;
    c.resultdetail = nullptr;
    c.percent = 0;
    c.lastpercent = 0;
    c.ccm_onstart();

    // A file output's window is the ring the lh5 decoder fills (ccm_decodelzh).
    const std::uint32_t windowsize = c.outkind == ccm_kindfile ? ccm::ring_size : ccm::window_size;
    // Zero-filled: a chunk that fails first takes the window's earlier bytes as its rest.
    std::unique_ptr<std::uint8_t[]> window(new (std::nothrow) std::uint8_t[windowsize]());
    if (!window) {
        c.result = ccm_nomemory;
    } else {
        run_block(c, window.get(), decodelzh);
    }

    c.ccm_onend();
    return ccm_reporterror(c, "..\\source\\main\\compress\\ccompress\\ccm_decompress1", ccm::report_line::decompress1);
}

std::int16_t ccm_decompress1(CCompress& c) { return ccm_run(c, ccm_decodelzh); }
