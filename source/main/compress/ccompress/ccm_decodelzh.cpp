#include <algorithm>
#include <memory>
#include <new>

#include "ccompress_internal.h"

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

}  // namespace

// A memory output is decoded in place, chunk after chunk; a file output into
// a ring behind 8192 bytes of history, which move to the ring's front when it
// is full (the window of a run with a file output is that ring). Either way
// the bytes a match reaches back to lie just before the chunk, and a chunk is
// written, counted and announced as a whole. A memory output that overlaps
// the input goes through a ring too, so that no output byte lands before the
// input bytes under it have been read, as when every chunk passed through
// the window.
bool ccm_decodelzh(CCompress& c, const ccm::Block& b, std::uint8_t* const window) {
    std::unique_ptr<std::uint8_t[]> ownring;
    std::uint8_t* ring = c.outkind == ccm_kindfile ? window : nullptr;
    if (output_overlaps_input(c, b)) {
        ownring.reset(new (std::nothrow) std::uint8_t[ccm::ring_size]());
        ring = ownring.get();
        if (ring == nullptr) {
            c.result = ccm_nomemory;
            return false;
        }
    }
    std::uint32_t ringpos = ccm::window_size;
    const auto produce = [&](ccm::RunState& s, std::uint32_t n, std::uint64_t done) {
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
            ringpos += n;
        }
        const std::uint32_t made = ccm_decodechunk(s, chunk, n, history);
        if (made < n) {
            // The chunk in which decoding failed is written as the window
            // would hold it: the rest is the previous chunk's bytes, or for
            // the first chunk what the window held before decoding (zeros,
            // or a file input's payload read for its CRC check).
            const std::uint8_t* const previous = history == ccm::window_size ? chunk - ccm::window_size : window;
            std::memcpy(chunk + made, previous + made, n - made);
        }
        return static_cast<const std::uint8_t*>(chunk);
    };
    return ccm::decode_payload(c, b, window, true, produce);
}
