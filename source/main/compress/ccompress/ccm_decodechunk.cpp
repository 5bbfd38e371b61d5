#include "ccompress_internal.h"

namespace {

// The bit reader's state held in registers for the length of a chunk.
struct LocalBits {
    std::uint64_t buffer;
    std::int32_t count;
    const std::uint8_t* pos;
    const std::uint8_t* end;

    void load(const CCompress& c) {
        buffer = c.bitbuffer;
        count = c.bitcount;
        pos = c.inpos;
        end = c.inend;
    }
    void store(CCompress& c) const {
        c.bitbuffer = buffer;
        c.bitcount = count;
        c.inpos = pos;
        c.inend = end;
        c.lookahead = std::uint16_t(buffer >> 48);
    }
    // Afterwards at least 57 bits are at hand, or the payload is exhausted.
    // False when the reader has gone too far past the payload's end.
    bool refill(CCompress& c) {
        if (count >= 56) {
            return true;
        }
        if (end - pos >= 8) {
            buffer |= ccm::load_big_endian64(pos) >> count;
            pos += (63 - count) >> 3;
            count |= 56;
            return true;
        }
        store(c);
        ccm_fillbits(c);
        load(c);
        return c.result == ccm_ok;
    }
    void drop(int n) {
        buffer <<= n;
        count -= n;
    }
};

// Table lookup, then at most 16 - tablebits tree levels. nchar when the walk
// does not reach a symbol.
inline std::uint32_t lookup(const CCompress& c, std::uint64_t buffer, const std::uint16_t* table,
                            int tablebits, std::uint32_t nchar) {
    std::uint32_t j = table[buffer >> (64 - tablebits)];
    if (j >= nchar) {
        std::uint64_t mask = std::uint64_t(1) << (63 - tablebits);
        const std::uint64_t last = std::uint64_t(1) << 48;
        do {
            j = (buffer & mask) ? c.treeright[j] : c.treeleft[j];
            if (j < nchar) {
                break;
            }
            if (mask == last) {
                return nchar;
            }
            mask >>= 1;
        } while (true);
    }
    return j;
}

}  // namespace

// Literal and match symbols are decoded with the bit reader held in locals;
// a match that does not fit the chunk stays pending in matchleft and copypos.
void ccm_decodechunk(CCompress& c, std::uint32_t n) {
    std::uint8_t* const window = c.window;
    std::uint32_t r = 0;
    std::uint32_t copy = c.copypos;
    std::uint32_t pending = std::uint32_t(c.matchleft > 0 ? c.matchleft : 0);

    while (pending > 0) {
        window[r++] = window[copy];
        copy = (copy + 1) & ccm::window_mask;
        --pending;
        if (r == n) {
            c.copypos = std::uint16_t(copy);
            c.matchleft = std::int16_t(pending);
            return;
        }
    }

    const std::uint16_t* const littable = c.littable;
    const std::uint8_t* const litlengths = c.litlengths;
    const std::uint16_t* const smalltable = c.smalltable;
    const std::uint8_t* const smalllengths = c.smalllengths;
    LocalBits bits;
    bits.load(c);
    std::uint32_t blockleft = c.blockleft;

    for (;;) {
        if (blockleft == 0) {
            bits.store(c);
            ccm_readblockheader(c);
            if (c.result != ccm_ok) {
                break;
            }
            bits.load(c);
            blockleft = c.blockleft;
        }
        blockleft = (blockleft - 1) & 0xFFFF;

        if (!bits.refill(c)) {
            bits.store(c);
            break;
        }
        const std::uint32_t symbol =
            lookup(c, bits.buffer, littable, ccm::literal_table_bits, ccm::literal_symbols);
        if (symbol >= std::uint32_t(ccm::literal_symbols)) {
            c.result = ccm_badtable;
            bits.store(c);
            break;
        }
        bits.drop(litlengths[symbol]);
        if (symbol < 256) {
            window[r++] = std::uint8_t(symbol);
            if (r == n) {
                bits.store(c);
                break;
            }
            continue;
        }

        // Up to 16 bits of code and 12 extra bits: the refill above covers them.
        std::uint32_t distance =
            lookup(c, bits.buffer, smalltable, ccm::small_table_bits, ccm::distance_symbols);
        if (distance >= std::uint32_t(ccm::distance_symbols)) {
            c.result = ccm_badtable;
            bits.store(c);
            break;
        }
        bits.drop(smalllengths[distance]);
        if (distance > 1) {
            const int extra = int(distance) - 1;
            distance = (1u << extra) + std::uint32_t(bits.buffer >> (64 - extra));
            bits.drop(extra);
        }

        std::uint32_t length = symbol - 253;
        copy = (r - distance - 1) & ccm::window_mask;
        const std::uint32_t room = n - r;
        const std::uint32_t now = length < room ? length : room;
        std::uint32_t k = 0;
        if (distance == 0 && copy < r) {
            // A run of the previous byte.
            std::memset(window + r, window[copy], now);
            k = now;
            r += now;
            copy += now;
        } else if (copy + 8 <= r) {
            // Source wholly behind the destination and at least 8 bytes back:
            // 8-byte steps give the same bytes as the byte-by-byte copy. Never
            // past r + now: the window beyond still holds history.
            for (; k + 8 <= now; k += 8) {
                std::memcpy(window + r + k, window + copy + k, 8);
            }
            r += k;
            copy += k;
        }
        for (; k < now; ++k) {
            window[r++] = window[copy];
            copy = (copy + 1) & ccm::window_mask;
        }
        length -= now;
        if (r == n) {
            pending = length;
            bits.store(c);
            break;
        }
    }
    c.blockleft = std::uint16_t(blockleft);
    c.copypos = std::uint16_t(copy);
    c.matchleft = std::int16_t(pending);
}
