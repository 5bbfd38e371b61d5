/*
 * Looks up members in the slot table, either by 1-based position counting only filled slots or by
 * name with compare_ignore_case, returning the first match; entrydate gives a member's local time
 * for display.
 */
#include "ccompressfile_internal.h"

namespace ccf_detail {

CCompressFileEntry* findbyposition(CCompressFile& f, std::int32_t position) {
    std::int32_t count = 0;
    for (std::int32_t slot = 0; slot < ccf_maxentries; ++slot) {
        // Position 1 is the first filled slot, so a position of 0 or below never matches.
        if (f.entries[slot] && ++count == position) {
            return f.entries[slot].get();
        }
    }
    return nullptr;
}

CCompressFileEntry* findbyname(CCompressFile& f, const char* name) {
    for (std::int32_t slot = 0; slot < ccf_maxentries; ++slot) {
        const auto& entry = f.entries[slot];
        if (entry && compare_names(entry->name.get(), name, compare_ignore_case) == 0) {
            return entry.get();
        }
    }
    return nullptr;
}

bool entrydate(const CCompressFileEntry& entry, platform::LocalTime& date) {
    const std::uint32_t local =
        entry.utctime != ccf_notime
            ? entry.utctime - static_cast<std::uint32_t>(platform::timezone_bias())
            : entry.time;
    return ccf_datefromtime(local, date);
}

}  // namespace ccf_detail
