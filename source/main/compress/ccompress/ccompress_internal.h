// Internal operations of the decompression engine: bit input, Huffman table
// reading and building, symbol decoding and chunk production.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "block_format.h"
#include "ccm_bitreader.h"
#include "ccm_runstate.h"
#include "ccompress.h"
#include "ccr.h"

namespace ccm {

// Line numbers the engine passes to err_report beside its source paths. Each
// is a fixed identifier of one report, which users may quote when they report
// a fault: not __LINE__, and unchanged when the code moves.
namespace report_line {
constexpr int decompress1 = 296;      // ccm_decompress1: a run failed
constexpr int setinputmemory = 20;    // ccm_setinputmemory: an invalid option
constexpr int setoutputmemory = 20;   // ccm_setoutputmemory: an invalid option
}  // namespace report_line

constexpr int window_bits = 13;
constexpr std::uint32_t window_size = 1u << window_bits;  // output chunk and LZ77 history
static_assert(window_size == lh5::window_size);
constexpr std::uint32_t window_mask = window_size - 1;
constexpr std::uint32_t file_buffer_size = 65536;  // payload read-ahead of a file input
constexpr int no_zero_run = -1;

// A file output is decoded into a ring of 8192 bytes of history and room for
// several chunks after it, so that matches never wrap around.
constexpr std::uint32_t ring_chunks = 8;
constexpr std::uint32_t ring_size = window_size * (1 + ring_chunks);
// The engine decodes a memory output in runs of run_chunks chunks, after a
// first chunk alone (it has no history before it), and a file output in
// runs that fill the ring; the fast loop leaves only a run's last few
// hundred bytes to the careful one. Then the run's chunks are written,
// counted and announced one by one, as if decoded one by one.
constexpr std::uint32_t run_chunks = 16;
// Bytes past a match's end that the fast loop's copies may write (three
// 8-byte words are copied before the length is looked at); they stay
// within the run being decoded.
constexpr std::uint32_t copy_overshoot = 24;

// Tables of the fast loop. An entry holds a kind in its top two bits. A
// literal/length entry holds the bits its code takes in the low byte and its
// value in bits 16 to 29: a literal (fast_literal; the byte), a match (no
// kind bit; its length, 3..256) or the start of a subtable that the next 5
// bits index (fast_subtable). A literal is the sign bit, so that the
// commonest test is one instruction. A distance entry holds in bits 0 to 4
// the bits of its code and its extra bits together, in bits 5 to 16 the mask
// of the extra bits' value (2^extra - 1), and in bits 17 to 29 the bytes back
// before the extra bits' value is added; or the start of its subtable there.
// Payload bytes the fast loop leaves to the careful one (see ccm_decodechunk).
constexpr std::uint32_t fast_input_margin = 32;
constexpr std::uint32_t fast_literal = 0x80000000u;
constexpr std::uint32_t fast_subtable = 0x40000000u;
constexpr int fast_value_shift = 16;
constexpr std::uint32_t fast_value_mask = 0x3FFF;
constexpr std::uint32_t fast_distance_codes_mask = 0x1F;
constexpr int fast_distance_extra_shift = 5;
constexpr std::uint32_t fast_distance_extra_mask = 0xFFF;
constexpr int fast_distance_value_shift = 17;
constexpr std::uint32_t fast_distance_value_mask = 0x1FFF;
static_assert(fast_literal_size <= fast_value_mask + 1 && fast_distance_size <= fast_distance_value_mask + 1,
              "a subtable's start fits an entry's value");
static_assert((1u << (distance_symbols - 2)) + 1 <= fast_distance_value_mask,
              "the largest distance base fits a distance entry's value");
static_assert(longest_distance_code + most_extra_bits <= int(fast_distance_codes_mask) &&
                  (1u << most_extra_bits) - 1 <= fast_distance_extra_mask,
              "a distance code's bits and its extra bits' mask fit their fields");
// Where the distance table starts in fasttables.
constexpr std::uint32_t fast_distance_at = fast_literal_size;

// The literal/length entry for the code at the top of buffer when the main
// table's entry e says it is longer than fast_literal_bits.
inline std::uint32_t literal_subentry(const std::uint32_t* literals, std::uint32_t e, std::uint64_t buffer) {
    return literals[((e >> fast_value_shift) & fast_value_mask) +
                    std::uint32_t((buffer << fast_literal_bits) >> (64 - fast_literal_subbits))];
}

// Sets the count entries from p, a power of two, to value: the run of one
// code in a lookup table, 16 bytes at a time where the run is that long.
template <typename T>
inline void fill_run(T* p, T value, std::uint32_t count) {
    constexpr std::uint32_t per = 16 / sizeof(T);
    if (count >= per) {
        T pattern[per];
        for (T& x : pattern) {
            x = value;
        }
        for (std::uint32_t i = 0; i < count; i += per) {
            std::memcpy(p + i, pattern, sizeof pattern);
        }
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        p[i] = value;
    }
}

// Where the block lies and what its header says, for the run in progress.
struct Block {
    std::int64_t start = 0;   // absolute position of the block in the input
    std::int64_t length = 0;  // L
    int method = 0;
    std::uint32_t originalsize = 0;
    std::uint32_t expectedcrc = 0;
    std::int64_t payloadoffset = 0;  // from start
    std::int64_t payloadlength = 0;
    std::int64_t outstart = 0;       // memory output: offset of the first byte
};

// round(100 * done / total), halves up.
inline std::int16_t percent_of(std::uint64_t done, std::uint64_t total) {
    return std::int16_t((200 * done + total) / (2 * total));
}

// Announces the progress after done of total bytes when the percentage changed.
inline void announce(CCompress& c, std::uint64_t done, std::uint64_t total) {
    c.percent = percent_of(done, total);
    if (c.percent != c.lastpercent) {
        c.ccm_onprogress();
        c.lastpercent = c.percent;
    }
}

// Hands n bytes at data to the output after done bytes, and to outcrc. For a
// memory output data may already be in place.
inline bool write_chunk(CCompress& c, const Block& b, const std::uint8_t* data, std::uint64_t done,
                        std::uint32_t n) {
    ccr_update(data, n, c.outcrc);
    if (c.outkind == ccm_kindmemory) {
        std::uint8_t* const dest = c.outbase + b.outstart + done;
        if (dest != data) {
            std::memcpy(dest, data, n);
        }
        return true;
    }
    if (std::fwrite(data, 1, n, c.outfile) != n) {
        c.result = ccm_writeerror;
        return false;
    }
    return true;
}

// Decodes an lh5 payload into the output; false with result set on failure.
// window is the run's: 8192 bytes, or for a file output the ring.
using LzhDecoder = bool (*)(CCompress& c, const Block& b, std::uint8_t* window);

}  // namespace ccm

