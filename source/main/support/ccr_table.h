// The lookup tables shared by all accumulators (internal to the CRC-32 files).
#pragma once

#include <cstdint>

namespace ccr_detail {

// Bytes folded per step by ccr_update.
constexpr int slice = 16;

// tables[0] is the classic byte-at-a-time table; tables[k] advances a byte
// that stands k positions before the end of a slice-byte group, so ccr_update
// can fold a whole group per step with the same result as single steps.
extern std::uint32_t tables[slice][256];
extern bool table_ready;

}  // namespace ccr_detail
