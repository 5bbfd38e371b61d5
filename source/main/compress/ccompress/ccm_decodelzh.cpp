#include <algorithm>
#include <memory>
#include <new>

#include "ccompress_internal.h"
#include "ccr.h"

namespace {

// The decoding arrays live in one allocation for the run. The arrays of the
// codes start cleared, as a kept table may be read before it was built; the
// fast tables are written before they are used.
struct DecodeArrays {
    struct Codes {
        std::uint16_t treeleft[ccm::tree_nodes];
        std::uint16_t treeright[ccm::tree_nodes];
        std::uint16_t littable[1 << ccm::literal_table_bits];
        std::uint16_t smalltable[1 << ccm::small_table_bits];
        std::uint8_t litlengths[ccm::literal_symbols];
        std::uint8_t littablelengths[ccm::literal_symbols];
        std::uint8_t smalllengths[ccm::code_length_symbols];
    } codes{};
    std::uint32_t fasttables[ccm::fast_literal_size + ccm::fast_distance_size];
};

}  // namespace

namespace {

// True when the memory output's bytes overlap the memory input's block.
bool output_overlaps_input(const CCompress& c, const ccm::Block& b) {
    if (c.inkind != ccm_kindmemory || c.outkind != ccm_kindmemory || b.originalsize == 0) {
        return false;
    }
    const std::uint8_t* const in = c.inbase + b.start;
    const std::uint8_t* const out = c.outbase + b.outstart;
    return out < in + b.length && in < out + b.originalsize;
}

// Adds the memory payload's bytes the reader has taken in since done to
// incrc, while they are still in the cache, and before the chunk's output
// can land on them; done moves on to the reader's position. A file input's
// bytes are added as they are read.
void add_taken_to_incrc(CCompress& c, const std::uint8_t*& done) {
    if (c.inkind == ccm_kindmemory && c.inpos > done) {
        ccr_update(done, std::uint32_t(c.inpos - done), c.incrc);
        done = c.inpos;
    }
}

}  // namespace

// A memory output is decoded in place, chunk after chunk; a file output into
// a ring behind 8192 bytes of history, which move to the ring's front when it
// is full (the window of a run with a file output is that ring). Either way
// the bytes a match reaches back to lie just before the chunk, and a chunk is
// written, counted and announced as a whole. A memory output that overlaps
// the input goes through a ring too, so that no output byte lands before the
// input bytes under it have been read, as when every chunk passed through
// the window.
bool ccm_decodelzh(CCompress& c, const ccm::Block& b) {
    std::unique_ptr<DecodeArrays> arrays(new (std::nothrow) DecodeArrays);
    std::unique_ptr<std::uint8_t[]> filebuffer;
    std::unique_ptr<std::uint8_t[]> ownring;
    std::uint8_t* ring = c.outkind == ccm_kindfile ? c.window : nullptr;
    if (arrays && c.inkind == ccm_kindfile) {
        filebuffer.reset(new (std::nothrow) std::uint8_t[ccm::file_buffer_size]);
    }
    if (arrays && output_overlaps_input(c, b)) {
        ownring.reset(new (std::nothrow) std::uint8_t[ccm::ring_size]());
        ring = ownring.get();
        if (ring == nullptr) {
            arrays.reset();
        }
    }
    if (!arrays || (c.inkind == ccm_kindfile && !filebuffer)) {
        c.result = ccm_nomemory;
        return false;
    }
    c.treeleft = arrays->codes.treeleft;
    c.treeright = arrays->codes.treeright;
    c.littable = arrays->codes.littable;
    c.smalltable = arrays->codes.smalltable;
    c.litlengths = arrays->codes.litlengths;
    c.smalllengths = arrays->codes.smalllengths;
    c.littablelengths = arrays->codes.littablelengths;
    c.littablestale = 0;
    c.fasttables = arrays->fasttables;
    c.fastblock = 0;
    c.inbuffer = filebuffer.get();

    ccr_init(c.incrc);
    ccr_init(c.outcrc);
    if (c.inkind == ccm_kindmemory) {
        c.payloadstart = c.inbase + b.start + b.payloadoffset;
        c.inpos = c.payloadstart;
        c.inend = c.payloadstart + b.payloadlength;
        c.inleft = 0;
    } else {
        c.payloadstart = nullptr;
        c.inpos = c.inend = c.inbuffer;
        c.inleft = std::uint32_t(b.payloadlength);
    }
    ccm_startbits(c);
    c.blockleft = 0;
    c.matchleft = 0;
    c.copydistance = 0;
    c.outleft = b.originalsize;

    const std::uint8_t* incrcpos = c.payloadstart;
    std::uint32_t ringpos = ccm::window_size;
    while (c.outleft > 0 && c.result == ccm_ok) {
        const std::uint32_t n = std::min(c.outleft, ccm::window_size);
        const std::uint64_t done = std::uint64_t(b.originalsize) - c.outleft;
        std::uint8_t* chunk;
        std::uint32_t history;
        if (ring == nullptr) {
            chunk = c.outbase + b.outstart + done;
            history = std::uint32_t(std::min<std::uint64_t>(done, ccm::window_size));
        } else {
            if (ringpos + n > ccm::ring_size) {
                std::memmove(ring, ring + ringpos - ccm::window_size, ccm::window_size);
                ringpos = ccm::window_size;
            }
            chunk = ring + ringpos;
            history = ccm::window_size;
        }
        const std::uint32_t made = ccm_decodechunk(c, chunk, n, history);
        add_taken_to_incrc(c, incrcpos);
        if (made < n) {
            // The chunk in which decoding failed is written as the window
            // would hold it: the rest is the previous chunk's bytes, or for
            // the first chunk what the window held before decoding (zeros,
            // or a file input's payload read for its CRC check).
            const std::uint8_t* const previous = history == ccm::window_size ? chunk - ccm::window_size : c.window;
            std::memcpy(chunk + made, previous + made, n - made);
        }
        if (!ccm::write_chunk(c, b, chunk, done, n)) {
            break;
        }
        ringpos += n;
        c.outleft -= n;
        ccm::announce(c, std::uint64_t(b.originalsize) - c.outleft, b.originalsize);
    }
    add_taken_to_incrc(c, incrcpos);  // what the start took in, when nothing was decoded
    c.treeleft = c.treeright = c.littable = c.smalltable = nullptr;
    c.litlengths = c.smalllengths = c.littablelengths = nullptr;
    c.littablestale = 0;
    c.fasttables = nullptr;
    c.fastblock = 0;
    c.inbuffer = nullptr;
    c.inpos = c.inend = c.payloadstart = nullptr;
    return c.result == ccm_ok;
}