// One run with the given lh5 decoder; ccm_decompress1 is ccm_run with
// ccm_decodelzh.
std::int16_t ccm_run(CCompress& c, ccm::LzhDecoder decodelzh);

// The lh5 part of a run (ccm::decode_payload with the fast loop).
bool ccm_decodelzh(CCompress& c, const ccm::Block& b, std::uint8_t* window);

// The state of a decoding of b's lh5 payload, its bit input started, with
// the fast loop's tables or without. Null, with "Not enough memory" in
// result, when it cannot be allocated.
std::unique_ptr<ccm::RunState> ccm_startlzh(CCompress& c, const ccm::Block& b, const std::uint8_t* window,
                                            bool withfasttables);

// Resets the bit input to the start of the payload and fills lookahead.
void ccm_startbits(ccm::RunState& s);

// Consumes the top n (0..16) bits of lookahead and refills it.
void ccm_dropbits(ccm::RunState& s, int n);

// Returns the top n (0..16) bits of lookahead and consumes them.
std::uint16_t ccm_takebits(ccm::RunState& s, int n);

namespace ccm {

// Decodes one symbol from a header reader's copy of the input with a table
// of tablebits index bits over an alphabet of nchar symbols, and consumes its
// code (then refills). A tree walk that does not end in a symbol within 16
// bits sets "Bad table" and yields 0.
inline std::uint16_t take_symbol(RunState& s, Bits& bits, const std::uint16_t* table, int tablebits, int nchar,
                                 const std::uint8_t* lengths) {
    const std::uint32_t j = lookup(s, bits.buffer, table, tablebits, std::uint32_t(nchar));
    if (j >= std::uint32_t(nchar)) {
        s.result = ccm_badtable;
        return 0;
    }
    drop_and_refill(s, bits, lengths[j]);
    return std::uint16_t(j);
}

}  // namespace ccm

// Reads the code lengths of the code-length (19, 5, 3) or the distance
// (14, 4, no_zero_run) alphabet into smalllengths and builds smalltable.
// Sets "Bad table" on a header that does not fit the alphabet.
void ccm_readsmalllengths(ccm::RunState& s, int nn, int nbit, int special);

