// Internal operations of the decompression engine: bit input, Huffman table
// reading and building, symbol decoding and chunk production.
#pragma once

#include <cstdint>
#include <cstring>

#include "ccm_bitreader.h"
#include "ccompress.h"

namespace ccm {

constexpr std::uint32_t window_size = 8192;    // output chunk and LZ77 history
constexpr std::uint32_t window_mask = window_size - 1;
constexpr std::uint32_t file_buffer_size = 4096; // payload read-ahead of a file input
constexpr int tree_nodes = 1019;                // twice the literal/length alphabet, less one
constexpr int code_length_symbols = 19;
constexpr int literal_symbols = 510;
constexpr int distance_symbols = 14;
constexpr int literal_table_bits = 12;
constexpr int small_table_bits = 8;
constexpr int no_zero_run = -1;

}  // namespace ccm

// Resets the bit input to the start of the payload and fills lookahead.
void ccm_startbits(CCompress& c);

// Consumes the top n (0..16) bits of lookahead and refills it.
void ccm_dropbits(CCompress& c, int n);

// Returns the top n (0..16) bits of lookahead and consumes them.
std::uint16_t ccm_takebits(CCompress& c, int n);

// Decodes one symbol from lookahead with a table of tablebits index bits over
// an alphabet of nchar symbols and consumes its code. A tree walk that does
// not end in a symbol within 16 bits sets "Bad table" and yields 0.
inline std::uint16_t ccm_takesymbol(CCompress& c, const std::uint16_t* table, int tablebits, int nchar,
                                    const std::uint8_t* lengths) {
    const std::uint32_t j = ccm::lookup(c, c.bitbuffer, table, tablebits, std::uint32_t(nchar));
    if (j >= std::uint32_t(nchar)) {
        c.result = ccm_badtable;
        return 0;
    }
    ccm_dropbits(c, lengths[j]);
    return std::uint16_t(j);
}

// Reads the code lengths of the code-length (19, 5, 3) or the distance
// (14, 4, no_zero_run) alphabet into smalllengths and builds smalltable.
// Sets "Bad table" on a header that does not fit the alphabet.
void ccm_readsmalllengths(CCompress& c, int nn, int nbit, int special);

// Reads the 510 literal/length code lengths and builds littable.
void ccm_readlitlengths(CCompress& c);

// Builds the lookup table and trees of a canonical code from its lengths.
// False, with "Bad table", when the lengths do not fill the code space.
bool ccm_buildtable(CCompress& c, int nchar, const std::uint8_t* lengths, int tablebits,
                    std::uint16_t* table);

// Reads the header of the next Huffman block: symbol count and three codes.
void ccm_readblockheader(CCompress& c);

// The next literal/length symbol and the distance value of a match, on the
// engine's own bit input, which is refilled afterwards. The decoding loop
// calls the same operations on its copy of the input (ccm_decodesymbol.h,
// ccm_decodedistance.h).
std::uint16_t ccm_decodesymbol(CCompress& c);
std::uint16_t ccm_decodedistance(CCompress& c);

// Produces the next n (1..8192) output bytes into window positions 0..n-1.
void ccm_decodechunk(CCompress& c, std::uint32_t n);
