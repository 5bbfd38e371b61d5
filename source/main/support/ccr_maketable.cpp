/*
 * Builds the byte table of the reflected polynomial, then the further tables that ccr_update folds
 * with, and marks them ready.
 */
#include "ccr.h"
#include "ccr_table.h"

namespace ccr_detail {
std::uint32_t tables[slice][256];
bool table_ready = false;
}  // namespace ccr_detail

bool ccr_maketable() {
    using ccr_detail::tables;
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t entry = i;
        for (int step = 0; step < 8; ++step) {
            // Each of the eight steps shifts one bit out, and a set low bit brings the polynomial
            // in after the shift.
            entry = (entry & 1U) != 0 ? (entry >> 1) ^ 0xEDB88320U : entry >> 1;
        }
        tables[0][i] = entry;
    }
    for (std::uint32_t i = 0; i < 256; ++i) {
        for (int k = 1; k < ccr_detail::slice; ++k) {
            const std::uint32_t previous = tables[k - 1][i];
            // Each table is the one before advanced by one more zero byte, so tables[k][i] covers
            // byte i followed by k zero bytes.
            tables[k][i] = tables[0][previous & 0xFFU] ^ (previous >> 8);
        }
    }
    ccr_detail::table_ready = true;
    return true;
}
