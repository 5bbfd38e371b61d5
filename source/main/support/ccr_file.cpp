/*
 * Measures the file by seeking to its end, then checksums the whole file through ccr_filerange,
 * which opens the file a second time.
 */
#include "ccr.h"
#include "platform.h"

#include <cstdio>

bool ccr_file(const char* path, std::uint32_t& accumulator) {
    if (!platform::is_readable(path)) {
        return false;
    }
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    const bool sized = std::fseek(file, 0, SEEK_END) == 0;
    const long size = sized ? std::ftell(file) : -1;
    std::fclose(file);
    // A failed seek or ftell leaves -1, and a size past 32 bits cannot be passed on as a length;
    // both give false.
    if (size < 0 || static_cast<std::uint64_t>(size) > 0xFFFFFFFFU) {
        return false;
    }
    return ccr_filerange(path, 0, static_cast<std::uint32_t>(size), accumulator);
}
