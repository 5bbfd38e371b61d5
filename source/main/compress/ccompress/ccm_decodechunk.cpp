#include <algorithm>

#include "ccm_decodedistance.h"
#include "ccm_decodesymbol.h"
#include "ccompress_internal.h"

namespace {

// Copies count bytes of a match from distance bytes back, one at a time, so
// that a match may overlap what it produces. history bytes of output precede
// out; a byte further back comes from the window's end (prior points just
// past the window), where it lay when every chunk passed through the window.
inline void copy_exact(std::uint8_t* out, std::uint32_t r, std::uint32_t distance, std::uint32_t count,
                       std::uint32_t history, const std::uint8_t* prior) {
    std::uint8_t* op = out + r;
    std::uint8_t* const end = op + count;
    if (distance > r + history) {
        const std::uint32_t before = std::min(count, distance - r - history);
        std::memcpy(op, prior - (distance - r), before);
        op += before;
    }
    if (op < end) {
        const std::uint8_t* src = op - distance;
        while (op < end) {
            *op++ = *src++;
        }
    }
}

// Copies length bytes from distance back in 8-byte steps; may write up to 7
// bytes past the match, which the caller has room for.
inline void copy_fast(std::uint8_t* op, std::uint32_t distance, std::uint32_t length) {
    const std::uint8_t* src = op - distance;
    std::uint8_t* const end = op + length;
    if (distance >= 8) {
        // Each step reads bytes at least 8 behind what it writes: final ones.
        do {
            std::memcpy(op, src, 8);
            op += 8;
            src += 8;
        } while (op < end);
    } else if (distance == 1) {
        const std::uint64_t run = 0x0101010101010101ull * *src;
        do {
            std::memcpy(op, &run, 8);
            op += 8;
        } while (op < end);
    } else {
        do {
            *op++ = *src++;
        } while (op < end);
    }
}

// The literal/length entry for the code at the top of buffer.
inline std::uint32_t literal_entry(const std::uint32_t* literals, std::uint64_t buffer) {
    const std::uint32_t e = literals[buffer >> (64 - ccm::fast_literal_bits)];
    if (e & ccm::fast_subtable) {
        return literals[(e >> 16) +
                        std::uint32_t((buffer << ccm::fast_literal_bits) >> (64 - ccm::fast_literal_subbits))];
    }
    return e;
}

}  // namespace