// Reads the 510 literal/length code lengths. A set that is not empty must
// fill the code space ("Bad table" otherwise); littable is built from it when
// it is first needed (ccm::build_littable).
void ccm_readlitlengths(ccm::RunState& s);

// Builds the lookup table and trees of a canonical code from its lengths.
// False, with "Bad table", when the lengths do not fill the code space.
bool ccm_buildtable(ccm::RunState& s, int nchar, const std::uint8_t* lengths, int tablebits,
                    std::uint16_t* table);

namespace ccm {

// Builds littable from littablelengths when it is stale. Their set filled the
// code space, so the build does not fail; false, with result set, if it does.
inline bool build_littable(ccm::RunState& s) {
    if (s.littablestale != 0) {
        s.littablestale = 0;
        return ccm_buildtable(s, literal_symbols, s.littablelengths, literal_table_bits, s.littable);
    }
    return true;
}

}  // namespace ccm

// Reads the header of the next Huffman block: symbol count and three codes.
void ccm_readblockheader(ccm::RunState& s);

// The next literal/length symbol and the distance value of a match, on the
// run state's own bit input, which is refilled afterwards. The decoding loop
// calls the same operations on its copy of the input (ccm_decodesymbol.h,
// ccm_decodedistance.h).
std::uint16_t ccm_decodesymbol(ccm::RunState& s);
std::uint16_t ccm_decodedistance(ccm::RunState& s);

// Derives fasttables from the current block's codes and
// sets fastblock when they decode exactly as littable and smalltable do: for
// codes built from their lengths and for single-symbol codes. A block whose
// set of lengths was empty keeps older tables, and is left to ccm_decodesymbol.
void ccm_buildfasttables(ccm::RunState& s);

// Produces the next n output bytes at out. history bytes of output
// precede out (0 or 8192); a match that reaches further back reads the end of
// the window as the run left it before decoding. Returns the bytes produced:
// n, or fewer when result is set.
std::uint32_t ccm_decodechunk(ccm::RunState& s, std::uint8_t* out, std::uint32_t n, std::uint32_t history);

namespace ccm {

// Adds the memory payload's bytes the reader has taken in since incrcdone to
// incrc, while they are still in the cache, and before an output chunk can
// land on them. A file input's bytes are added as they are read.
inline void add_taken_to_incrc(RunState& s) {
    if (s.infile == nullptr && s.inpos > s.incrcdone) {
        ccr_update(s.incrcdone, std::uint32_t(s.inpos - s.incrcdone), s.incrc);
        s.incrcdone = s.inpos;
    }
}

// Where produce left a run of output bytes and how many there are.
struct Produced {
    const std::uint8_t* data;
    std::uint32_t length;
};

// The lh5 part of a run, shared by the engine and the reference decoder:
// makes the run state, then produces the output run by run, each a whole
// number of 8192-byte chunks (the last one less), writing each chunk, adding
// it to outcrc and announcing progress; hands the state's failure and incrc
// to the engine and frees the state. produce(state, left, done) decodes a
// run of at most left bytes that follows done and says where it is; after a
// failure the run ends with the chunk in which it failed, holding what the
// window would, and is still written. False with result set on failure.
template <typename Produce>
bool decode_payload(CCompress& c, const Block& b, const std::uint8_t* window, bool withfasttables,
                    Produce produce) {
    const std::unique_ptr<RunState> s = ccm_startlzh(c, b, window, withfasttables);
    if (!s) {
        return false;
    }
    ccr_init(c.outcrc);
    bool written = true;
    for (std::uint32_t outleft = b.originalsize; outleft > 0 && s->result == ccm_ok && written;) {
        const std::uint64_t done = std::uint64_t(b.originalsize) - outleft;
        const Produced run = produce(*s, outleft, done);
        add_taken_to_incrc(*s);
        for (std::uint32_t at = 0; at < run.length;) {
            const std::uint32_t n = std::min(run.length - at, window_size);
            written = write_chunk(c, b, run.data + at, done + at, n);
            if (!written) {
                break;
            }
            at += n;
            announce(c, done + at, b.originalsize);
        }
        outleft -= run.length;
    }
    add_taken_to_incrc(*s);  // what the start took in, when nothing was decoded
    c.incrc = s->incrc;
    if (s->result != ccm_ok) {
        c.result = s->result;
    }
    return c.result == ccm_ok;
}

}  // namespace ccm
