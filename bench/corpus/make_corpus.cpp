// make_corpus OUT [BYTES]: writes the benchmark corpus (30 MiB by default).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_corpus.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make_corpus OUT [BYTES]\n");
        return 2;
    }
    // The optional second argument is read as a decimal byte count. Text that is not a number
    // gives 0 and so an empty file.
    const std::size_t size = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : bench_corpus_size;
    const std::vector<std::uint8_t> data = make_bench_corpus(size);
    std::FILE* out = std::fopen(argv[1], "wb");
    // Any failure to open, write in full or close reports the same error and returns 1. A usage
    // error returns 2.
    if (out == nullptr || std::fwrite(data.data(), 1, data.size(), out) != data.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "make_corpus: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
