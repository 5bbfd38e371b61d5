// The state of one lh5 decoding: the bit input, the Huffman block's codes and
// tables, the match that carries over into the next chunk. The run that
// decodes a payload owns it (ccm_startlzh makes it, the run frees it), so
// nothing of it outlives the run or shows in CCompress; the internal
// operations take it in place of the engine.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "block_format.h"
#include "ccompress.h"

namespace ccm {

constexpr int code_length_symbols = lh5::lengthcode_symbols;
constexpr int literal_symbols = lh5::literal_symbols;
constexpr int distance_symbols = lh5::distance_symbols;
constexpr int tree_nodes = 2 * literal_symbols - 1;  // a full binary tree over the largest alphabet
constexpr int literal_table_bits = 12;
constexpr int small_table_bits = 8;
constexpr int longest_code = lh5::max_code_length;
constexpr int fast_literal_bits = 11;
constexpr int fast_literal_subbits = longest_code - fast_literal_bits;
constexpr int fast_distance_bits = small_table_bits;
constexpr int longest_distance_code = 13;  // a complete code of 14 symbols
constexpr int fast_distance_subbits = longest_distance_code - fast_distance_bits;
// A complete code has at least two codes under every prefix that longer
// codes hang from: at most 255 literal/length and 7 distance subtables.
constexpr std::uint32_t fast_literal_size = (1u << fast_literal_bits) + 255u * (1u << fast_literal_subbits);
constexpr std::uint32_t fast_distance_size = (1u << fast_distance_bits) + 7u * (1u << fast_distance_subbits);

struct RunState {
    // Without fasttables (the reference decoder) block headers build none.
    explicit RunState(bool withfasttables) : fasttables(withfasttables ? fastentries : nullptr) {}
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

    // Failure of the decoding; the run hands it to the engine's result.
    std::int16_t result = ccm_ok;

    // Bit input (ccm_bitreader.h). bitbuffer holds the next payload bits
    // left-aligned; its top bitcount bits are payload, the bits below are
    // zero or the payload's next bits. Once the payload is used up, a refill
    // sets bitcount to 64. lookahead is the top 16 bits, set whenever the
    // reader stores its state.
    std::uint64_t bitbuffer = 0;
    std::int32_t bitcount = 0;
    std::uint16_t lookahead = 0;
    std::uint32_t zerobits = 0;               // implied zero bits added past the payload
    const std::uint8_t* inpos = nullptr;      // next payload byte not yet in bitbuffer
    const std::uint8_t* inend = nullptr;      // end of the payload bytes at hand
    // A file input: its stream, the payload bytes not yet read from it and
    // the buffer they are read into. Null for a memory input.
    std::FILE* infile = nullptr;
    std::uint32_t inleft = 0;
    std::unique_ptr<std::uint8_t[]> inbuffer;
    // CRC-32 register of the payload bytes taken in; for a memory input those
    // before incrcdone have been added.
    std::uint32_t incrc = 0;
    const std::uint8_t* incrcdone = nullptr;

    // The current Huffman block: literal/length symbols left in it (0 means
    // a header is next), its codes' lengths, lookup tables and trees.
    std::uint16_t blockleft = 0;
    // The arrays start cleared, as a kept table may be read before it was built.
    std::uint16_t treeleft[tree_nodes] = {};
    std::uint16_t treeright[tree_nodes] = {};
    std::uint16_t littable[1 << literal_table_bits] = {};
    std::uint16_t smalltable[1 << small_table_bits] = {};
    std::uint8_t litlengths[literal_symbols] = {};
    std::uint8_t smalllengths[code_length_symbols] = {};  // code-length code, later the distance code
    // The literal/length code as ccm_readlitlengths read it: its symbols
    // whose length is not 0, in order (the first litusedcount), and how many
    // codes each length has, so that the fast tables are built in one pass
    // over the codes in use.
    std::uint16_t litused[literal_symbols];
    std::uint16_t litusedcount = 0;
    std::uint16_t litlengthcounts[longest_code + 1] = {};
    // littable is built when it is first needed: a block with fast tables
    // decodes without it. littablestale is 1 while it is yet to be built from
    // littablelengths, the lengths of the last set that was not empty.
    std::uint8_t littablelengths[literal_symbols] = {};
    std::uint8_t littablestale = 0;
    // Tables of the fast loop (ccm_buildfasttables): the literal/length
    // table, then the distance table; fastblock is 1 while they hold the
    // current block's codes.
    std::uint32_t* const fasttables;
    std::uint8_t fastblock = 0;

    // The match that did not fit the last chunk: bytes still to copy, and
    // from how far back (1..8192).
    std::int16_t matchleft = 0;
    std::uint16_t copydistance = 0;
    // The run's window; a match that reaches back before the first output
    // byte reads its end.
    const std::uint8_t* window = nullptr;

private:
    std::uint32_t fastentries[fast_literal_size + fast_distance_size];  // written before they are read
};

}  // namespace ccm
