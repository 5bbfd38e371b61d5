// The lh5 encoder: streams decoded by the setup program's engine give back the
// input, over varied data and the sizes where chunks and blocks change.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <queue>

#include "packer.h"
#include "packer_test_support.h"
#include "pck_internal.h"

namespace {

// One corpus entry: the name of a generator in make and the byte count.
struct Sample {
    const char* kind;
    std::size_t size;
};

// gtest calls this to print a parameter, as "text 8191", instead of dumping raw bytes.
void PrintTo(const Sample& s, std::ostream* os) { *os << s.kind << " " << s.size; }

// Maps a kind to data with a fixed seed per kind, so each parameter always builds the same bytes.
Bytes make(const Sample& s) {
    const std::string kind = s.kind;
    if (kind == "random") return random_bytes(s.size, 7);
    if (kind == "text") return text_bytes(s.size, 11);
    if (kind == "skewed") return skewed_bytes(s.size, 13);
    if (kind == "zeros") return Bytes(s.size, 0);
    if (kind == "period3") {  // "abcabc...": every match at distance 3
        Bytes b(s.size);
        for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>('a' + i % 3);
        return b;
    }
    if (kind == "far") {  // a random 8191-byte pattern repeated: matches at the longest distance
        const Bytes unit = random_bytes(8191, 3);
        Bytes b;
        while (b.size() < s.size) b.insert(b.end(), unit.begin(), unit.end());
        b.resize(s.size);
        return b;
    }
    if (kind == "mixed") {  // text, then noise, then runs: tables must change between blocks
        Bytes b = text_bytes(s.size / 3, 5);
        const Bytes noise = random_bytes(s.size / 3, 9);
        b.insert(b.end(), noise.begin(), noise.end());
        while (b.size() < s.size) b.push_back(static_cast<std::uint8_t>((b.size() / 300) % 4));
        return b;
    }
    // An unknown kind fails the test and gives empty data.
    ADD_FAILURE() << "unknown sample " << kind;
    return {};
}

class Lh5RoundTrip : public ::testing::TestWithParam<Sample> {};

TEST_P(Lh5RoundTrip, EngineDecodesTheStreamToTheInput) {
    const Bytes data = make(GetParam());
    const Bytes stream = pck_compresslh5(data.data(), data.size());
    Bytes out;
    int result = -1;
    ASSERT_TRUE(engine_decode(frame_lh5(data, stream), data.size(), out, result)) << "result " << result;
    // Sizes are checked first so the mismatch position below stays within both vectors.
    ASSERT_EQ(out.size(), data.size());
    EXPECT_TRUE(out == data) << "first difference at "
                             << (std::mismatch(out.begin(), out.end(), data.begin()).first - out.begin());
}

// Sizes sit at 1 to 4 bytes and on each side of 8192, 16384 and 65536, where chunk and block
// limits fall. The lambda names each case, such as text_8191.
INSTANTIATE_TEST_SUITE_P(
    Corpus, Lh5RoundTrip,
    ::testing::Values(Sample{"text", 1}, Sample{"text", 2}, Sample{"text", 3}, Sample{"zeros", 4},
                      Sample{"period3", 259}, Sample{"zeros", 257}, Sample{"zeros", 8191}, Sample{"text", 8191},
                      Sample{"text", 8192}, Sample{"text", 8193}, Sample{"random", 8192},
                      Sample{"zeros", 8193}, Sample{"far", 16383}, Sample{"far", 16384}, Sample{"far", 40000},
                      Sample{"skewed", 18432}, Sample{"random", 65534}, Sample{"random", 65535},
                      Sample{"random", 65536}, Sample{"random", 65537}, Sample{"random", 200000},
                      Sample{"skewed", 300000}, Sample{"text", 500000}, Sample{"mixed", 400000},
                      Sample{"zeros", 2000000}, Sample{"period3", 100000}),
    [](const auto& info) { return std::string(info.param.kind) + "_" + std::to_string(info.param.size); });

// Inputs that splice pieces of different kinds, sizes 0 to about 20,000 bytes.
Bytes spliced(std::uint32_t seed) {
    // The state is made from the seed before the first step, and every generator below gets a
    // fresh step as its own seed.
    std::uint32_t s = seed * 2654435761u + 1;
    auto next = [&s] {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    };
    Bytes b;
    // 0 to 5 pieces of under 4,000 bytes each, so an input is at most 5 * 3999 = 19995 bytes and
    // can be empty.
    const int pieces = static_cast<int>(next() % 6);
    for (int i = 0; i < pieces; ++i) {
        const std::size_t size = next() % 4000;
        Bytes piece;
        switch (next() % 5) {
            case 0: piece = random_bytes(size, next()); break;
            case 1: piece = text_bytes(size, next()); break;
            case 2: piece = skewed_bytes(size, next()); break;
            // A run of a single byte value.
            case 3: piece.assign(size, static_cast<std::uint8_t>(next())); break;
            default:  // a copy of earlier bytes, near or far
                // A piece copied from a random point earlier in b and clipped at its end; with
                // nothing before it the piece is empty.
                if (!b.empty()) {
                    const std::size_t from = next() % b.size();
                    piece.assign(b.begin() + static_cast<std::ptrdiff_t>(from),
                                 b.begin() + static_cast<std::ptrdiff_t>(std::min(b.size(), from + size)));
                }
        }
        b.insert(b.end(), piece.begin(), piece.end());
    }
    return b;
}

TEST(Lh5Spliced, ThreeHundredInputsRoundTrip) {
    // The first failing seed stops the loop and is named in the message, so the input can be
    // rebuilt with spliced(seed).
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        const Bytes data = spliced(seed);
        const Bytes stream = pck_compresslh5(data.data(), data.size());
        Bytes out;
        int result = -1;
        ASSERT_TRUE(engine_decode(frame_lh5(data, stream), data.size(), out, result))
            << "seed " << seed << " result " << result;
        ASSERT_TRUE(out == data) << "seed " << seed;
    }
}

