// The bit reader: most significant bit first, a 16-bit look-ahead, zeros
// after the payload and never a byte read beyond it.
#include <gtest/gtest.h>

#include "engine_test_support.h"
#include "run_state_access.h"

namespace {

// A decoding of `payload` bytes of `memory`, read from memory.
std::unique_ptr<ccm::RunState> start_on(const Bytes& memory, std::size_t payload, bool withfasttables = false) {
    CCompress engine;
    return start_decoding(engine, memory.data(), nullptr, payload, withfasttables);
}

TEST(BitInput, LookaheadAndTakeFollowTheStream) {
    const Bytes data{0xA5, 0x3C, 0xF0, 0x0F, 0x81, 0x7E, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    const auto run = start_on(data, data.size());
    ccm::RunState& c = *run;
    EXPECT_EQ(c.lookahead, 0xA53C);
    EXPECT_EQ(ccm_takebits(c, 0), 0);
    EXPECT_EQ(c.lookahead, 0xA53C);  // nothing consumed
    EXPECT_EQ(ccm_takebits(c, 1), 1);
    EXPECT_EQ(ccm_takebits(c, 3), 0x2);
    EXPECT_EQ(c.lookahead, 0x53CF);
    EXPECT_EQ(ccm_takebits(c, 16), 0x53CF);
    EXPECT_EQ(ccm_takebits(c, 5), 0x00);
    EXPECT_EQ(ccm_takebits(c, 11), 0x0F8);  // bits straddling two bytes
    ccm_dropbits(c, 4);
    EXPECT_EQ(c.lookahead, 0x7E12);
    // Every width from 1 to 16 against a reference reader over the same bits.
    BitWriter reference;
    std::uint32_t seed = 7;
    std::vector<std::pair<int, std::uint32_t>> pieces;
    for (int i = 0; i < 300; ++i) {
        seed = seed * 1103515245 + 12345;
        const int width = 1 + int(seed >> 16) % 16;
        const std::uint32_t value = (seed >> 3) & ((1u << width) - 1);
        reference.put(value, width);
        pieces.emplace_back(width, value);
    }
    const Bytes stream = reference.bytes();
    const auto drun = start_on(stream, stream.size());
    ccm::RunState& d = *drun;
    for (const auto& [width, value] : pieces) {
        ASSERT_EQ(ccm_takebits(d, width), value) << width;
    }
}

TEST(BitInput, ZerosAfterThePayloadAndNothingBeyondIsRead) {
    // Payloads of 0 to 9 bytes, then bytes of ones that belong to something else.
    for (std::size_t payload = 0; payload <= 9; ++payload) {
        Bytes memory(payload, 0xFF);
        memory.insert(memory.end(), 16, 0xFF);
        const auto run = start_on(memory, payload);
        ccm::RunState& c = *run;
        for (std::size_t i = 0; i < payload; ++i) {
            ASSERT_EQ(ccm_takebits(c, 8), 0xFF) << payload;
        }
        for (int i = 0; i < 20; ++i) {
            ASSERT_EQ(ccm_takebits(c, 16), 0) << payload;
        }
        EXPECT_EQ(c.inpos, memory.data() + payload);
    }
}

TEST(BitInput, FileInputIsReadInPiecesUpToThePayloadEnd) {
    const Bytes data = make_random(10000, 40);
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fwrite("\xFF\xFF\xFF\xFF", 1, 4, f);
    std::rewind(f);
    CCompress engine;
    const auto run = start_decoding(engine, nullptr, f, data.size());
    ccm::RunState& c = *run;
    for (std::size_t i = 0; i < data.size(); ++i) {
        ASSERT_EQ(ccm_takebits(c, 8), data[i]) << i;
    }
    EXPECT_EQ(ccm_takebits(c, 16), 0);
    EXPECT_EQ(std::ftell(f), long(data.size()));
    std::fclose(f);
}

}  // namespace

namespace {

// The symbol-level operations read the same stream the chunk decoder reads.
TEST(SymbolDecoding, SymbolsAndDistancesOfAHandMadeStream) {
    Lh5Writer w;
    std::vector<int> literal(510, 9);
    literal[508] = literal[509] = 8;
    std::vector<int> distance(14, 4);
    distance[0] = distance[1] = 3;
    w.block(5, Lh5Writer::full_code_length_code(), Lh5Code::of(literal), Lh5Code::of(distance));
    w.literal('x');
    w.match(256, 8191);
    w.match(3, 0);
    w.literal(0);
    w.match(17, 1);
    w.block(1, Lh5Code::only(3), Lh5Code::of(std::vector<int>{1, 1}), Lh5Code::only(0));
    w.literal(1);
    const Bytes stream = w.bits.bytes();

    // The table and tree way, and the fast tables' way of the same stream.
    for (const bool withfasttables : {false, true}) {
        SCOPED_TRACE(withfasttables);
        const auto run = start_on(stream, stream.size(), withfasttables);
        ccm::RunState& c = *run;
        EXPECT_EQ(c.blockleft, 0);  // a header comes first

        EXPECT_EQ(ccm_decodesymbol(c), 'x');
        EXPECT_EQ(c.blockleft, 4);
        EXPECT_EQ(ccm_decodesymbol(c), 509);
        EXPECT_EQ(ccm_decodedistance(c), 8191);
        EXPECT_EQ(ccm_decodesymbol(c), 256);
        EXPECT_EQ(ccm_decodedistance(c), 0);
        EXPECT_EQ(ccm_decodesymbol(c), 0);
        EXPECT_EQ(ccm_decodesymbol(c), 270);
        EXPECT_EQ(ccm_decodedistance(c), 1);
        EXPECT_EQ(c.blockleft, 0);
        EXPECT_EQ(ccm_decodesymbol(c), 1);  // from the second block's header on
        EXPECT_EQ(c.result, ccm_ok);
        EXPECT_EQ(ccm_takebits(c, 16), 0);  // the stream is used up
    }
}

}  // namespace
