/*
 * Starts the register at all ones, so leading zero bytes still change the result.
 */
#include "ccr.h"

bool ccr_init(std::uint32_t& accumulator) {
    accumulator = 0xFFFFFFFFU;
    return true;
}