// Walks the Huffman block headers of a stream through its symbol counts.
// Enough of a decoder to count symbols per block; it trusts the stream.
class BlockWalker {
public:
    explicit BlockWalker(const Bytes& s) : s_(s) {}
    // Reads n bits most significant first and advances pos_, so each call continues where the last
    // stopped; bits past the end read as 0.
    unsigned bits(int n) {
        unsigned v = 0;
        for (int i = 0; i < n; ++i) {
            const std::size_t byte = pos_ / 8;
            const unsigned bit = byte < s_.size() ? (s_[byte] >> (7 - pos_ % 8)) & 1 : 0;
            v = (v << 1) | bit;
            ++pos_;
        }
        return v;
    }

private:
    const Bytes& s_;
    std::size_t pos_ = 0;
};

// 70,000 noise bytes are more symbols than a 16-bit count holds, so the first block must stop at
// or before 65,535. The first 16 bits of the stream are that block's count.
TEST(Lh5Blocks, FirstBlockOfNoiseStopsAt65535Symbols) {
    // Noise gives one literal symbol per byte, so the first block is as large as a block may be.
    const Bytes data = random_bytes(70000, 21);
    const Bytes stream = pck_compresslh5(data.data(), data.size());
    BlockWalker walker(stream);
    const unsigned first = walker.bits(16);
    EXPECT_GE(first, 1u);
    EXPECT_LE(first, 65535u);
    EXPECT_GT(first, 30000u) << "noise gains nothing from small blocks";
}

TEST(Lh5Blocks, OneByteIsASingleSymbolBlock) {
    // count 1; code-length code single (5+5 bits of 0); literal code single: 0, then 9 bits 'Q'.
    const Bytes data = {'Q'};
    const Bytes stream = pck_compresslh5(data.data(), data.size());
    BlockWalker walker(stream);
    EXPECT_EQ(walker.bits(16), 1u);
    EXPECT_EQ(walker.bits(5), 0u);
    walker.bits(5);
    EXPECT_EQ(walker.bits(9), 0u);
    EXPECT_EQ(walker.bits(9), static_cast<unsigned>('Q'));
    // Then the position code: 4 bits of count 0 and 4 bits for its one value. The single symbol
    // itself costs no bits.
    EXPECT_EQ(walker.bits(4), 0u);
    walker.bits(4);
    // 16 + 10 + 18 + 8 = 52 bits, rounded up to 7 whole bytes.
    EXPECT_EQ(stream.size(), (16u + 10 + 18 + 8 + 7) / 8);
}

// No bytes in gives no block header out.
TEST(Lh5Blocks, EmptyInputGivesAnEmptyStream) { EXPECT_TRUE(pck_compresslh5(nullptr, 0).empty()); }

TEST(Lh5Blocks, CompressesRepetitiveDataStrongly) {
    const Bytes zeros(1 << 20, 0);
    // A mebibyte of zeros must fit in under 2,000 bytes, and the text must shrink below 45
    // percent.
    EXPECT_LT(pck_compresslh5(zeros.data(), zeros.size()).size(), 2000u);
    const Bytes text = text_bytes(1 << 20, 3);
    EXPECT_LT(pck_compresslh5(text.data(), text.size()).size(), text.size() * 45 / 100);
}

// ---- Code lengths ----------------------------------------------------------

// Unlimited Huffman cost, for comparison.
std::uint64_t huffman_cost(const std::vector<std::uint32_t>& freq) {
    // Each merge of the two lightest weights adds their sum to the cost, which totals each
    // symbol's frequency times its depth. For 1,1,2,3,5 the merges add 2, 4, 7 and 12, giving 25.
    std::priority_queue<std::uint64_t, std::vector<std::uint64_t>, std::greater<>> heap;
    for (auto f : freq) {
        if (f) heap.push(f);
    }
    // With fewer than two used symbols no merge happens and the cost is 0.
    if (heap.size() < 2) return 0;
    std::uint64_t cost = 0;
    while (heap.size() > 1) {
        const auto a = heap.top();
        heap.pop();
        const auto b = heap.top();
        heap.pop();
        cost += a + b;
        heap.push(a + b);
    }
    return cost;
}

