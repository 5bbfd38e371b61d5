// Conformance with an independent encoder: jlha's library packs -lh5-
// members, the payload is lifted out of the .lzh archive and framed as a
// long-form block, and the engine must give back the original bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "engine_test_support.h"
#include "run_state_access.h"

namespace {

struct ConformanceCase {
    const char* name;
    Bytes (*make)();
    int block_size;  // 0: the encoder's default
};

std::string work_dir() {
    const auto dir = std::filesystem::path(QUILLON_BINARY_DIR) / "tests/engine/work" /
                     ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(dir);
    return dir.string();
}

const ConformanceCase cases[] = {
    {"empty", [] { return Bytes{}; }, 0},
    {"one_byte", [] { return Bytes{'Q'}; }, 0},
    {"run_100k", [] { return Bytes(100000, 'z'); }, 0},
    {"random_40k", [] { return make_random(40000, 1); }, 0},
    {"text_60k", [] { return make_text(60000, 2); }, 0},
    {"chunk_minus_one", [] { return make_text(8191, 3); }, 0},
    {"chunk_exact", [] { return make_mixed(8192, 4); }, 0},
    {"chunk_plus_one", [] { return make_mixed(8193, 5); }, 0},
    {"two_chunks_plus_one", [] { return make_text(16385, 6); }, 0},
    {"track_size", [] { return make_mixed(18432, 7); }, 0},
    {"mixed_many_small_blocks", [] { return make_mixed(200000, 8); }, 200},
    {"mixed_default_blocks", [] { return make_mixed(400000, 9); }, 0},
    {"mixed_full_blocks", [] { return make_mixed(400000, 10); }, 100000},
    {"random_full_blocks", [] { return make_random(150000, 11); }, 100000},
};

class Conformance : public ::testing::TestWithParam<ConformanceCase> {};

TEST_P(Conformance, JlhaPayloadDecodesToOriginal) {
    const Bytes original = GetParam().make();
    const Bytes archive = jlha_pack(original, GetParam().block_size, work_dir());
    const LzhMember member = lift_first_member(archive);
    ASSERT_EQ(member.method, "-lh5-");
    ASSERT_EQ(member.originalsize, original.size());

    const Bytes block = frame_long(3, original, member.payload);
    const DecodeResult decoded = decode_memory(block, std::uint32_t(original.size()));
    ASSERT_EQ(decoded.result, ccm_ok) << ccm_resulttext(decoded.result);
    EXPECT_TRUE(decoded.output == original) << "decoded bytes differ";

    // The same block from a file stream, read piece by piece.
    std::FILE* in = std::tmpfile();
    ASSERT_NE(in, nullptr);
    std::fwrite(block.data(), 1, block.size(), in);
    Bytes fromfile(original.size() + 1, 0xEE);
    CCompress engine;
    engine.reporterrors = 0;
    EXPECT_EQ(ccm_decompressfiletomemory(engine, in, fromfile.data(), 0, -1, 0, std::uint32_t(original.size())),
              ccm_ok);
    std::fclose(in);
    EXPECT_TRUE(std::equal(original.begin(), original.end(), fromfile.begin()));
    EXPECT_EQ(fromfile.back(), 0xEE);

    // The short form carries the same payload.
    const Bytes shortblock = frame_short(1, original, member.payload);
    const DecodeResult shortdecoded = decode_memory(shortblock, std::uint32_t(original.size()));
    ASSERT_EQ(shortdecoded.result, ccm_ok) << ccm_resulttext(shortdecoded.result);
    EXPECT_TRUE(shortdecoded.output == original);
}

INSTANTIATE_TEST_SUITE_P(Jlha, Conformance, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Counts the Huffman blocks of an lh5 payload and the largest symbol count,
// walking it with the symbol-level operations.
struct BlockCensus {
    int blocks = 0;
    int largest = 0;
};
BlockCensus census(const Bytes& payload, std::size_t originalsize) {
    CCompress engine;
    const auto run = start_decoding(engine, payload.data(), nullptr, payload.size());
    ccm::RunState& c = *run;
    BlockCensus result;
    int symbols = 0;
    for (std::size_t produced = 0; produced < originalsize && c.result == ccm_ok;) {
        if (c.blockleft == 0) {
            ++result.blocks;
            symbols = 0;
        }
        const std::uint16_t symbol = ccm_decodesymbol(c);
        result.largest = std::max(result.largest, ++symbols);
        if (symbol < 256) {
            ++produced;
        } else {
            ccm_decodedistance(c);
            produced += symbol - std::uint32_t(lh5::length_code_offset);
        }
    }
    EXPECT_EQ(c.result, ccm_ok);
    return result;
}

// The fixture maker's buffer size really shapes the stream: small buffers
// give many Huffman blocks, a large one blocks of 65,535 symbols.
TEST(ConformanceFixtures, BlockSizeShapesTheHuffmanBlocks) {
    const Bytes original = make_text(400000, 12);
    const BlockCensus small =
        census(lift_first_member(jlha_pack(original, 200, work_dir())).payload, original.size());
    // Literals only, so that the buffer's limit is the symbol count's.
    const Bytes random = make_random(200000, 13);
    const BlockCensus large =
        census(lift_first_member(jlha_pack(random, 100000, work_dir())).payload, random.size());
    EXPECT_GE(small.blocks, 10);
    EXPECT_LE(small.largest, 200);
    EXPECT_GE(large.blocks, 2);
    EXPECT_EQ(large.largest, 65535);
}

}  // namespace
