#include "ccm_referencedecompress1.h"

#include <algorithm>
#include <memory>
#include <new>

#include "ccm_decodedistance.h"
#include "ccm_decodesymbol.h"
#include "ccompress_internal.h"
#include "ccr.h"

namespace {

// Produces the next n (1..8192) output bytes into window positions 0..n-1.
// Window indices are taken modulo 8192; a match that does not fit the chunk
// stays pending in matchleft and copydistance.
void decodechunk(CCompress& c, std::uint32_t n) {
    std::uint8_t* const window = c.window;
    std::uint32_t r = 0;
    std::uint32_t distance = c.copydistance;
    std::uint32_t copy = (r - distance) & ccm::window_mask;
    std::uint32_t pending = std::uint32_t(c.matchleft > 0 ? c.matchleft : 0);

    while (pending > 0) {
        window[r++] = window[copy];
        copy = (copy + 1) & ccm::window_mask;
        --pending;
        if (r == n) {
            c.matchleft = std::int16_t(pending);
            return;
        }
    }

    ccm::Bits bits(c);
    for (;;) {
        const std::uint32_t symbol = ccm_decodesymbol(c, bits);
        if (c.result != ccm_ok) {
            break;
        }
        if (symbol < 256) {
            window[r++] = std::uint8_t(symbol);
            if (r == n) {
                break;
            }
            continue;
        }
        distance = ccm_decodedistance(c, bits) + 1u;
        if (c.result != ccm_ok) {
            break;
        }
        std::uint32_t length = symbol - 253;
        copy = (r - distance) & ccm::window_mask;
        const std::uint32_t now = std::min(length, n - r);
        for (std::uint32_t k = 0; k < now; ++k) {
            window[r++] = window[copy];
            copy = (copy + 1) & ccm::window_mask;
        }
        length -= now;
        if (r == n) {
            pending = length;
            break;
        }
    }
    bits.store(c);
    c.copydistance = std::uint16_t(distance);
    c.matchleft = std::int16_t(pending);
}

struct DecodeArrays {
    std::uint16_t treeleft[ccm::tree_nodes];
    std::uint16_t treeright[ccm::tree_nodes];
    std::uint16_t littable[1 << ccm::literal_table_bits];
    std::uint16_t smalltable[1 << ccm::small_table_bits];
    std::uint8_t litlengths[ccm::literal_symbols];
    std::uint8_t littablelengths[ccm::literal_symbols];
    std::uint8_t smalllengths[ccm::code_length_symbols];
};

bool decodelzh(CCompress& c, const ccm::Block& b) {
    std::unique_ptr<DecodeArrays> arrays(new (std::nothrow) DecodeArrays());
    std::unique_ptr<std::uint8_t[]> filebuffer;
    if (arrays && c.inkind == ccm_kindfile) {
        filebuffer.reset(new (std::nothrow) std::uint8_t[ccm::file_buffer_size]);
    }
    if (!arrays || (c.inkind == ccm_kindfile && !filebuffer)) {
        c.result = ccm_nomemory;
        return false;
    }
    c.treeleft = arrays->treeleft;
    c.treeright = arrays->treeright;
    c.littable = arrays->littable;
    c.smalltable = arrays->smalltable;
    c.litlengths = arrays->litlengths;
    c.littablelengths = arrays->littablelengths;
    c.littablestale = 0;
    c.smalllengths = arrays->smalllengths;
    c.inbuffer = filebuffer.get();
    c.fasttables = nullptr;

    ccr_init(c.incrc);
    ccr_init(c.outcrc);
    if (c.inkind == ccm_kindmemory) {
        c.payloadstart = c.inbase + b.start + b.payloadoffset;
        c.inpos = c.payloadstart;
        c.inend = c.payloadstart + b.payloadlength;
        c.inleft = 0;
    } else {
        c.payloadstart = nullptr;
        c.inpos = c.inend = c.inbuffer;
        c.inleft = std::uint32_t(b.payloadlength);
    }
    ccm_startbits(c);
    c.blockleft = 0;
    c.matchleft = 0;
    c.copydistance = 0;
    c.outleft = b.originalsize;

    while (c.outleft > 0 && c.result == ccm_ok) {
        const std::uint32_t n = std::min(c.outleft, ccm::window_size);
        decodechunk(c, n);
        const std::uint64_t done = std::uint64_t(b.originalsize) - c.outleft;
        if (!ccm::write_chunk(c, b, c.window, done, n)) {
            break;
        }
        c.outleft -= n;
        ccm::announce(c, std::uint64_t(b.originalsize) - c.outleft, b.originalsize);
    }
    if (c.inkind == ccm_kindmemory) {
        const auto taken = std::uint32_t(c.inpos - c.payloadstart);
        if (taken > 0) {
            ccr_update(c.payloadstart, taken, c.incrc);
        }
    }
    c.treeleft = c.treeright = c.littable = c.smalltable = nullptr;
    c.litlengths = c.smalllengths = c.littablelengths = nullptr;
    c.littablestale = 0;
    c.inbuffer = nullptr;
    c.inpos = c.inend = c.payloadstart = nullptr;
    return c.result == ccm_ok;
}

}  // namespace

std::int16_t ccm_referencedecompress1(CCompress& c) { return ccm_run(c, decodelzh); }