struct LengthCase {
    const char* name;
    std::vector<std::uint32_t> freq;
    int limit;
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

// The first n Fibonacci numbers from 1, 1; n below 2 still gives two. Such weights make the
// deepest unlimited codes, about n - 1 bits, so 30 of them exceed a 16-bit limit while 12 fit.
std::vector<std::uint32_t> fibonacci(int n) {
    std::vector<std::uint32_t> f = {1, 1};
    while (static_cast<int>(f.size()) < n) f.push_back(f[f.size() - 1] + f[f.size() - 2]);
    return f;
}

class LimitedLengths : public ::testing::TestWithParam<LengthCase> {};

TEST_P(LimitedLengths, CompleteWithinTheLimitAndOptimal) {
    const auto& c = GetParam();
    // 99 marks any length the function never wrote.
    std::vector<std::uint8_t> lengths(c.freq.size(), 99);
    pck::limited_lengths(c.freq.data(), static_cast<int>(c.freq.size()), c.limit, lengths.data());
    std::uint64_t kraft = 0;  // in units of 2^-limit
    std::uint64_t cost = 0;
    int used = 0;
    for (std::size_t s = 0; s < c.freq.size(); ++s) {
        if (c.freq[s] == 0) {
            EXPECT_EQ(lengths[s], 0) << "unused symbol " << s;
            continue;
        }
        ++used;
        ASSERT_GE(lengths[s], 1);
        ASSERT_LE(lengths[s], c.limit);
        // Each used length adds 2^(limit - length); with limit 16, two symbols of length 1 add
        // 32768 each, 65536 in all.
        kraft += std::uint64_t{1} << (c.limit - lengths[s]);
        cost += static_cast<std::uint64_t>(c.freq[s]) * lengths[s];
    }
    ASSERT_GE(used, 2);
    EXPECT_EQ(kraft, std::uint64_t{1} << c.limit) << "the code must fill its space exactly";
    const std::uint64_t unlimited = huffman_cost(c.freq);
    EXPECT_GE(cost, unlimited);
    // Where the unlimited code fits the limit, nothing is lost.
    if (std::string(c.name).rfind("fits", 0) == 0) {
        EXPECT_EQ(cost, unlimited);
    }
}

// fits_uniform's 510 equal weights get lengths 8 and 9 from Huffman. fibonacci14 under a limit of
// 4 puts 14 symbols into 16 four-bit codes.
INSTANTIATE_TEST_SUITE_P(
    Cases, LimitedLengths,
    ::testing::Values(LengthCase{"fits_two", {5, 9}, 16}, LengthCase{"fits_gaps", {0, 3, 0, 0, 3, 1, 0, 7}, 16},
                      LengthCase{"fits_uniform", std::vector<std::uint32_t>(510, 4), 16},
                      LengthCase{"fits_fibonacci12", fibonacci(12), 16},
                      LengthCase{"fibonacci30_limited", fibonacci(30), 16},
                      LengthCase{"fibonacci19_limited", fibonacci(19), 7},
                      LengthCase{"fibonacci14_limited", fibonacci(14), 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LimitedLengthsKnown, FibonacciUnderATightLimitMatchesTheKnownOptimum) {
    // Frequencies 1,1,2,3,5 with at most 3 bits: the best cost is 26 (lengths 3,3,2,2,2 or
    // 3,3,3,3,1), one more than the 25 of the unlimited code 4,4,3,2,1.
    const std::vector<std::uint32_t> freq = {1, 1, 2, 3, 5};
    std::uint8_t lengths[5];
    pck::limited_lengths(freq.data(), 5, 3, lengths);
    std::uint64_t cost = 0;
    for (int s = 0; s < 5; ++s) cost += freq[s] * lengths[s];
    EXPECT_EQ(cost, 26u);
}

TEST(CanonicalCodes, ShorterCodesFirstThenBySymbol) {
    const std::uint8_t lengths[6] = {3, 3, 3, 3, 2, 2};
    std::uint16_t codes[6];
    pck::canonical_codes(lengths, 6, codes);
    // Length-2 codes come first: symbols 4 and 5 get 00 and 01. The next code, 01 + 1 = 10,
    // shifted one bit gives 100 for symbol 0, and symbols 1 to 3 follow at 101 to 111.
    const std::uint16_t expected[6] = {0b100, 0b101, 0b110, 0b111, 0b00, 0b01};
    for (int s = 0; s < 6; ++s) EXPECT_EQ(codes[s], expected[s]) << "symbol " << s;
}

}  // namespace
