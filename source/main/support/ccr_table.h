// The lookup tables shared by all accumulators (internal to the CRC-32 files).
#pragma once

#include <cstdint>

namespace ccr_detail {

// tables[0] is the classic byte-at-a-time table; tables[k] advances a byte
// that stands k positions before the end of an 8-byte group, so ccr_update can
// fold eight bytes per step with the same result as eight single steps.
extern std::uint32_t tables[8][256];
extern bool table_ready;

}  // namespace ccr_detail
