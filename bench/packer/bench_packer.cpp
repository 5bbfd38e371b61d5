// Compression ratio and speed of the lh5 packer on the files given:
// bench_packer FILE... prints one line per file and a total.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "packer.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_packer FILE...\n");
        return 1;
    }
    std::printf("%-28s %10s %10s %7s %8s\n", "file", "bytes", "packed", "ratio", "MB/s");
    std::size_t alloriginal = 0;
    std::size_t allpacked = 0;
    double allseconds = 0;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "bench_packer: cannot open %s\n", argv[i]);
            return 1;
        }
        const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Best of three runs, so that a busy machine disturbs the figure less.
        double best = 1e30;
        std::size_t packed = 0;
        for (int run = 0; run < 3; ++run) {
            const auto start = std::chrono::steady_clock::now();
            packed = pck_compresslh5(data.data(), data.size()).size();
            const auto end = std::chrono::steady_clock::now();
            best = std::min(best, std::chrono::duration<double>(end - start).count());
        }
        std::string name = argv[i];
        name = name.substr(name.find_last_of('/') + 1);
        std::printf("%-28s %10zu %10zu %6.2f%% %8.2f\n", name.c_str(), data.size(), packed,
                    data.empty() ? 0.0 : 100.0 * packed / data.size(), data.size() / 1e6 / best);
        alloriginal += data.size();
        allpacked += packed;
        allseconds += best;
    }
    std::printf("%-28s %10zu %10zu %6.2f%% %8.2f\n", "total", alloriginal, allpacked,
                100.0 * allpacked / (alloriginal ? alloriginal : 1), alloriginal / 1e6 / allseconds);
    return 0;
}
