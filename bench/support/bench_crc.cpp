// CRC-32 throughput: ours beside zlib's crc32 on the same buffer, same run.
// Prints MB/s for each and the ratio; checks that both agree.
#include "ccr.h"

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

template <typename F>
double best_mb_per_s(F&& run, std::size_t bytes, int rounds) {
    double best = 0;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double rate = static_cast<double>(bytes) / s / 1e6;
        if (rate > best) best = rate;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    // The buffer size in bytes comes from the first argument, 64 MiB by default.
    const std::size_t size = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64u << 20;
    std::vector<unsigned char> data(size);
    std::uint32_t x = 1;
    for (auto& b : data) {
        // A fixed-seed linear congruential fill keeps the buffer identical on every run, using the
        // top byte of each state.
        x = x * 1664525U + 1013904223U;
        b = static_cast<unsigned char>(x >> 24);
    }
    // Each round writes its result to the volatile sink, so the result stays observable and
    // neither checksum loop can be dropped.
    volatile std::uint32_t sink = 0;
    std::uint32_t ours = 0;
    uLong theirs = 0;
    const double ours_rate = best_mb_per_s(
        [&] {
            ccr_init(ours);
            ccr_update(data.data(), static_cast<std::uint32_t>(data.size()), ours);
            ccr_final(ours);
            sink = ours;
        },
        size, 5);
    const double zlib_rate = best_mb_per_s(
        [&] {
            theirs = crc32(0L, data.data(), static_cast<uInt>(data.size()));
            sink = static_cast<std::uint32_t>(theirs);
        },
        size, 5);
    (void)sink;
    std::printf("buffer            %zu bytes\n", size);
    std::printf("ccr_update        %8.1f MB/s\n", ours_rate);
    std::printf("zlib crc32        %8.1f MB/s\n", zlib_rate);
    std::printf("ratio ours/zlib   %8.2f\n", ours_rate / zlib_rate);
    // Compares the values from the last round of each checksum; a mismatch returns 1.
    if (ours != static_cast<std::uint32_t>(theirs)) {
        std::printf("MISMATCH: %08x vs %08lx\n", ours, theirs);
        return 1;
    }
    return 0;
}
