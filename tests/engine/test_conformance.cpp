// Conformance with an independent encoder: jlha's library packs -lh5-
// members, the payload is lifted out of the .lzh archive and framed as a
// long-form block, and the engine must give back the original bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine_test_support.h"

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
    {"mixed_full_blocks", [] { return make_mixed(400000, 10); }, 65535},
    {"random_full_blocks", [] { return make_random(150000, 11); }, 65535},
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

    // The short form carries the same payload.
    const Bytes shortblock = frame_short(1, original, member.payload);
    const DecodeResult shortdecoded = decode_memory(shortblock, std::uint32_t(original.size()));
    ASSERT_EQ(shortdecoded.result, ccm_ok) << ccm_resulttext(shortdecoded.result);
    EXPECT_TRUE(shortdecoded.output == original);
}

INSTANTIATE_TEST_SUITE_P(Jlha, Conformance, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Many Huffman blocks really occur in the small-buffer case: every block
// header starts with a non-zero symbol count, so the payload must be long
// enough to hold several; this guards the fixture maker's block-size option.
TEST(ConformanceFixtures, BlockSizeChangesTheStream) {
    const Bytes original = make_mixed(100000, 12);
    const Bytes small = lift_first_member(jlha_pack(original, 200, work_dir())).payload;
    const Bytes large = lift_first_member(jlha_pack(original, 65535, work_dir())).payload;
    EXPECT_NE(small, large);
    EXPECT_GT(small.size(), large.size());
}

}  // namespace
