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

// A memory output is decoded in place, run after run; a file output into a
// ring behind 8192 bytes of history, which move to the ring's front when it
// is full (the window of a run with a file output is that ring). Either way
// the bytes a match reaches back to lie just before the run. A memory output
// that overlaps the input goes through a ring too, one chunk at a time, so
// that no output byte lands before the input bytes under it have been read,
// as when every chunk passed through the window.
bool ccm_decodelzh(CCompress& c, const ccm::Block& b, std::uint8_t* const window) {
    std::unique_ptr<std::uint8_t[]> ownring;
    std::uint8_t* ring = c.outkind == ccm_kindfile ? window : nullptr;
    std::uint32_t runlimit = ccm::window_size * (ring == nullptr ? ccm::run_chunks : ccm::ring_chunks);
    if (output_overlaps_input(c, b)) {
        ownring.reset(new (std::nothrow) std::uint8_t[ccm::ring_size]());
        ring = ownring.get();
        if (ring == nullptr) {
            c.result = ccm_nomemory;
            return false;
        }
        runlimit = ccm::window_size;
    }
    std::uint32_t ringpos = ccm::window_size;
    const auto produce = [&](ccm::RunState& s, std::uint32_t left, std::uint64_t done) {
        std::uint8_t* run;
        std::uint32_t history;
        std::uint32_t n;
        if (ring == nullptr) {
            n = std::min(left, done == 0 ? ccm::window_size : runlimit);
            run = c.outbase + b.outstart + done;
            history = std::uint32_t(std::min<std::uint64_t>(done, ccm::window_size));
        } else {
            n = std::min(left, runlimit);
            if (ringpos + n > ccm::ring_size) {
                std::memmove(ring, ring + ringpos - ccm::window_size, ccm::window_size);
                ringpos = ccm::window_size;
            }
            run = ring + ringpos;
            history = ccm::window_size;
            ringpos += n;
        }
        // The bytes after each chunk of a memory output's run that the fast
        // loop's copies may overwrite before decoding reaches them, to be put
        // back after a chunk in which decoding fails.
        std::uint8_t kept[ccm::run_chunks][ccm::copy_overshoot];
        if (ring == nullptr) {
            for (std::uint32_t at = ccm::window_size, k = 0; at < n; at += ccm::window_size, ++k) {
                std::memcpy(kept[k], run + at, std::min(n - at, ccm::copy_overshoot));
            }
        }
        const std::uint32_t made = ccm_decodechunk(s, run, n, history);
        if (made == n) {
            return ccm::Produced{run, n};
        }
        // The chunk in which decoding failed ends the run, written as the
        // window would hold it: the rest is the previous chunk's bytes, or
        // for the first chunk what the window held before decoding (zeros,
        // or a file input's payload read for its CRC check).
        const std::uint32_t start = made / ccm::window_size * ccm::window_size;
        const std::uint32_t end = std::min(n, start + ccm::window_size);
        const std::uint8_t* const previous =
            start > 0 || history == ccm::window_size ? run + start - ccm::window_size : window;
        std::memcpy(run + made, previous + (made - start), end - made);
        if (ring == nullptr && end < n) {
            std::memcpy(run + end, kept[end / ccm::window_size - 1], std::min(n - end, ccm::copy_overshoot));
        }
        return ccm::Produced{run, end};
    };
    return ccm::decode_payload(c, b, window, true, produce);
}
