/*
 * Turns the running register into the finished CRC-32 by inverting every bit.
 */
#include "ccr.h"

bool ccr_final(std::uint32_t& accumulator) {
    accumulator ^= 0xFFFFFFFFU;
    return true;
}
