/*
 * Tops up the left-aligned 64-bit bit buffer byte by byte, loading input as needed; past the
 * payload it pads with zeros and counts them.
 */
#include "ccompress_internal.h"

void ccm_fillbits(ccm::RunState& s) {
    while (s.bitcount <= 56) {
        if (s.inpos == s.inend && !ccm_loadinput(s)) {
            // Past the payload every bit is 0.
            s.zerobits += std::uint32_t(64 - s.bitcount);
            s.bitcount = 64;
            // Past ccm::zero_bits_allowed padded bits the run fails with a CRC failure, unless an
            // earlier error is already set.
            if (s.zerobits > ccm::zero_bits_allowed && s.result == ccm_ok) {
                s.result = ccm_failedcrc;
            }
            return;
        }
        // Each byte goes just below the bits held: with 8 bits held it lands in bits 48..55.
        s.bitbuffer |= std::uint64_t(*s.inpos++) << (56 - s.bitcount);
        s.bitcount += 8;
    }
}
