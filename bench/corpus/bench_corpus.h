// A deterministic benchmark corpus: segments of 16 to 256 KiB of English-like
// text, fixed-size records, x86-like machine code, runs of fill bytes and,
// for about an eighth of the bytes, incompressible noise. The same size
// always gives the same bytes, on every machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr std::size_t bench_corpus_size = 30u << 20;  // 30 MiB

std::vector<std::uint8_t> make_bench_corpus(std::size_t size = bench_corpus_size);
