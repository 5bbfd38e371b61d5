// Pieces of the lh5 encoder shared between its source files (and its tests).
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "block_format.h"
#include "little_endian.h"
#include "packer.h"

namespace pck {

// The stream's constants are the format's (block_format.h).
using lh5::distance_symbols;
using lh5::lengthcode_symbols;
using lh5::literal_symbols;
using lh5::max_block_symbols;
using lh5::max_code_length;
using lh5::max_distance;
using lh5::max_match;
using lh5::min_match;
using lh5::window_size;

// The finished CRC-32 of size bytes.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size);

// One literal/length symbol and, for a match, its distance value (bytes back - 1).
struct Token {
    std::uint16_t symbol;
    std::uint16_t distance;
};

// The distance symbol of a distance value: 0 for 0, else its bit length (1..13).
inline int distance_symbol(unsigned value) { return std::bit_width(value); }

// A match found in the window: length 3..256, distance 1..8191 bytes back.
struct Match {
    std::uint16_t length;
    std::uint16_t distance;
};

// The matches at each position of one stretch of input [start, start + size):
// those longer than every nearer one, shortest first, never reaching past the
// stretch. After a match of nice_length or more, the positions it covers are
// not searched: each holds only the rest of that match, and a parse of least
// cost jumps over them.
struct MatchTable {
    int nice_length = 192;
    std::size_t start = 0;
    std::size_t size = 0;
    // Matches of each position in turn: count[j] of them (at most 254) follow
    // those of the positions before j. A count of a byte, not an index of four,
    // keeps the table small: the parses walk it in order.
    std::vector<std::uint8_t> count;
    // The matches in three bytes each rather than four: the length less
    // min_match, and the distance. Arrays left uninitialised, not vectors:
    // room for the most matches a stretch may need is set aside, and only
    // the pages the matches fill become resident.
    std::unique_ptr<std::uint8_t[]> lengths;
    std::unique_ptr<std::uint16_t[]> distances;
    std::size_t room = 0;
    std::size_t used = 0;

