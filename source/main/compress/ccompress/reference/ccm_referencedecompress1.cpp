/*
 * Decodes lh5 payloads for ccm_run one chunk at a time. decodelzh gives decode_payload a callback
 * that fills the window with up to 8192 bytes and returns them as output. decodechunk first
 * finishes any match left pending from the previous chunk, then decodes literal and match symbols
 * until the chunk is full or the decoder reports an error. The bit input, the last distance and
 * the remaining match length stay in RunState between chunks.
 */
#include "ccm_referencedecompress1.h"

#include <algorithm>
#include <memory>
#include <new>

#include "ccm_decodedistance.h"
#include "ccm_decodesymbol.h"
#include "ccompress_internal.h"
#include "ccr.h"

namespace {

// Produces the next n (1..8192) output bytes into window positions 0..n-1.
// Window indices are taken modulo 8192; a match that does not fit the chunk
// stays pending in matchleft and copydistance.
void decodechunk(ccm::RunState& s, std::uint8_t* const window, std::uint32_t n) {
    std::uint32_t r = 0;
    std::uint32_t distance = s.copydistance;
    // Every chunk starts at position 0, so r - distance, wrapped by the mask, reaches back into
    // bytes of the previous chunk still in the window; distance 3 gives copy 8189.
    std::uint32_t copy = (r - distance) & ccm::window_mask;
    std::uint32_t pending = std::uint32_t(s.matchleft > 0 ? s.matchleft : 0);

    while (pending > 0) {
        window[r++] = window[copy];
        copy = (copy + 1) & ccm::window_mask;
        --pending;
        // A pending match that fills the chunk returns before any bits are read, so copydistance
        // stays as it was.
        if (r == n) {
            s.matchleft = std::int16_t(pending);
            return;
        }
    }

    ccm::Bits bits(s);
    for (;;) {
        const std::uint32_t symbol = ccm_decodesymbol(s, bits);
        if (s.result != ccm_ok) {
            break;
        }
        if (symbol < 256) {
            window[r++] = std::uint8_t(symbol);
            if (r == n) {
                break;
            }
            continue;
        }
        distance = ccm_decodedistance(s, bits) + 1u;
        if (s.result != ccm_ok) {
            break;
        }
        std::uint32_t length = symbol - lh5::length_code_offset;
        copy = (r - distance) & ccm::window_mask;
        // A match longer than the room left is split: this chunk takes n - r bytes and the rest
        // becomes pending for the next call.
        const std::uint32_t now = std::min(length, n - r);
        for (std::uint32_t k = 0; k < now; ++k) {
            window[r++] = window[copy];
            copy = (copy + 1) & ccm::window_mask;
        }
        length -= now;
        if (r == n) {
            pending = length;
            break;
        }
    }
    bits.store(s);
    s.copydistance = std::uint16_t(distance);
    s.matchleft = std::int16_t(pending);
}

bool decodelzh(CCompress& c, const ccm::Block& b, std::uint8_t* const window) {
    return ccm::decode_payload(c, b, window, false, [window](ccm::RunState& s, std::uint32_t left, std::uint64_t) {
        const std::uint32_t n = std::min(left, ccm::window_size);  // one chunk at a time
        decodechunk(s, window, n);
        return ccm::Produced{window, n};
    });
}

}  // namespace

std::int16_t ccm_referencedecompress1(CCompress& c) { return ccm_run(c, decodelzh); }
