// The engine against the reference decoder (its lh5 decoding before the fast
// loop) where the two take different roads: payloads that end too early,
// in every input and output kind; a memory output over its own input; and a
// match that reaches before the first output byte of a file input.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "block_format.h"
#include "ccm_referencedecompress1.h"
#include "engine_test_support.h"

namespace {

class Recorder : public CCompress {
public:
    std::vector<int> events;
    void ccm_onstart() override { note('s'); }
    void ccm_onprogress() override { note('p'); }
    void ccm_onend() override { note('e'); }

private:
    void note(int kind) { events.insert(events.end(), {kind, percent, lastpercent}); }
};

struct Outcome {
    std::int16_t result = 0;
    std::uint32_t outlength = 0;
    std::vector<int> events;
    Bytes output;
    long inposition = -1;
    bool operator==(const Outcome&) const = default;
};

using Decompress = std::int16_t (*)(CCompress&);

// One run over block with file or memory input and output; a file input
// holds the block after 5 other bytes.
Outcome run(Decompress decompress, const Bytes& block, bool fileinput, bool fileoutput, std::uint32_t capacity) {
    Outcome o;
    Recorder engine;
    engine.reporterrors = 0;
    std::FILE* in = nullptr;
    std::FILE* out = nullptr;
    if (fileinput) {
        in = std::tmpfile();
        std::fwrite("12345", 1, 5, in);
        std::fwrite(block.data(), 1, block.size(), in);
        ccm_setinputfile(engine, in, 5, std::int32_t(block.size()));
    } else {
        ccm_setinputmemory(engine, block.data(), 0, std::int32_t(block.size()));
    }
    o.output.assign(capacity, 0xEE);
    if (fileoutput) {
        out = std::tmpfile();
        ccm_setoutputfile(engine, out, 0, capacity);
    } else {
        ccm_setoutputmemory(engine, o.output.data(), 0, capacity);
    }
    o.result = decompress(engine);
    o.outlength = engine.outlength;
    o.events = engine.events;
    if (in != nullptr) {
        o.inposition = std::ftell(in);
        std::fclose(in);
    }
    if (out != nullptr) {
        o.output.assign(std::size_t(std::ftell(out)), 0);
        std::rewind(out);
        EXPECT_EQ(std::fread(o.output.data(), 1, o.output.size(), out), o.output.size());
        std::fclose(out);
    }
    return o;
}

// Literals and matches of every length and distance class, valid from the
// first byte on, in blocks of 500 symbols.
Bytes mixed_stream(std::size_t symbols, std::uint32_t seed, Bytes& original) {
    std::vector<int> literal(510, 9);
    literal[508] = literal[509] = 8;
    std::vector<int> distance(14, 4);
    distance[0] = distance[1] = 3;
    std::mt19937 rng(seed);
    Lh5Writer w;
    for (std::size_t i = 0; i < symbols; ++i) {
        if (i % 500 == 0) {
            w.block(std::uint16_t(std::min<std::size_t>(500, symbols - i)), Lh5Writer::full_code_length_code(),
                    Lh5Code::of(literal), Lh5Code::of(distance));
        }
        if (original.size() < 16 || rng() % 3 == 0) {
            const std::uint8_t byte = std::uint8_t('a' + rng() % 8);
            w.literal(byte);
            original.push_back(byte);
        } else {
            const int length = rng() % 4 == 0 ? 3 + int(rng() % 254) : 3 + int(rng() % 12);
            const std::size_t back = 1 + rng() % std::min<std::size_t>(original.size(), 8192);
            w.match(length, int(back - 1));
            for (int k = 0; k < length; ++k) {
                original.push_back(original[original.size() - back]);
            }
        }
    }
    return w.bits.bytes();
}

TEST(AgainstReference, PayloadsCutShortEndAlikeInEveryKind) {
    Bytes original;
    const Bytes payload = mixed_stream(6000, 1, original);
    ASSERT_GT(payload.size(), 4096u * 2);
    const std::uint32_t capacity = std::uint32_t(original.size());
    std::vector<std::size_t> cuts;
    for (std::size_t cut = payload.size() - 200; cut <= payload.size(); ++cut) cuts.push_back(cut);
    for (std::size_t cut = 4096 - 40; cut <= 4096 + 40; ++cut) cuts.push_back(cut);
    for (std::size_t cut = 1; cut < payload.size(); cut += 997) cuts.push_back(cut);
    for (const std::size_t cut : cuts) {
        const Bytes block = frame_long(3, original, Bytes(payload.begin(), payload.begin() + std::ptrdiff_t(cut)));
        for (int kind = 0; kind < 4; ++kind) {
            SCOPED_TRACE(testing::Message() << "cut " << cut << " kind " << kind);
            const Outcome engine = run(ccm_decompress1, block, kind & 1, kind & 2, capacity);
            ASSERT_TRUE(engine == run(ccm_referencedecompress1, block, kind & 1, kind & 2, capacity));
            if (cut == payload.size()) {
                ASSERT_EQ(engine.result, ccm_ok);
            }
        }
    }
}

// A block whose last fast match (3 bytes) is followed by three literals, then a header
// that fails, so that decoding ends in the last bytes before a chunk's end
// inside a run of chunks: the bytes after that chunk stay as they were,
// although the fast match's copy may have written some of them.
TEST(AgainstReference, FailureJustBeforeAChunkEndLeavesTheNextChunk) {
    std::vector<int> literal(510, 9);
    literal[508] = literal[509] = 8;
    std::vector<int> distance(14, 4);
    distance[0] = distance[1] = 3;
    const std::vector<int> incomplete(510, 9);
    const std::uint32_t chunkend = 2 * 8192;
    for (std::uint32_t before = 1; before <= 24; ++before) {
        SCOPED_TRACE(before);
        std::vector<int> lengths;  // the matches, 16 bytes back
        for (std::uint32_t rest = chunkend - before - 3 - 3 - 16; rest > 0;) {
            const std::uint32_t length = rest > 258 ? 200 : rest;
            lengths.push_back(int(length));
            rest -= length;
        }
        lengths.push_back(3);  // its copy writes 24 bytes
        Lh5Writer w;
        w.block(std::uint16_t(16 + lengths.size() + 3), Lh5Writer::full_code_length_code(), Lh5Code::of(literal),
                Lh5Code::of(distance));
        for (int k = 0; k < 16; ++k) {
            w.literal('a' + k % 5);
        }
        for (const int length : lengths) {
            w.match(length, 15);
        }
        for (int k = 0; k < 3; ++k) {
            w.literal('z');
        }
        w.block(10, Lh5Writer::full_code_length_code(), Lh5Code::of(incomplete), Lh5Code::of(distance));
        Bytes payload = w.bits.bytes();
        payload.resize(payload.size() + 200, 0x55);  // room for the fast loop up to the failing header
        const std::uint32_t size = chunkend + 4000;
        const Bytes block = frame_long_raw(3, 0, size, payload);
        for (int kind = 0; kind < 4; ++kind) {
            SCOPED_TRACE(kind);
            const Outcome engine = run(ccm_decompress1, block, kind & 1, kind & 2, size);
            EXPECT_EQ(engine.result, ccm_badtable);
            EXPECT_TRUE(engine == run(ccm_referencedecompress1, block, kind & 1, kind & 2, size));
        }
    }
}

// The output overlaps the block it is decoded from: output bytes must land
// only as they did through the window, after the input under them was read.
TEST(AgainstReference, MemoryOutputOverItsOwnInput) {
    Bytes original;
    const Bytes payload = mixed_stream(3000, 2, original);
    const Bytes block = frame_long(3, original, payload);
    for (const std::ptrdiff_t shift : {std::ptrdiff_t(0), std::ptrdiff_t(100), std::ptrdiff_t(-100),
                                       std::ptrdiff_t(block.size()) - 1}) {
        SCOPED_TRACE(shift);
        const std::size_t margin = block.size() + original.size();
        Bytes results[2];
        std::int16_t codes[2];
        const Decompress decoders[2] = {ccm_decompress1, ccm_referencedecompress1};
        for (int d = 0; d < 2; ++d) {
            Bytes memory(2 * margin + original.size(), 0x5A);
            std::copy(block.begin(), block.end(), memory.begin() + std::ptrdiff_t(margin));
            CCompress engine;
            engine.reporterrors = 0;
            ccm_setinputmemory(engine, memory.data() + margin, 0, std::int32_t(block.size()));
            ccm_setoutputmemory(engine, memory.data() + margin + shift, 0, std::uint32_t(original.size()));
            codes[d] = decoders[d](engine);
            results[d] = memory;
        }
        EXPECT_EQ(codes[0], codes[1]);
        EXPECT_TRUE(results[0] == results[1]);
    }
}

// The payload's running CRC covers its bytes as the reader took them in, also
// where the output then lands on them: the same as with an output elsewhere.
TEST(PayloadCrc, CoversThePayloadAsReadWhenTheOutputLandsOnIt) {
    Bytes original;
    const Bytes payload = mixed_stream(3000, 2, original);
    const Bytes block = frame_long(3, original, payload);
    auto incrc_of = [&](std::ptrdiff_t shift, bool overlapping) {
        const std::size_t margin = block.size() + original.size();
        Bytes memory(2 * margin + original.size(), 0x5A);
        std::copy(block.begin(), block.end(), memory.begin() + std::ptrdiff_t(margin));
        Bytes elsewhere(original.size());
        CCompress engine;
        engine.reporterrors = 0;
        ccm_setinputmemory(engine, memory.data() + margin, 0, std::int32_t(block.size()));
        ccm_setoutputmemory(engine, overlapping ? memory.data() + margin + shift : elsewhere.data(), 0,
                            std::uint32_t(original.size()));
        EXPECT_EQ(ccm_decompress1(engine), ccm_ok);
        return engine.incrc;
    };
    // The output's last chunk lands on the header and the first 50 payload
    // bytes, all read by then.
    const std::ptrdiff_t shift = -std::ptrdiff_t(original.size()) + std::ptrdiff_t(block_format::long_header_size) + 50;
    EXPECT_EQ(incrc_of(shift, true), incrc_of(0, false));
}

// A match before the first output byte reads the window as the run left it:
// from a file input, the end of the payload read for its CRC check.
TEST(AgainstReference, MatchBeforeTheFirstByteFromAFile) {
    std::vector<int> literal(510, 9);
    literal[508] = literal[509] = 8;
    std::vector<int> distance(14, 4);
    distance[0] = distance[1] = 3;
    Lh5Writer w;
    w.block(3, Lh5Writer::full_code_length_code(), Lh5Code::of(literal), Lh5Code::of(distance));
    w.literal('q');
    w.match(200, 300);
    w.literal('!');
    Bytes payload = w.bits.bytes();
    payload.resize(9000, 0x77);  // trailing bytes the decoder does not use
    const Bytes block = frame_long_raw(3, 0, 202, payload);
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        const Outcome engine = run(ccm_decompress1, block, kind & 1, kind & 2, 202);
        EXPECT_EQ(engine.result, ccm_failedcrc);
        EXPECT_TRUE(engine == run(ccm_referencedecompress1, block, kind & 1, kind & 2, 202));
    }
}

}  // namespace