    Match match(std::size_t i) const {
        return {static_cast<std::uint16_t>(lengths[i] + min_match), distances[i]};
    }
    // Empties the table, with room for expected matches.
    void reset(std::size_t expected) {
        if (room < expected) {
            lengths.reset(new std::uint8_t[expected]);
            distances.reset(new std::uint16_t[expected]);
            room = expected;
        }
        used = 0;
    }
    // Appends n matches; the room doubles when they do not fit.
    void add_all(const Match* m, int n) {
        if (used + static_cast<std::size_t>(n) > room) {
            const std::size_t bigger = 2 * room + max_match;
            std::unique_ptr<std::uint8_t[]> l(new std::uint8_t[bigger]);
            std::unique_ptr<std::uint16_t[]> d(new std::uint16_t[bigger]);
            std::copy(lengths.get(), lengths.get() + used, l.get());
            std::copy(distances.get(), distances.get() + used, d.get());
            lengths = std::move(l);
            distances = std::move(d);
            room = bigger;
        }
        std::uint8_t* l = lengths.get() + used;
        std::uint16_t* d = distances.get() + used;
        for (int i = 0; i < n; ++i) {
            l[i] = static_cast<std::uint8_t>(m[i].length - min_match);
            d[i] = m[i].distance;
        }
        used += static_cast<std::size_t>(n);
    }
};

// How the matcher finds earlier occurrences (pck_matcher.h).
enum class Finder { chains6, tree4 };

// How hard the encoder works (see effort_of).
struct Effort {
    Finder finder;
    int max_chain;       // earlier occurrences (chain links, tree nodes) tried at a position
    int good_length;     // a match this long ends the search at its position
    int nice_length;     // a match this long is taken as found (MatchTable)
    int pricing_passes;  // parses of least cost after the quick one, at most
    int every_length_to; // match lengths the parse of least cost tries below a match's own
};
Effort effort_of(PckLevel level);

class Matcher;
// Fills table for [start, start + size), with matches of nice_length or more
// taken as found; the matcher must have seen the window's positions before
// start and sees those of the stretch afterwards.
void collect_matches(Matcher& matcher, std::size_t start, std::size_t size, int nice_length, MatchTable& table);

// Runs work(0) .. work(count - 1) on up to as many threads as the machine
// has cores, the calling thread among them; after each item it finishes, the
// calling thread calls report with the number of items finished so far.
void parallel_for(std::size_t count, const std::function<void(std::size_t)>& work,
                  const std::function<void(std::size_t)>& report = {});

// A quick parse of a stretch: longest matches, taken lazily (a literal first
// when the next position has a longer match).
std::vector<Token> lazy_parse(const std::uint8_t* data, const MatchTable& table);

// Prices in bits of the symbols of one stretch of input, taken from the code
// of the block that covered it in an earlier parse.
struct Prices {
    std::size_t from = 0;                      // first input byte they apply to
    std::uint8_t literal[literal_symbols] = {};
    std::uint8_t distance[distance_symbols] = {};  // code and extra bits
};
struct BlockPlan;
Prices prices_of(const BlockPlan& plan, std::size_t from);

// A parse of a stretch of least cost under the given prices (sorted by from,
// the first at or before the stretch), by dynamic programming over the
// matches at every position: each match's own length and every shorter one
// up to every_length_to (cutting a long match at any length gains next to
// nothing and costs a step per length).
std::vector<Token> optimal_parse(const std::uint8_t* data, const MatchTable& table,
                                 const std::vector<Prices>& prices, int every_length_to);

// Code lengths, each at most maxlength, that minimise the sum of freq x length
// over the symbols with a non-zero frequency (package-merge). Lengths of unused
// symbols are 0. A single used symbol gets length 0 too: it is sent in the
// single-symbol form and costs no bits.
void limited_lengths(const std::uint32_t* freq, int count, int maxlength, std::uint8_t* lengths);

// Canonical codes for a set of lengths: shorter codes first, within one length
// by symbol, consecutive numbers sent most significant bit first.
void canonical_codes(const std::uint8_t* lengths, int count, std::uint16_t* codes);

struct Frequencies {
    std::uint32_t literal[literal_symbols] = {};
    std::uint32_t distance[distance_symbols] = {};
    void add(const Token& t) {
        ++literal[t.symbol];
        if (t.symbol >= 256) ++distance[distance_symbol(t.distance)];
    }
};

// The code tables of one Huffman block and its exact size in bits.
struct BlockPlan {
    std::uint8_t literal[literal_symbols] = {};
    std::uint8_t distance[distance_symbols] = {};
    std::uint8_t lengthcode[lengthcode_symbols] = {};
    int single_literal = -1;     // the one symbol of a single-symbol code, else -1
    int single_distance = -1;
    int single_lengthcode = -1;
    std::uint64_t bits = 0;      // header and symbols
};

BlockPlan plan_block(const Frequencies& freq);

// How the literal/length code lengths travel: code-length symbols 0 (one
// zero), 1 (3..18 zeros, 4 extra bits), 2 (20..531 zeros, 9 extra bits) and
// 3..18 (lengths 1..16).
struct LengthItem {
    std::uint8_t symbol;
    std::uint8_t extrabits;
    std::uint16_t extra;
};
// Fills items (room for 510) and returns their number; sent is the number of
// lengths sent (trailing zero lengths are left out).
int lengthcode_items(const std::uint8_t* literal, int sent, LengthItem* items);

// Number of lengths to send: up to the last non-zero one.
inline int sent_count(const std::uint8_t* lengths, int count) {
    while (count > 0 && lengths[count - 1] == 0) --count;
    return count;
}

// Appends bits most significant first, four whole bytes at a time.
class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    // count is at most 32.
    void put(int count, std::uint32_t value) {
        if (count == 0) return;
        acc_ = (acc_ << count) | (value & ((std::uint64_t{1} << count) - 1));
        filled_ += count;
        if (filled_ >= 32) {
            filled_ -= 32;
            const std::uint32_t word = static_cast<std::uint32_t>(acc_ >> filled_);
            const std::uint8_t four[4] = {static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word >> 16),
                                          static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
            out_.insert(out_.end(), four, four + 4);
        }
    }
    // The bits not yet making a whole byte: their number (0..7) and value.
    // Whole bytes still held go out first.
    int pending_count() {
        settle();
        return filled_;
    }
    std::uint32_t pending_bits() {
        settle();
        return static_cast<std::uint32_t>(acc_ & ((1u << filled_) - 1));
    }
    // Pads the last byte with zero bits.
    void flush() {
        settle();
        if (filled_ != 0) {
            out_.push_back(static_cast<std::uint8_t>(acc_ << (8 - filled_)));
            acc_ = 0;
            filled_ = 0;
        }
    }

private:
    void settle() {
        while (filled_ >= 8) {
            filled_ -= 8;
            out_.push_back(static_cast<std::uint8_t>(acc_ >> filled_));
        }
    }

    std::vector<std::uint8_t>& out_;
    std::uint64_t acc_ = 0;
    int filled_ = 0;
};

// Sends the lengths of the code-length or the distance code in their
// 3-bit/unary form, with the 2-bit zero run after position special (-1: none),
// preceded by the countbits-wide count; returns the bits sent. A null writer
// only counts. Not for single-symbol codes.
std::uint64_t send_small_lengths(BitWriter* bits, const std::uint8_t* lengths, int count, int countbits,
                                 int special);

void write_block(BitWriter& bits, const BlockPlan& plan, const Token* tokens, std::size_t count);

// Input encoded at a time: a stretch is parsed and its blocks chosen on its
// own, so that stretches are encoded in parallel and in bounded memory.
constexpr std::size_t stretch_size = std::size_t(1) << 20;
// Bytes past a stretch that its encoding looks at: the matcher compares
// strings up to a match's greatest length when it files a position.
constexpr std::size_t stretch_lookahead = max_match;

// The bits of one stretch's blocks, as they follow those of the stretch
// before: whole bytes, then 0 to 7 bits.
struct StretchBits {
    std::vector<std::uint8_t> bytes;
    int tailcount = 0;
    std::uint32_t tail = 0;
    // The last block's symbols take no bits (a single literal/length symbol
    // and at most one distance without extra bits): a decoder that looks
    // ahead before each symbol, as jlha's does, stops short when they end on
    // a byte boundary with nothing after them, so the stream then gets a
    // zero byte more when this stretch is last.
    bool ends_in_bitless_symbols = false;
};

// Encodes the stretch that starts at start within view: the view holds the
// window before it (up to window_size bytes), the stretch (up to
// stretch_size bytes) and what follows up to stretch_lookahead bytes, or
// the input's end. The bits are those the whole input's encoding gives.
StretchBits encode_stretch(const std::uint8_t* view, std::size_t viewsize, std::size_t start, PckLevel level);

}  // namespace pck
