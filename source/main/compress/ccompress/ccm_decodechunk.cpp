#include <algorithm>
#include <bit>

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

inline void copy_word(std::uint8_t* to, const std::uint8_t* from) {
    std::uint64_t w;
    std::memcpy(&w, from, 8);
    std::memcpy(to, &w, 8);
}

// Copies length bytes from distance back in 8-byte steps; may write up to
// ccm::copy_overshoot - 1 bytes past the match, which the caller has room for.
inline void copy_fast(std::uint8_t* op, std::uint32_t distance, std::uint32_t length) {
    const std::uint8_t* src = op - distance;
    std::uint8_t* const end = op + length;
    if (distance >= 8) {
        // Each step reads bytes at least 8 behind what it writes: final ones.
        copy_word(op, src);
        copy_word(op + 8, src + 8);
        copy_word(op + 16, src + 16);
        op += 24;
        src += 24;
        while (op < end) {
            copy_word(op, src);
            op += 8;
            src += 8;
        }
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

// Literals the fast loop takes after one refill; each has a code of at most
// fast_literal_bits (a longer one goes the subtable's way).
constexpr int literals_per_refill = 4;
// The most bytes the eight-byte refill moves pos on by.
constexpr std::uint32_t refill_bytes = 7;

// The most output one step of the fast loop writes, its copies' overshoot
// included: the longest match, or a run of literals. The loop steps on while
// this much room is left, so that no step checks the room itself.
constexpr std::uint32_t step_room = lh5::max_match + ccm::copy_overshoot;
static_assert(ccm::copy_overshoot >= literals_per_refill, "a match's room covers a run of literals");

// After the eight-byte refill all 64 bits of the word are payload and at
// least refill_guarantee are counted. What one step of the fast loop takes
// must be counted, and the lookup of the next symbol's code must stay within
// the word.
static_assert(literals_per_refill * ccm::fast_literal_bits <= ccm::refill_guarantee &&
                  literals_per_refill * ccm::fast_literal_bits + ccm::longest_code <= 64,
              "a run of literals and the next lookup fit one refill");
static_assert(ccm::longest_code + ccm::longest_distance_code + ccm::most_extra_bits <= ccm::refill_guarantee &&
                  ccm::longest_code + ccm::longest_distance_code + ccm::most_extra_bits + ccm::longest_code <= 64,
              "a match and the next lookup fit one refill");

// The fast loop's part of a run: decodes from out + r while the block has
// symbols, the payload fast_input_margin bytes and the run step_room bytes,
// and stops before a match that reaches back past the output's history (the
// careful loop takes those and the run's end).
// With whole_window every distance is in reach: the history holds a window.
// Returns the new r; blockleft and bits move on with it.
//
// The loop keeps the bit input in registers. Only the low 6 bits of its
// count are the count: a literal's whole entry is subtracted, whose low byte
// is the code's length and whose upper bits change only the bits above
// those 6 (the true count stays within 12..63, so mod 64 is exact).
template <bool whole_window>
[[gnu::always_inline]] inline std::uint32_t fast_loop(const std::uint32_t* const literals, ccm::Bits& bits,
                                                      std::uint32_t& blockleft, std::uint8_t* const out,
                                                      const std::uint32_t r, const std::uint32_t n,
                                                      const std::uint32_t history) {
    const std::uint32_t* const distances = literals + ccm::fast_distance_at;
    const std::uint8_t* const inlimit = bits.end - ccm::fast_input_margin;
    std::uint8_t* op = out + r;
    std::uint8_t* const steplimit = out + (n - step_room);
    std::uint32_t left = blockleft;
    std::uint64_t buffer = bits.buffer;
    std::uint32_t count = std::uint32_t(bits.count);
    const std::uint8_t* pos = bits.pos;
    // The eight-byte refill of ccm::Bits, on the count's low 6 bits.
    const auto refill = [&] {
        buffer |= ccm::load_big_endian64(pos) >> (count & 63);
        pos += (~count & 63) >> 3;
        count |= 56;
    };
    const auto peek_literal = [&] { return literals[std::uint32_t(buffer >> (64 - ccm::fast_literal_bits))]; };
    // Takes the literal whose entry is e: drops its code, writes its byte;
    // returns the next symbol's entry.
    const auto take_literal = [&](std::uint32_t e) {
        buffer <<= (e & 63);
        count -= e;
        *op++ = std::uint8_t(e >> ccm::fast_value_shift);
        return peek_literal();
    };
    refill();
    // e is the next symbol's main-table entry, looked up before the refill
    // that precedes its consumption.
    std::uint32_t e = peek_literal();
    // The loop runs in rounds of steps that need no checks: before each step
    // the output has step_room bytes of room, the block literals_per_refill
    // symbols and the payload fast_input_margin bytes after pos. A step moves
    // op by at most lh5::max_match bytes, pos by at most refill_bytes (its
    // refill) and takes at most literals_per_refill symbols, so a round's
    // count follows from where it starts.
    const auto safe_steps = [&]() -> std::uint32_t {
        if (op > steplimit || pos > inlimit) {
            return 0;
        }
        const std::uint32_t byroom = std::uint32_t(steplimit - op) / lh5::max_match + 1;
        const std::uint32_t byinput = std::uint32_t(inlimit - pos) / refill_bytes + 1;
        return std::min({byroom, byinput, left / literals_per_refill});
    };
    bool outofreach = false;  // a match reaches back past the history
    for (std::uint32_t steps = safe_steps(); steps != 0 && !outofreach; steps = safe_steps()) {
        do {
            refill();
            if (e & ccm::fast_literal) {
                std::uint8_t* const first = op;
                e = take_literal(e);
                if (e & ccm::fast_literal) {
                    e = take_literal(e);
                    if (e & ccm::fast_literal) {
                        e = take_literal(e);
                        if (e & ccm::fast_literal) {
                            e = take_literal(e);
                        }
                    }
                }
                left -= std::uint32_t(op - first);
                continue;
            }
            if (e & ccm::fast_subtable) {
                e = ccm::literal_subentry(literals, e, buffer);
                if (e & ccm::fast_literal) {
                    --left;
                    e = take_literal(e);
                    continue;
                }
            }
            const std::uint32_t length = e >> ccm::fast_value_shift;
            std::uint32_t d = distances[std::uint32_t((buffer << (e & 0xFF)) >> (64 - ccm::fast_distance_bits))];
            if (d & ccm::fast_subtable) {
                d = distances[((d & ~ccm::fast_subtable) >> ccm::fast_distance_value_shift) +
                              std::uint32_t((buffer << ((e & 0xFF) + ccm::fast_distance_bits)) >>
                                            (64 - ccm::fast_distance_subbits))];
            }
            const std::uint32_t codes = (e & 0xFF) + (d & ccm::fast_distance_codes_mask);  // both codes, extra bits
            // The extra bits end where the match's bits do: rotating the word by
            // that many bits brings them to its bottom.
            const std::uint32_t extramask = (d >> ccm::fast_distance_extra_shift) & ccm::fast_distance_extra_mask;
            const std::uint32_t distance =
                (d >> ccm::fast_distance_value_shift) + (std::uint32_t(std::rotl(buffer, int(codes))) & extramask);
            if (!whole_window && std::uint32_t(op - out) + history < distance) {
                outofreach = true;  // e is this match's entry, not yet consumed: the careful loop takes it
                break;
            }
            --left;
            buffer <<= codes;
            count -= codes;
            e = peek_literal();
            copy_fast(op, distance, length);
            op += length;
        } while (--steps != 0);
    }
    // A step's bits came after its refill, so a step that took many leaves
    // fewer than the careful reader's next take may need (a count below 16,
    // or below a header's 16-bit count): refill once more before handing
    // over. The rounds stop before pos passes inlimit, so eight bytes remain.
    refill();
    blockleft = left;
    bits.buffer = buffer;
    bits.count = std::int32_t(count & 63);
    bits.pos = pos;
    return std::uint32_t(op - out);
}

using FastLoop = std::uint32_t (*)(const std::uint32_t*, ccm::Bits&, std::uint32_t&, std::uint8_t*, std::uint32_t,
                                   std::uint32_t, std::uint32_t);

// The fast loop as any processor of the build's target runs it.
template <bool whole_window>
std::uint32_t fast_loop_baseline(const std::uint32_t* literals, ccm::Bits& bits, std::uint32_t& blockleft,
                                 std::uint8_t* out, std::uint32_t r, std::uint32_t n, std::uint32_t history) {
    return fast_loop<whole_window>(literals, bits, blockleft, out, r, n, history);
}

struct FastLoops {
    FastLoop whole_window;
    FastLoop partial_window;
};

// On x86-64 the fast loop is also built for processors with BMI2, whose
// shifts by a register count (shlx, shrx) need neither cl nor flags; the
// processor in use picks one once. A build for BMI2 anyway, or for another
// processor (the 32-bit Windows one), has the baseline only.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__BMI2__)
template <bool whole_window>
[[gnu::target("bmi2")]] std::uint32_t fast_loop_bmi2(const std::uint32_t* literals, ccm::Bits& bits,
                                                     std::uint32_t& blockleft, std::uint8_t* out, std::uint32_t r,
                                                     std::uint32_t n, std::uint32_t history) {
    return fast_loop<whole_window>(literals, bits, blockleft, out, r, n, history);
}

FastLoops choose_fast_loops() {
    if (__builtin_cpu_supports("bmi2")) {
        return {fast_loop_bmi2<true>, fast_loop_bmi2<false>};
    }
    return {fast_loop_baseline<true>, fast_loop_baseline<false>};
}
#else
FastLoops choose_fast_loops() { return {fast_loop_baseline<true>, fast_loop_baseline<false>}; }
#endif

const FastLoops& fast_loops() {
    static const FastLoops loops = choose_fast_loops();
    return loops;
}

}  // namespace

// Two loops over the same bit input. The careful one takes one symbol at a
// time through ccm_decodesymbol and ccm_decodedistance, refilling before each
// and byte by byte when fewer than 8 payload bytes are at hand, and reads
// block headers. The fast one (fast_loop) runs while the current block has
// fast tables and symbols left, step_room bytes of output room and
// fast_input_margin payload bytes are at hand: it refills with the
// eight-byte load only, once for a match and once for up to
// literals_per_refill literals, and copies matches in 8-byte steps.
//
// Refilling less often leaves the reader with fewer bits counted than the
// careful loop would, never with other bits: after an eight-byte load all 64
// bits are payload, and a step of the fast loop takes at most 44 of them, so
// the 16 after those are payload too (the next lookup needs no refill
// first). The count may then be as low as 12, below what the careful
// reader's next take may drop, so the fast loop refills once more on its way
// out. Which bits a refill adds, and when the payload runs out, depend
// only on the bits consumed once both loops have refilled with the
// eight-byte load, and the margin leaves room for that before the payload's
// last 8 bytes: the careful loop then behaves exactly as if it had decoded
// everything itself.
std::uint32_t ccm_decodechunk(ccm::RunState& s, std::uint8_t* const out, const std::uint32_t n,
                              const std::uint32_t history) {
    const std::uint8_t* const prior = s.window + ccm::window_size;
    std::uint32_t r = 0;
    if (s.matchleft > 0) {
        const std::uint32_t now = std::min<std::uint32_t>(std::uint32_t(s.matchleft), n);
        copy_exact(out, r, s.copydistance, now, history, prior);
        r = now;
        s.matchleft = std::int16_t(s.matchleft - std::int16_t(now));
        if (r == n) {
            return r;
        }
    }

    const FastLoops& loops = fast_loops();
    ccm::Bits bits(s);
    while (r < n) {
        if (s.fastblock != 0 && s.blockleft >= literals_per_refill && n - r >= step_room &&
            bits.count < 64 && bits.end - bits.pos >= std::ptrdiff_t(ccm::fast_input_margin)) {
            std::uint32_t blockleft = s.blockleft;
            const FastLoop loop = history == ccm::window_size ? loops.whole_window : loops.partial_window;
            r = loop(s.fasttables, bits, blockleft, out, r, n, history);
            s.blockleft = std::uint16_t(blockleft);
            if (r == n) {
                break;
            }
        }

        const std::uint32_t symbol = ccm_decodesymbol(s, bits);
        if (s.result != ccm_ok) {
            break;
        }
        if (symbol < 256) {
            out[r++] = std::uint8_t(symbol);
            continue;
        }
        const std::uint32_t distance = ccm_decodedistance(s, bits) + 1u;
        if (s.result != ccm_ok) {
            break;
        }
        const std::uint32_t length = symbol - lh5::length_code_offset;
        const std::uint32_t now = std::min(length, n - r);
        copy_exact(out, r, distance, now, history, prior);
        r += now;
        if (now < length) {
            s.matchleft = std::int16_t(length - now);
            s.copydistance = std::uint16_t(distance);
        }
    }
    bits.store(s);
    return r;
}
