// Decode throughput of the engine on a large lh5 block made by jlha.
//   bench_engine [benchmark flags]     prints MB/s of output
//   bench_engine --write-data DIR      writes DIR/mixed.bin (the original),
//                                      DIR/mixed.lzh (jlha's archive) and
//                                      DIR/mixed.blk (the long-form block)
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "engine_test_support.h"

namespace {

constexpr std::size_t data_size = 6 * 1024 * 1024;

struct BenchData {
    Bytes original;
    Bytes archive;
    Bytes block;
};

// Made once per directory and kept, since the Java encoder takes a while.
BenchData load_or_make(const std::string& dir) {
    std::filesystem::create_directories(dir);
    BenchData d;
    d.original = make_mixed(data_size, 2026);
    const std::string lzh = dir + "/mixed.lzh";
    if (std::filesystem::exists(lzh) && std::filesystem::exists(dir + "/mixed.bin") &&
        read_whole_file(dir + "/mixed.bin") == d.original) {
        d.archive = read_whole_file(lzh);
    } else {
        d.archive = jlha_pack(d.original, 0, dir);
        write_whole_file(lzh, d.archive);
        write_whole_file(dir + "/mixed.bin", d.original);
    }
    const LzhMember member = lift_first_member(d.archive);
    d.block = frame_long(3, d.original, member.payload);
    write_whole_file(dir + "/mixed.blk", d.block);
    return d;
}

const BenchData& data() {
    static const BenchData d = load_or_make(std::string(QUILLON_BINARY_DIR) + "/bench/engine/data");
    return d;
}

void DecodeMemoryToMemory(benchmark::State& state) {
    const BenchData& d = data();
    Bytes out(d.original.size());
    CCompress engine;
    engine.reporterrors = 0;
    for (auto _ : state) {
        const auto r = ccm_decompressmemory(engine, d.block.data(), out.data(), 0, std::int32_t(d.block.size()),
                                            0, std::uint32_t(out.size()));
        if (r != ccm_ok) {
            state.SkipWithError(ccm_resulttext(r));
            break;
        }
    }
    if (out != d.original) {
        state.SkipWithError("decoded bytes differ");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(d.original.size()));
    state.counters["MB/s"] = benchmark::Counter(double(d.original.size()) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ratio%"] = 100.0 * double(d.block.size()) / double(d.original.size());
}
BENCHMARK(DecodeMemoryToMemory)->Unit(benchmark::kMillisecond);

void DecodeFileToFile(benchmark::State& state) {
    const BenchData& d = data();
    const std::string dir = std::string(QUILLON_BINARY_DIR) + "/bench/engine/data";
    CCompress engine;
    engine.reporterrors = 0;
    for (auto _ : state) {
        std::FILE* in = std::fopen((dir + "/mixed.blk").c_str(), "rb");
        std::FILE* out = std::fopen("/dev/null", "wb");
        const auto r = ccm_decompressfile(engine, in, out, 0, -1, 0, 0xFFFFFFFFu);
        std::fclose(in);
        std::fclose(out);
        if (r != ccm_ok) {
            state.SkipWithError(ccm_resulttext(r));
            break;
        }
    }
    state.counters["MB/s"] = benchmark::Counter(double(d.original.size()) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(DecodeFileToFile)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-data") == 0) {
        std::filesystem::create_directories(argv[2]);
        (void)load_or_make(argv[2]);
        std::cout << argv[2] << "/mixed.{bin,lzh,blk}\n";
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
