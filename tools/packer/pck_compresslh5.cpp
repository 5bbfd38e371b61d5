/*
 * Compresses a buffer in memory through the streaming encoder, with a source that copies from data
 * and a sink that appends to out. Neither of them ever reports a failure.
 */
#include <algorithm>
#include <cstring>

#include "pck_internal.h"

std::vector<std::uint8_t> pck_compresslh5(const std::uint8_t* data, std::size_t size, const PckProgress& progress,
                                          PckLevel level) {
    std::vector<std::uint8_t> out;
    // Empty input returns before the encoder starts, so it gives an empty stream.
    if (size == 0) return out;
    out.reserve(size / 2 + 64);
    std::size_t taken = 0;
    const PckSource source = [&](std::uint8_t* buffer, std::size_t room) -> long long {
        // Once everything has been handed over, n is 0, which tells the encoder that the input has
        // ended.
        const std::size_t n = std::min(room, size - taken);
        if (n > 0) std::memcpy(buffer, data + taken, n);
        taken += n;
        return static_cast<long long>(n);
    };
    const PckSink sink = [&](const std::uint8_t* bytes, std::size_t count) {
        out.insert(out.end(), bytes, bytes + count);
        return true;
    };
    PckStreamTotals totals;
    (void)pck_compresslh5_stream(source, sink, totals, size, progress, level);
    return out;
}
