// The engine's bit input and its one symbol lookup.
//
// The payload is read most significant bit first. The reader keeps the next
// payload bits left-aligned in a 64-bit word: the top `count` bits are
// payload, the bits below are zero or already the payload's next bits. `pos`
// is the first payload byte not yet in the word, so 8 x (bytes before pos)
// always equals the bits consumed plus `count`. Past the payload the reader
// supplies zero bits (count 64).
//
// The run keeps this state in its ccm::RunState (bitbuffer, bitcount, inpos,
// inend) and its top 16 bits in lookahead. A decoding loop copies it into a
// ccm::Bits held in registers and stores it back before it calls anything
// that works on the run state's own copy; store() is the one place that sets
// lookahead.
#pragma once

#include <cstdint>
#include <cstring>

#include "block_format.h"
#include "ccm_runstate.h"

namespace ccm {

// Bits a refill leaves at the top of the word while the payload lasts: at
// least 56 from the eight-byte load (and then all 64 bits below are payload),
// at least 57 byte by byte, 64 past the payload's end.
constexpr int refill_guarantee = 56;
constexpr int most_extra_bits = 12;        // distance symbol 13
constexpr int lookahead_bits = 16;

// One refill before a literal/length symbol covers its code, a distance code
// and the distance's extra bits.
static_assert(longest_code + longest_code + most_extra_bits <= refill_guarantee,
              "the worst symbol fits one refill");
// After the worst symbol at least 16 bits are still at hand (57 after a byte
// by byte refill), so a block header that follows can start from lookahead.
static_assert(refill_guarantee + 1 - (longest_code + longest_distance_code + most_extra_bits) >=
                  lookahead_bits,
              "a block header can follow the worst symbol without a refill");

// Loads eight payload bytes as one big-endian word.
inline std::uint64_t load_big_endian64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

struct Bits {
    std::uint64_t buffer;
    std::int32_t count;
    const std::uint8_t* pos;
    const std::uint8_t* end;

    explicit Bits(const ccm::RunState& s) : buffer(s.bitbuffer), count(s.bitcount), pos(s.inpos), end(s.inend) {}

    void store(ccm::RunState& s) const {
        s.bitbuffer = buffer;
        s.bitcount = count;
        s.inpos = pos;
        s.inend = end;
        s.lookahead = std::uint16_t(buffer >> (64 - lookahead_bits));
    }

    // The eight-byte refill; needs 8 bytes at pos and count below 64. It ORs
    // in whole bytes below the count bits: count < 56 rises by a multiple of
    // 8 to 56 + (count mod 8), pos moving on by as many bytes (count | 56);
    // a count of 56 to 63 stays as it is and pos does not move.
    void refill_from_memory() {
        buffer |= load_big_endian64(pos) >> count;
        pos += std::uint32_t(63 - count) >> 3;
        count |= 56;
    }

    void drop(int n) {
        buffer <<= n;
        count -= n;
    }

    // The top n (1 to 32) bits.
    std::uint32_t peek(int n) const { return std::uint32_t(buffer >> (64 - n)); }
};

}  // namespace ccm

// Refills byte by byte, reading the next piece of a file input when the
// bytes at hand run out; sets bitcount to 64 once the payload is exhausted.
// Sets "Failed CRC" once more zero bits than zero_bits_allowed were supplied.
void ccm_fillbits(ccm::RunState& s);

// Reads the next piece of a file payload into inbuffer. False at its end.
bool ccm_loadinput(ccm::RunState& s);

namespace ccm {

// Past its payload the reader supplies zero bits. It adds up to 64 of them to
// fill its word without their being used; a valid stream may go on to use a
// short run of them. A stream that asks for more is damaged: decoding it
// further would turn zero bits into output without end.
constexpr std::uint32_t zero_bits_allowed = 64 + 64;

// Makes refill_guarantee bits available. False, with result set, once the
// stream has gone too far past the payload's end.
inline bool refill(ccm::RunState& s, Bits& bits) {
    if (bits.count >= refill_guarantee) {
        return true;
    }
    if (bits.end - bits.pos >= 8) {
        bits.refill_from_memory();
        return true;
    }
    bits.store(s);
    ccm_fillbits(s);
    bits = Bits(s);
    return s.result == ccm_ok;
}

// The careful reader's steps on a loop's copy of the input, for the block
// header's readers: each take is followed by a refill, as ccm_dropbits
// follows every drop with one, so the input moves exactly as through the
// engine's operations while its state stays in registers.
inline void drop_and_refill(RunState& s, Bits& bits, int n) {
    bits.drop(n);
    refill(s, bits);
}

// The top n (0..16) bits, consumed.
inline std::uint32_t take_bits(RunState& s, Bits& bits, int n) {
    const std::uint32_t value = n == 0 ? 0 : bits.peek(n);
    drop_and_refill(s, bits, n);
    return value;
}

// The symbol whose code starts the top 16 bits of buffer: a table of
// tablebits index bits, then at most 16 - tablebits tree levels, one bit per
// level. nchar when the walk does not reach a symbol.
inline std::uint32_t lookup(const ccm::RunState& s, std::uint64_t buffer, const std::uint16_t* table, int tablebits,
                            std::uint32_t nchar) {
    std::uint32_t j = table[buffer >> (64 - tablebits)];
    if (j >= nchar) {
        std::uint64_t mask = std::uint64_t(1) << (63 - tablebits);
        const std::uint64_t last = std::uint64_t(1) << (64 - longest_code);
        for (;;) {
            j = (buffer & mask) ? s.treeright[j] : s.treeleft[j];
            if (j < nchar) {
                break;
            }
            if (mask == last) {
                return nchar;
            }
            mask >>= 1;
        }
    }
    return j;
}

}  // namespace ccm
