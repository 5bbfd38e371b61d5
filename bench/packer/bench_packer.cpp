// Compression ratio and speed of the lh5 packer at both levels on the files
// given: bench_packer FILE... prints one line per file and a total. Speeds
// are in-process, on all cores, best of three runs.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "packer.h"

namespace {

struct Figures {
    std::size_t packed = 0;
    double seconds = 0;
};

// Packs three times and keeps the shortest time. seconds starts at 1e30 so the first run always
// replaces it, and packed holds the size from the last run.
Figures measure(const std::vector<std::uint8_t>& data, PckLevel level) {
    Figures f;
    f.seconds = 1e30;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        f.packed = pck_compresslh5(data.data(), data.size(), {}, level).size();
        const auto end = std::chrono::steady_clock::now();
        f.seconds = std::min(f.seconds, std::chrono::duration<double>(end - start).count());
    }
    return f;
}

void print(const char* name, std::size_t size, const Figures& normal, const Figures& best) {
    // For an empty file the ratios are computed against 1 to avoid dividing by zero. MB/s is bytes
    // over 1e6 over the best seconds.
    const double s = size ? double(size) : 1.0;
    std::printf("%-24s %10zu %10zu %6.2f%% %8.2f %10zu %6.2f%% %8.2f\n", name, size, normal.packed,
                100.0 * double(normal.packed) / s, double(size) / 1e6 / normal.seconds, best.packed,
                100.0 * double(best.packed) / s, double(size) / 1e6 / best.seconds);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_packer FILE...\n");
        return 1;
    }
    std::printf("%-24s %10s %10s %7s %8s %10s %7s %8s\n", "file", "bytes", "normal", "ratio", "MB/s", "--best",
                "ratio", "MB/s");
    std::size_t size = 0;
    Figures normal;
    Figures best;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "bench_packer: cannot open %s\n", argv[i]);
            return 1;
        }
        const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const Figures n = measure(data, PckLevel::normal);
        const Figures b = measure(data, PckLevel::best);
        std::string name = argv[i];
        // Keeps what follows the last slash. With no slash, find_last_of gives npos, and npos + 1
        // wraps to 0, keeping the whole name.
        name = name.substr(name.find_last_of('/') + 1);
        print(name.c_str(), data.size(), n, b);
        size += data.size();
        normal.packed += n.packed;
        // Best times are summed across files, so the total line's MB/s is all bytes divided by the
        // sum of each file's best time.
        normal.seconds += n.seconds;
        best.packed += b.packed;
        best.seconds += b.seconds;
    }
    print("total", size, normal, best);
    return 0;
}
