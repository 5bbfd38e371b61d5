// Hand-made lh5 bit streams for what encoders rarely emit: single-symbol
// codes, the code-length zero run, 65,536-symbol blocks, 16-bit codes, long
// matches across chunks, and malformed headers that must end in "Bad table".
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine_test_support.h"

namespace {

std::vector<int> lengths_of(std::size_t size, const std::map<int, int>& set, int fill = 0) {
    std::vector<int> v(size, fill);
    for (const auto& [symbol, length] : set) {
        v[std::size_t(symbol)] = length;
    }
    return v;
}

// Every literal and match length: 0..507 nine bits, 508 and 509 eight bits.
Lh5Code general_literal_code() { return Lh5Code::of(lengths_of(510, {{508, 8}, {509, 8}}, 9)); }
// Every distance symbol: 0 and 1 three bits, 2..13 four bits.
Lh5Code general_distance_code() { return Lh5Code::of(lengths_of(14, {{0, 3}, {1, 3}}, 4)); }

Bytes block_of(const Lh5Writer& w, const Bytes& original) { return frame_long(3, original, w.bits.bytes()); }

// Decodes an lh5 stream that must reproduce `expected`.
void expect_decodes(const Lh5Writer& w, const Bytes& expected) {
    const DecodeResult r = decode_memory(block_of(w, expected), std::uint32_t(expected.size()));
    ASSERT_EQ(r.result, ccm_ok) << ccm_resulttext(r.result);
    ASSERT_EQ(r.output.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(r.output[i], expected[i]) << "first difference at byte " << i;
    }
}

TEST(BitStreams, GeneralCodesWithLiteralsAndMatches) {
    Lh5Writer w;
    w.block(6, Lh5Writer::full_code_length_code(), general_literal_code(), general_distance_code());
    w.literal('a');
    w.literal('b');
    w.literal('c');
    w.match(5, 2);    // "abcab"
    w.match(256, 0);  // symbol 509: 256 times the previous byte
    w.literal(0xFF);
    Bytes expected{'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b'};
    expected.insert(expected.end(), 256, 'b');
    expected.push_back(0xFF);
    expect_decodes(w, expected);
}

TEST(BitStreams, SingleSymbolCodeLengthCode) {
    // Every literal length is symbol 3 (length 1) at no cost: two 1-bit literals.
    Lh5Writer w;
    w.block(4, Lh5Code::only(3), Lh5Code::of({1, 1}), Lh5Code::only(0));
    for (int b : {1, 0, 0, 1}) {
        w.literal(b);
    }
    expect_decodes(w, {1, 0, 0, 1});
}

TEST(BitStreams, SingleSymbolLiteralCodeUsesNoBits) {
    Lh5Writer w;
    w.block(300, Lh5Writer::full_code_length_code(), Lh5Code::only('Q'), Lh5Code::only(0));
    Lh5Writer header_only;
    header_only.block(1, Lh5Writer::full_code_length_code(), Lh5Code::only('Q'), Lh5Code::only(0));
    EXPECT_EQ(w.bits.bytes().size(), header_only.bits.bytes().size());
    expect_decodes(w, Bytes(300, 'Q'));
}

TEST(BitStreams, SingleSymbolDistanceCode) {
    // Distance symbol 3 sent once in the header: value 4 + two extra bits per match.
    Lh5Writer w;
    w.block(7, Lh5Writer::full_code_length_code(), general_literal_code(), Lh5Code::only(3));
    for (int b : {'1', '2', '3', '4', '5'}) {
        w.literal(b);
    }
    w.match(6, 4);  // from 5 back
    w.match(3, 7);  // from 8 back
    expect_decodes(w, {'1', '2', '3', '4', '5', '1', '2', '3', '4', '5', '1', '4', '5', '1'});
}

TEST(BitStreams, ZeroRunAfterThreeCodeLengthLengths) {
    // Code-length lengths 1,0,0 then a zero run of 3, so the next sent length
    // belongs to symbol 6 (literal length 4) and the one after to symbol 7.
    Lh5Code codelengths = Lh5Code::of(lengths_of(19, {{0, 1}, {6, 2}, {7, 2}}));
    std::map<int, int> literal;
    for (int s = 'a'; s < 'a' + 16; ++s) {
        literal[s] = 4;
    }
    Lh5Writer w;
    w.block(5, codelengths, Lh5Code::of(lengths_of(510, literal)), Lh5Code::only(0), 3);
    for (int b : {'p', 'a', 'k', 'k', 'e'}) {
        w.literal(b);
    }
    expect_decodes(w, {'p', 'a', 'k', 'k', 'e'});
}

TEST(BitStreams, ZeroRunFieldPresentWhenExactlyThreeLengthsAreSent) {
    // Count field 3: the 2-bit run field still follows the third length.
    Lh5Code codelengths = Lh5Code::of(lengths_of(19, {{0, 1}, {1, 2}, {2, 2}}));
    Lh5Writer w;
    w.block(2, codelengths, Lh5Code::only('z'), Lh5Code::only(0), 0);
    expect_decodes(w, {'z', 'z'});
    // With the field missing, the literal count would be read one bit early.
    Lh5Writer shifted;
    shifted.bits.put(2, 16);
    shifted.bits.put(3, 5);
    shifted.bits.put_small_length(1);
    shifted.bits.put_small_length(2);
    shifted.bits.put_small_length(2);
    shifted.bits.put(0, 9);  // no run field: the literal count starts here
    shifted.bits.put('z', 9);
    shifted.bits.put(0, 4);
    shifted.bits.put(0, 4);
    const DecodeResult r = decode_memory(block_of(shifted, {'z', 'z'}), 2);
    EXPECT_NE(r.result, ccm_ok);
}

TEST(BitStreams, BlockCountZeroMeans65536Symbols) {
    Lh5Writer w;
    w.block(0, Lh5Writer::full_code_length_code(), Lh5Code::only('x'), Lh5Code::only(0));
    w.block(1, Lh5Writer::full_code_length_code(), Lh5Code::only('y'), Lh5Code::only(0));
    Bytes expected(65536, 'x');
    expected.push_back('y');
    expect_decodes(w, expected);
}

// Four literals of 11 bits each are the most a step of the fast loop takes
// after one refill. When the block ends on such a step, the reader handed to
// the next header holds as few as 12 bits, fewer than the header's 16-bit
// count: it must refill before that take, not let its count go below zero.
// Each case starts the long literals at another bit alignment, so that some
// block ends with every count the step can leave.
TEST(BitStreams, ABlockEndingOnTheFastLoopsLongestStepLeavesTheNextHeaderItsBits) {
    // 'z' one bit, 'y' two, 'x' three; every other literal and the lengths
    // 3..5 eleven bits: a complete code whose common symbols are all long.
    std::vector<int> long_literals(510, 0);
    for (int symbol = 0; symbol < 259; ++symbol) long_literals[std::size_t(symbol)] = 11;
    long_literals['z'] = 1;
    long_literals['y'] = 2;
    long_literals['x'] = 3;
    for (int lead = 0; lead < 8; ++lead) {
        SCOPED_TRACE(lead);
        Lh5Writer w;
        Bytes expected;
        const int long_count = 4 * 60;
        w.block(std::uint16_t(lead + long_count), Lh5Writer::full_code_length_code(), Lh5Code::of(long_literals),
                Lh5Code::only(0));
        for (int i = 0; i < lead; ++i) {
            w.literal('z');
            expected.push_back('z');
        }
        for (int i = 0; i < long_count; ++i) {
            const int b = 'A' + i % 26;
            w.literal(b);
            expected.push_back(std::uint8_t(b));
        }
        // A second block long enough for the fast loop to have run up to the
        // first one's end.
        const int tail = 300;
        w.block(std::uint16_t(tail), Lh5Writer::full_code_length_code(), general_literal_code(),
                general_distance_code());
        for (int i = 0; i < tail; ++i) {
            w.literal('a' + i % 26);
            expected.push_back(std::uint8_t('a' + i % 26));
        }
        expect_decodes(w, expected);
    }
}

TEST(BitStreams, SixteenBitLiteralCodesWalkTheTree) {
    // Lengths 1, 2, ..., 15, 16, 16 for literals 'A'..'Q'.
    std::map<int, int> literal;
    for (int i = 0; i < 16; ++i) {
        literal['A' + i] = i + 1;
    }
    literal['A' + 16] = 16;
    Lh5Writer w;
    const Bytes text{'Q', 'P', 'A', 'L', 'M', 'N', 'O', 'P', 'Q', 'B', 'Q'};
    w.block(std::uint16_t(text.size()), Lh5Writer::full_code_length_code(), Lh5Code::of(lengths_of(510, literal)),
            Lh5Code::only(0));
    for (auto b : text) {
        w.literal(b);
    }
    expect_decodes(w, text);
}

TEST(BitStreams, SixteenBitCodeLengthCodesWalkTheTree) {
    // The code-length code itself has lengths 1..15, 16, 16 (symbols 18 and 17
    // the longest), and 8 tree levels resolve them.
    std::vector<int> cl(19, 0);
    const int order[] = {0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    for (int i = 0; i < 17; ++i) {
        cl[std::size_t(order[i])] = std::min(i + 1, 16);
    }
    // Literal lengths 1 (symbol 3) for 'a' and 'b' only: symbol 0 for the zeros.
    Lh5Writer w;
    w.block(3, Lh5Code::of(cl), Lh5Code::of(lengths_of(510, {{'a', 1}, {'b', 1}})), Lh5Code::only(0));
    w.literal('b');
    w.literal('a');
    w.literal('b');
    expect_decodes(w, {'b', 'a', 'b'});
}

TEST(BitStreams, LongDistanceCodesWalkTheTree) {
    // Distance lengths 1..12, 13, 13: symbols 12 and 13 take 13-bit codes.
    std::vector<int> dist(14);
    for (int i = 0; i < 13; ++i) {
        dist[std::size_t(i)] = i + 1;
    }
    dist[13] = 13;
    Lh5Writer w;
    Bytes expected = make_text(5000, 3);
    w.block(std::uint16_t(expected.size() + 3), Lh5Writer::full_code_length_code(), general_literal_code(),
            Lh5Code::of(dist));
    for (auto b : expected) {
        w.literal(b);
    }
    w.match(4, 4095);  // symbol 12
    w.match(3, 4999);  // symbol 13
    w.match(3, 0);     // symbol 0
    for (std::size_t i = 0; i < 4; ++i) {
        expected.push_back(expected[expected.size() - 4096]);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        expected.push_back(expected[expected.size() - 5000]);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        expected.push_back(expected.back());
    }
    expect_decodes(w, expected);
}

TEST(BitStreams, MatchesAcrossChunksAndFullWindowDistance) {
    Lh5Writer w;
    Bytes expected = make_random(8190, 4);
    w.block(std::uint16_t(expected.size() + 3), Lh5Writer::full_code_length_code(), general_literal_code(),
            general_distance_code());
    for (auto b : expected) {
        w.literal(b);
    }
    // Starts 2 bytes before the first chunk ends and continues in the second.
    w.match(256, 8189);  // from 8190 back: the first bytes again
    w.match(200, 8191);  // from 8192 back, into the previous chunk
    w.match(10, 0);
    for (int i = 0; i < 256; ++i) {
        expected.push_back(expected[expected.size() - 8190]);
    }
    for (int i = 0; i < 200; ++i) {
        expected.push_back(expected[expected.size() - 8192]);
    }
    for (int i = 0; i < 10; ++i) {
        expected.push_back(expected.back());
    }
    expect_decodes(w, expected);
}

// A block header whose literal count of 4 comes with four zero lengths: the
// set is empty, which passes the completeness test and keeps the table
// before it. The distance code is the single symbol 0.
void put_empty_literal_set_block(BitWriter& bits, std::uint16_t count) {
    bits.put(count, 16);
    bits.put(19, 5);
    for (int s = 0; s < 19; ++s) {
        bits.put_small_length(s < 13 ? 4 : 5);
        if (s == 2) {
            bits.put(0, 2);
        }
    }
    bits.put(4, 9);
    for (int i = 0; i < 4; ++i) {
        bits.put_code(Lh5Writer::full_code_length_code().lengths, 0);
    }
    bits.put(0, 4);
    bits.put(0, 4);
}

TEST(BitStreams, AllZeroLengthSetKeepsTheTable) {
    // The first block leaves the fresh table alone: every symbol is 0 and
    // costs no bits.
    Lh5Writer raw;
    put_empty_literal_set_block(raw.bits, 5);
    expect_decodes(raw, Bytes(5, 0));
}

TEST(BitStreams, AllZeroLengthSetKeepsTheCodeOfTheBlockBefore) {
    // The block before has A = 0, B = 10, C = 11 and two symbols, too few for
    // anything but its fast table; the empty set keeps its code, whose
    // lookup of the bits 10 then gives B three times at no cost.
    Lh5Writer w;
    w.block(2, Lh5Writer::full_code_length_code(), Lh5Code::of(lengths_of(510, {{'A', 1}, {'B', 2}, {'C', 2}}, 0)),
            Lh5Code::only(0));
    w.literal('A');
    w.literal('B');
    put_empty_literal_set_block(w.bits, 3);
    w.bits.put(2, 2);
    expect_decodes(w, {'A', 'B', 'B', 'B', 'B'});
}

TEST(BitStreams, MatchBeforeTheFirstByteReadsZeros) {
    // The window is cleared when allocated, so this is the same on every run.
    Lh5Writer w;
    w.block(2, Lh5Writer::full_code_length_code(), general_literal_code(), general_distance_code());
    w.match(20, 100);
    w.literal('!');
    Bytes expected(20, 0);
    expected.push_back('!');
    expect_decodes(w, expected);
}

TEST(BitStreams, MatchBeforeTheFirstByteReadsZerosInTheFastLoop) {
    // Hundreds of symbols and more than 32 payload bytes after the match: the
    // fast loop takes it, in the memory output's first chunk, which has no
    // history to read from. Decoded at the start of an exact-size buffer (a
    // read before it is the sanitizers' to see) and after bytes that are not
    // zeros (a read of them shows in any build).
    Lh5Writer w;
    const int tail = 300;
    w.block(std::uint16_t(3 + 1 + tail), Lh5Writer::full_code_length_code(), general_literal_code(),
            general_distance_code());
    Bytes expected{'a', 'b', 'c'};
    for (const int b : expected) {
        w.literal(b);
    }
    w.match(20, 100);
    expected.insert(expected.end(), 20, 0);
    for (int i = 0; i < tail; ++i) {
        w.literal('A' + i % 26);
        expected.push_back(std::uint8_t('A' + i % 26));
    }
    const Bytes block = block_of(w, expected);
    ASSERT_GT(w.bits.bytes().size(), 32u + 3 + 3);
    for (const std::uint32_t offset : {0u, 256u}) {
        SCOPED_TRACE(offset);
        Bytes output(offset + expected.size(), 0xEE);
        CCompress engine;
        engine.reporterrors = 0;
        ASSERT_EQ(ccm_decompressmemory(engine, block.data(), output.data(), 0, std::int32_t(block.size()),
                                       std::int32_t(offset), std::uint32_t(expected.size())),
                  ccm_ok);
        EXPECT_EQ(Bytes(output.begin(), output.begin() + offset), Bytes(offset, 0xEE));
        EXPECT_EQ(Bytes(output.begin() + offset, output.end()), expected);
    }
}

// Malformed headers: each must end the run with "Bad table" and stay in bounds.
struct BadHeader {
    const char* name;
    void (*write)(BitWriter&);
};

void put_full_code_length_code(BitWriter& b) {
    b.put(19, 5);
    for (int s = 0; s < 19; ++s) {
        b.put_small_length(s < 13 ? 4 : 5);
        if (s == 2) {
            b.put(0, 2);
        }
    }
}
void put_literal_single(BitWriter& b, int symbol) {
    b.put(0, 9);
    b.put(std::uint32_t(symbol), 9);
}

const BadHeader bad_headers[] = {
    {"code_length_count_above_19",
     [](BitWriter& b) {
         b.put(1, 16);
         b.put(20, 5);
         for (int i = 0; i < 20; ++i) b.put_small_length(5);
     }},
    {"code_length_count_31",
     [](BitWriter& b) {
         b.put(1, 16);
         b.put(31, 5);
     }},
    {"code_length_single_symbol_19",
     [](BitWriter& b) {
         b.put(1, 16);
         b.put(0, 5);
         b.put(19, 5);
     }},
    {"code_length_unary_17",
     [](BitWriter& b) {
         b.put(1, 16);
         b.put(1, 5);
         b.put_small_length(17);
     }},
    {"code_length_unary_20",
     [](BitWriter& b) {
         b.put(1, 16);
         b.put(1, 5);
         b.put(0xFFFF, 16);
     }},
    {"code_length_incomplete",
     [](BitWriter& b) {
         b.put(1, 16);
         b.put(3, 5);
         b.put_small_length(2);
         b.put_small_length(2);
         b.put_small_length(2);
         b.put(0, 2);
     }},
    {"code_length_overfull_by_65536",
     [](BitWriter& b) {
         b.put(1, 16);
         b.put(4, 5);
         for (int i = 0; i < 4; ++i) b.put_small_length(1);  // twice the code space
         b.put(0, 2);
     }},
    {"literal_count_511",
     [](BitWriter& b) {
         b.put(1, 16);
         put_full_code_length_code(b);
         b.put(511, 9);
     }},
    {"literal_single_symbol_510",
     [](BitWriter& b) {
         b.put(1, 16);
         put_full_code_length_code(b);
         put_literal_single(b, 510);
     }},
    {"literal_zero_run_past_510",
     [](BitWriter& b) {
         b.put(1, 16);
         put_full_code_length_code(b);
         b.put(510, 9);
         const auto cl = Lh5Writer::full_code_length_code().lengths;
         b.put(canonical_code(cl, 2), cl[2]);
         b.put(500, 9);  // 520 zeros
     }},
    {"literal_incomplete",
     [](BitWriter& b) {
         b.put(1, 16);
         put_full_code_length_code(b);
         b.put(3, 9);
         const auto cl = Lh5Writer::full_code_length_code().lengths;
         for (int i = 0; i < 3; ++i) b.put(canonical_code(cl, 4), cl[4]);  // three 2-bit codes
     }},
    {"literal_overfull_by_65536_times_255",
     [](BitWriter& b) {
         b.put(1, 16);
         put_full_code_length_code(b);
         b.put(510, 9);
         const auto cl = Lh5Writer::full_code_length_code().lengths;
         for (int i = 0; i < 510; ++i) b.put(canonical_code(cl, 3), cl[3]);  // 510 one-bit codes
     }},
    {"distance_count_15",
     [](BitWriter& b) {
         b.put(1, 16);
         put_full_code_length_code(b);
         put_literal_single(b, 'a');
         b.put(15, 4);
     }},
    {"distance_single_symbol_14",
     [](BitWriter& b) {
         b.put(1, 16);
         put_full_code_length_code(b);
         put_literal_single(b, 'a');
         b.put(0, 4);
         b.put(14, 4);
     }},
    {"distance_incomplete",
     [](BitWriter& b) {
         b.put(1, 16);
         put_full_code_length_code(b);
         put_literal_single(b, 'a');
         b.put(2, 4);
         b.put_small_length(1);
         b.put_small_length(2);
     }},
    {"distance_unary_above_16",
     [](BitWriter& b) {
         b.put(1, 16);
         put_full_code_length_code(b);
         put_literal_single(b, 'a');
         b.put(1, 4);
         b.put_small_length(18);
     }},
};

class BadHeaders : public ::testing::TestWithParam<BadHeader> {};

TEST_P(BadHeaders, EndInBadTableWithTheChunkWritten) {
    BitWriter b;
    GetParam().write(b);
    const Bytes original = make_text(9000, 5);
    const DecodeResult r = decode_memory(frame_long(3, original, b.bytes()), 10000);
    ASSERT_EQ(r.result, ccm_badtable) << ccm_resulttext(r.result);
    // The chunk in which the error arose is written (the cleared window);
    // nothing after it.
    for (std::size_t i = 0; i < 8192; ++i) {
        ASSERT_EQ(r.output[i], 0) << i;
    }
    for (std::size_t i = 8192; i < r.output.size(); ++i) {
        ASSERT_EQ(r.output[i], 0xEE) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Malformed, BadHeaders, ::testing::ValuesIn(bad_headers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BitStreams, BadTableInALaterBlockKeepsEarlierChunks) {
    Lh5Writer w;
    w.block(9000, Lh5Writer::full_code_length_code(), Lh5Code::only('k'), Lh5Code::only(0));
    w.bits.put(1, 16);
    w.bits.put(31, 5);  // the second header is bad
    const DecodeResult r = decode_memory(frame_long(3, Bytes(9001, 'k'), w.bits.bytes()), 9001);
    ASSERT_EQ(r.result, ccm_badtable);
    EXPECT_EQ(Bytes(r.output.begin(), r.output.begin() + 9000), Bytes(9000, 'k'));
}

}  // namespace
