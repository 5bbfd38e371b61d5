// Decode throughput of the engine, beside the reference decoder (the engine's
// decoding before its fast loop) in the same run:
//   corpus   the 30 MiB benchmark corpus packed -lh5- by jlha
//   sample   6.3 MB of mixed text and binary packed -lh5- by jlha
//   tracks   80 tracks of 18,432 bytes from across the corpus, each a block
//            made by the packer and decoded memory to memory, as the setup
//            program decodes a diskette
//   bench_engine [benchmark flags]     prints MB/s of output
//   bench_engine --write-data DIR      writes DIR/{corpus,mixed}.bin (the
//                                      original), .lzh (jlha's archive) and
//                                      .blk (the long-form block)
#include <benchmark/benchmark.h>
#include <libdeflate.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

#include "bench_corpus.h"
#include "ccm_referencedecompress1.h"
#include "engine_test_support.h"
#include "packer.h"

namespace {

constexpr std::size_t sample_size = 6 * 1024 * 1024;

struct BenchData {
    Bytes original;
    Bytes block;
};

// Made once per directory and kept, since the Java encoder takes a while.
BenchData load_or_make(const std::string& dir, const std::string& name, const Bytes& original) {
    std::filesystem::create_directories(dir);
    const std::string base = dir + "/" + name;
    Bytes archive;
    if (std::filesystem::exists(base + ".lzh") && std::filesystem::exists(base + ".bin") &&
        read_whole_file(base + ".bin") == original) {
        archive = read_whole_file(base + ".lzh");
    } else {
        archive = jlha_pack(original, 0, dir);
        write_whole_file(base + ".lzh", archive);
        write_whole_file(base + ".bin", original);
    }
    BenchData d{original, frame_long(3, original, lift_first_member(archive).payload)};
    write_whole_file(base + ".blk", d.block);
    return d;
}

std::string data_dir() { return std::string(QUILLON_BINARY_DIR) + "/bench/engine/data"; }

const BenchData& corpus() {
    static const BenchData d = load_or_make(data_dir(), "corpus", make_bench_corpus());
    return d;
}
const BenchData& sample() {
    static const BenchData d = load_or_make(data_dir(), "mixed", make_mixed(sample_size, 2026));
    return d;
}

struct Tracks {
    std::vector<Bytes> blocks;
    Bytes original;
};
const Tracks& tracks() {
    static const Tracks t = [] {
        const Bytes& c = corpus().original;
        Tracks t;
        const std::size_t step = c.size() / pck_trackcount;
        for (std::size_t i = 0; i < pck_trackcount; ++i) {
            const std::uint8_t* track = c.data() + i * step;
            t.blocks.push_back(pck_makeblock(track, pck_tracksize));
            t.original.insert(t.original.end(), track, track + pck_tracksize);
        }
        return t;
    }();
    return t;
}

using Run = std::int16_t (*)(CCompress&);

// Every benchmark has the same counters, as the CSV output needs: MB/s of
// output and the packed size in percent of it.
void report(benchmark::State& state, std::size_t bytes, std::size_t packed) {
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
    state.counters["MB/s"] = benchmark::Counter(double(bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ratio%"] = 100.0 * double(packed) / double(bytes);
}

void memory_to_memory(benchmark::State& state, const BenchData& d, Run run) {
    Bytes out(d.original.size());
    CCompress engine;
    engine.reporterrors = 0;
    for (auto _ : state) {
        ccm_setinputmemory(engine, d.block.data(), 0, std::int32_t(d.block.size()));
        ccm_setoutputmemory(engine, out.data(), 0, std::uint32_t(out.size()));
        const auto r = run(engine);
        if (r != ccm_ok) {
            state.SkipWithError(ccm_resulttext(r));
            return;
        }
    }
    if (out != d.original) {
        state.SkipWithError("decoded bytes differ");
    }
    report(state, d.original.size(), d.block.size());
}

void file_to_file(benchmark::State& state, const BenchData& d, const std::string& name, Run run) {
    CCompress engine;
    engine.reporterrors = 0;
    for (auto _ : state) {
        std::FILE* in = std::fopen((data_dir() + "/" + name + ".blk").c_str(), "rb");
        std::FILE* out = std::fopen("/dev/null", "wb");
        ccm_setinputfile(engine, in, 0, -1);
        ccm_setoutputfile(engine, out, 0, 0xFFFFFFFFu);
        const auto r = run(engine);
        std::fclose(in);
        std::fclose(out);
        if (r != ccm_ok) {
            state.SkipWithError(ccm_resulttext(r));
            return;
        }
    }
    report(state, d.original.size(), d.block.size());
}

// One engine per track and an 18,432-byte buffer, as the disk build does.
void track_by_track(benchmark::State& state, Run run) {
    const Tracks& t = tracks();
    Bytes out(pck_tracksize);
    bool same = true;
    for (auto _ : state) {
        for (std::size_t i = 0; i < t.blocks.size(); ++i) {
            CCompress engine;
            ccm_setinputmemory(engine, t.blocks[i].data(), 0, std::int32_t(t.blocks[i].size()));
            ccm_setoutputmemory(engine, out.data(), 0, pck_tracksize);
            if (run(engine) != ccm_ok) {
                state.SkipWithError("a track failed");
                return;
            }
            same = same && std::memcmp(out.data(), t.original.data() + i * pck_tracksize, pck_tracksize) == 0;
        }
    }
    if (!same) {
        state.SkipWithError("decoded bytes differ");
    }
    std::size_t packed = 0;
    for (const Bytes& block : t.blocks) {
        packed += block.size();
    }
    report(state, t.original.size(), packed);
}

// The yardstick: the same bytes as a gzip stream from libdeflate's level 6,
// decoded and CRC-checked by libdeflate in this process, memory to memory.
// Another format (DEFLATE stores what it cannot compress; lh5 has no stored
// blocks), so only a measure of what this machine gives the fastest decoder.
void deflate_yardstick(benchmark::State& state, const BenchData& d) {
    libdeflate_compressor* const compressor = libdeflate_alloc_compressor(6);
    Bytes gz(libdeflate_gzip_compress_bound(compressor, d.original.size()));
    gz.resize(libdeflate_gzip_compress(compressor, d.original.data(), d.original.size(), gz.data(), gz.size()));
    libdeflate_free_compressor(compressor);
    libdeflate_decompressor* const decompressor = libdeflate_alloc_decompressor();
    Bytes out(d.original.size());
    bool good = !gz.empty() && decompressor != nullptr;
    for (auto _ : state) {
        if (!good) {
            break;
        }
        good = libdeflate_gzip_decompress(decompressor, gz.data(), gz.size(), out.data(), out.size(), nullptr) ==
               LIBDEFLATE_SUCCESS;
    }
    libdeflate_free_decompressor(decompressor);
    if (!good || out != d.original) {
        state.SkipWithError("libdeflate did not reproduce the original");
        return;
    }
    report(state, d.original.size(), gz.size());
}

void register_all() {
    const struct {
        const char* name;
        Run run;
    } decoders[] = {{"engine", ccm_decompress1}, {"reference", ccm_referencedecompress1}};
    for (const auto& dec : decoders) {
        const std::string n = dec.name;
        const Run run = dec.run;
        benchmark::RegisterBenchmark((n + "/corpus/memory").c_str(),
                                     [run](benchmark::State& s) { memory_to_memory(s, corpus(), run); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((n + "/corpus/file").c_str(),
                                     [run](benchmark::State& s) { file_to_file(s, corpus(), "corpus", run); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((n + "/sample/memory").c_str(),
                                     [run](benchmark::State& s) { memory_to_memory(s, sample(), run); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((n + "/sample/file").c_str(),
                                     [run](benchmark::State& s) { file_to_file(s, sample(), "mixed", run); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((n + "/tracks/memory").c_str(),
                                     [run](benchmark::State& s) { track_by_track(s, run); })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("libdeflate/corpus/memory",
                                 [](benchmark::State& s) { deflate_yardstick(s, corpus()); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("libdeflate/sample/memory",
                                 [](benchmark::State& s) { deflate_yardstick(s, sample()); })
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-data") == 0) {
        const std::string dir = argv[2];
        (void)load_or_make(dir, "corpus", make_bench_corpus());
        (void)load_or_make(dir, "mixed", make_mixed(sample_size, 2026));
        std::cout << dir << "/{corpus,mixed}.{bin,lzh,blk}\n";
        return 0;
    }
    register_all();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
