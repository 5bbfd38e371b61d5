#include "ccm_decodedistance.h"
#include "ccm_decodesymbol.h"
#include "ccompress_internal.h"

// Literal and match symbols are decoded with the bit input held in locals;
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
        const std::uint32_t distance = ccm_decodedistance(c, bits);
        if (c.result != ccm_ok) {
            break;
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
            break;
        }
    }
    bits.store(c);
    c.copypos = std::uint16_t(copy);
    c.matchleft = std::int16_t(pending);
}