// Two loops over the same bit input. The careful one takes one symbol at a
// time through ccm_decodesymbol and ccm_decodedistance, refilling before each
// and byte by byte when fewer than 8 payload bytes are at hand, and reads
// block headers. The fast one runs while the current block has fast tables
// and symbols left, the chunk room and fast_input_margin payload bytes are at
// hand: it refills with the eight-byte load only, once for a match and once
// for up to three literals, and copies matches in 8-byte steps where the
// chunk has room for the overshoot.
//
// Refilling less often leaves the reader with fewer bits counted than the
// careful loop would, never with other bits: after an eight-byte load all 64
// bits are payload, and the fast loop takes at most 48 before the next load,
// so the top 16 are always payload (the next lookup needs no refill first).
// Which bits a refill adds, and when the payload runs out, depend only on the
// bits consumed once both loops have refilled with the eight-byte load, and
// the margin leaves room for that before the payload's last 8 bytes: the
// careful loop then behaves exactly as if it had decoded everything itself.
std::uint32_t ccm_decodechunk(CCompress& c, std::uint8_t* const out, const std::uint32_t n,
                              const std::uint32_t history) {
    const std::uint8_t* const prior = c.window + ccm::window_size;
    std::uint32_t r = 0;
    if (c.matchleft > 0) {
        const std::uint32_t now = std::min<std::uint32_t>(std::uint32_t(c.matchleft), n);
        copy_exact(out, r, c.copydistance, now, history, prior);
        r = now;
        c.matchleft = std::int16_t(c.matchleft - std::int16_t(now));
        if (r == n) {
            return r;
        }
    }

    ccm::Bits bits(c);
    while (r < n) {
        // The fast loop takes up to three symbols before it checks again.
        if (c.fastblock != 0 && c.blockleft >= 3 && n - r >= 3 && bits.count < 64 &&
            bits.end - bits.pos >= std::ptrdiff_t(ccm::fast_input_margin)) {
            const std::uint32_t* const literals = c.fastliteral;
            const std::uint32_t* const distances = c.fastdistance;
            const std::uint8_t* const inlimit = bits.end - ccm::fast_input_margin;
            std::uint8_t* op = out + r;
            std::uint8_t* const opend = out + n;
            std::uint8_t* const oplimit = opend - 3;
            const std::uint8_t* const oldest = out - history;
            std::uint32_t blockleft = c.blockleft;
            bool full = false;
            bits.refill_from_memory();
            // e is the next symbol's entry, looked up before the refill that
            // precedes its consumption: the top 16 bits are payload already.
            std::uint32_t e = literal_entry(literals, bits.buffer);
            do {
                bits.refill_from_memory();
                --blockleft;
                bits.drop(int(e & 0xFF));
                if (e & ccm::fast_literal) {
                    *op++ = std::uint8_t(e >> 16);
                    // Two more literals need at most 32 of the 40 bits left.
                    e = literal_entry(literals, bits.buffer);
                    if (!(e & ccm::fast_literal)) {
                        continue;
                    }
                    --blockleft;
                    bits.drop(int(e & 0xFF));
                    *op++ = std::uint8_t(e >> 16);
                    e = literal_entry(literals, bits.buffer);
                    if (!(e & ccm::fast_literal)) {
                        continue;
                    }
                    --blockleft;
                    bits.drop(int(e & 0xFF));
                    *op++ = std::uint8_t(e >> 16);
                    e = literal_entry(literals, bits.buffer);
                    continue;
                }
                const std::uint32_t length = e >> 16;
                std::uint32_t d = distances[bits.peek(ccm::fast_distance_bits)];
                if (d & ccm::fast_subtable) {
                    d = distances[(d >> 16) + std::uint32_t((bits.buffer << ccm::fast_distance_bits) >>
                                                            (64 - ccm::fast_distance_subbits))];
                }
                bits.drop(int(d & 0xFF));
                const int extra = int(d >> 8) & 0xF;
                const std::uint32_t distance = (d >> 16) + std::uint32_t((bits.buffer >> 1) >> (63 - extra));
                bits.drop(extra);
                e = literal_entry(literals, bits.buffer);
                if (std::uint32_t(opend - op) >= length + 7 && std::uint32_t(op - oldest) >= distance) {
                    copy_fast(op, distance, length);
                    op += length;
                    continue;
                }
                const std::uint32_t done = std::uint32_t(op - out);
                const std::uint32_t now = std::min(length, n - done);
                copy_exact(out, done, distance, now, history, prior);
                op += now;
                if (now < length) {
                    c.matchleft = std::int16_t(length - now);
                    c.copydistance = std::uint16_t(distance);
                    full = true;
                    break;
                }
            } while (blockleft >= 3 && bits.pos <= inlimit && op <= oplimit);
            c.blockleft = std::uint16_t(blockleft);
            r = std::uint32_t(op - out);
            if (full || r == n) {
                break;
            }
        }

        const std::uint32_t symbol = ccm_decodesymbol(c, bits);
        if (c.result != ccm_ok) {
            break;
        }
        if (symbol < 256) {
            out[r++] = std::uint8_t(symbol);
            continue;
        }
        const std::uint32_t distance = ccm_decodedistance(c, bits) + 1u;
        if (c.result != ccm_ok) {
            break;
        }
        const std::uint32_t length = symbol - 253;
        const std::uint32_t now = std::min(length, n - r);
        copy_exact(out, r, distance, now, history, prior);
        r += now;
        if (now < length) {
            c.matchleft = std::int16_t(length - now);
            c.copydistance = std::uint16_t(distance);
        }
    }
    bits.store(c);
    return r;
}
