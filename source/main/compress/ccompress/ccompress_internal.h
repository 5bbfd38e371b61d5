// Internal operations of the decompression engine: bit input, Huffman table
// reading and building, symbol decoding and chunk production.
#pragma once

#include <cstdint>
#include <cstring>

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
constexpr int longest_code = 16;
constexpr int no_zero_run = -1;
// Past its payload the reader supplies zero bits. It adds up to 64 of them to
// fill its look-ahead without their being used; a valid stream may go on to
// use a short run of them. A stream that asks for more is damaged: decoding it
// further would turn zero bits into output without end.
constexpr std::uint32_t zero_bits_allowed = 64 + 64;

// Loads eight payload bytes as one big-endian word.
inline std::uint64_t load_big_endian64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

}  // namespace ccm

// Refills bitbuffer byte by byte, reading the next piece of a file input when
// the bytes at hand run out; sets bitcount to 64 once the payload is exhausted.
// Sets "Failed CRC" once more zero bits than zero_bits_allowed were supplied.
void ccm_fillbits(CCompress& c);

// Reads the next piece of a file payload into inbuffer. False at its end.
bool ccm_loadinput(CCompress& c);

// Makes at least 48 bits (57 when the payload has them) available in
// bitbuffer. Never reads past the payload.
inline void ccm_refill(CCompress& c) {
    if (c.bitcount >= 56) {
        return;
    }
    if (c.inend - c.inpos >= 8) {
        c.bitbuffer |= ccm::load_big_endian64(c.inpos) >> c.bitcount;
        c.inpos += (63 - c.bitcount) >> 3;
        c.bitcount |= 56;
    } else {
        ccm_fillbits(c);
    }
}

// Resets the bit input to the start of the payload and fills lookahead.
void ccm_startbits(CCompress& c);

// Consumes the top n (0..16) bits of lookahead.
void ccm_dropbits(CCompress& c, int n);

// Returns the top n (0..16) bits of lookahead and consumes them.
std::uint16_t ccm_takebits(CCompress& c, int n);

// Decodes one symbol from lookahead with a table of tablebits index bits over
// an alphabet of nchar symbols, consuming its code. A tree walk that does not
// end in a symbol within 16 bits sets "Bad table" and yields 0.
inline std::uint16_t ccm_lookupsymbol(CCompress& c, const std::uint16_t* table, int tablebits,
                                      int nchar, const std::uint8_t* lengths) {
    std::uint16_t j = table[c.lookahead >> (16 - tablebits)];
    std::uint16_t mask = std::uint16_t(1u << (15 - tablebits));
    while (j >= nchar) {
        if (mask == 0) {
            c.result = ccm_badtable;
            return 0;
        }
        j = (c.lookahead & mask) ? c.treeright[j] : c.treeleft[j];
        mask >>= 1;
    }
    ccm_dropbits(c, lengths[j]);
    return j;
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

// The next literal/length symbol, reading a block header first when the
// current block is used up. 0 with result set when a header is bad.
std::uint16_t ccm_decodesymbol(CCompress& c);

// The next distance value, 0..8191.
std::uint16_t ccm_decodedistance(CCompress& c);

// Produces the next n (1..8192) output bytes into window positions 0..n-1.
void ccm_decodechunk(CCompress& c, std::uint32_t n);
