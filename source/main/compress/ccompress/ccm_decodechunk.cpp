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

}  // namespace

// Two loops over the same bit input. The careful one takes one symbol at a
// time through ccm_decodesymbol and ccm_decodedistance, refilling from the
// byte-by-byte reader when fewer than 8 payload bytes are at hand, and reads
// block headers. The fast one runs while the current block has fast tables
// and symbols left and 8 bytes of payload remain: it does the same steps in
// the same order (the eight-byte refill is then exactly what the careful
// refill does), without the checks that cannot fail there, and copies
// matches in 8-byte steps where the chunk has room for the overshoot.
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
        if (c.fastblock != 0 && c.blockleft != 0 && bits.count < 64 && bits.end - bits.pos >= 8) {
            const std::uint32_t* const literals = c.fastliteral;
            const std::uint32_t* const distances = c.fastdistance;
            const std::uint8_t* const inlimit = bits.end - 8;
            std::uint8_t* op = out + r;
            std::uint8_t* const opend = out + n;
            std::uint32_t blockleft = c.blockleft;
            bool full = false;
            do {
                --blockleft;
                bits.refill_from_memory();
                std::uint32_t e = literals[bits.peek(ccm::fast_literal_bits)];
                if (e & ccm::fast_subtable) {
                    e = literals[(e >> 16) + std::uint32_t((bits.buffer << ccm::fast_literal_bits) >>
                                                           (64 - ccm::fast_literal_subbits))];
                }
                bits.drop(int(e & 0xFF));
                if (e & ccm::fast_literal) {
                    *op++ = std::uint8_t(e >> 16);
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
                const std::uint32_t done = std::uint32_t(op - out);
                const std::uint32_t room = n - done;
                if (length + 7 <= room && distance <= done + history) {
                    copy_fast(op, distance, length);
                    op += length;
                    continue;
                }
                const std::uint32_t now = length < room ? length : room;
                copy_exact(out, done, distance, now, history, prior);
                op += now;
                if (now < length) {
                    c.matchleft = std::int16_t(length - now);
                    c.copydistance = std::uint16_t(distance);
                    full = true;
                    break;
                }
            } while (blockleft != 0 && bits.pos <= inlimit && op < opend);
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
