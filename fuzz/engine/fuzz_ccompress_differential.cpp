// The engine against the reference decoder (its decoding before the fast
// loop) on arbitrary blocks, steered as fuzz_ccompress is by the first byte:
//   bit 0   file input (through a memory stream) instead of memory input
//   bit 1   external-header mode, method = bits 2..3, original size = the
//           next two bytes times 2; the expected CRC is 0
//   bit 4   a tight output capacity (4096 bytes)
//   bit 5   file output (a growing memory stream) instead of memory output
// Both runs must agree on everything a caller can see: result, outlength,
// the events with their progress values, every byte of the output buffer or
// stream, and where the input stream stands afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ccm_referencedecompress1.h"
#include "ccompress.h"
#include "fuzz_steering.h"

namespace {

class Recorder : public CCompress {
public:
    std::vector<int> events;
    void ccm_onstart() override { note(1); }
    void ccm_onprogress() override { note(2); }
    void ccm_onend() override { note(3); }

private:
    void note(int kind) {
        events.push_back(kind);
        events.push_back(percent);
        events.push_back(lastpercent);
    }
};

struct Outcome {
    std::int16_t result = 0;
    std::uint32_t outlength = 0;
    std::vector<int> events;
    std::vector<std::uint8_t> output;
    long inposition = -1;
};

Outcome run(std::int16_t (*decompress)(CCompress&), std::uint8_t control, const std::vector<std::uint8_t>& block,
            std::uint32_t extsize) {
    Outcome o;
    Recorder engine;
    engine.reporterrors = 0;
    if (control & 2) {
        ccm_setexternalheader(engine, (control >> 2) & 3, extsize, 0);
    }
    const std::uint32_t capacity = (control & 16) ? 4096 : 1u << 17;
    std::vector<std::uint8_t> input(block);
    std::FILE* in = nullptr;
    if (control & 1) {
        in = fmemopen(input.empty() ? nullptr : input.data(), input.size(), "rb");
        if (in == nullptr) {
            std::abort();
        }
        ccm_setinputfile(engine, in, 0, -1);
    } else {
        ccm_setinputmemory(engine, input.data(), 0, std::int32_t(input.size()));
    }
    char* streamed = nullptr;
    std::size_t streamedsize = 0;
    std::FILE* out = nullptr;
    o.output.assign(capacity, 0xA5);
    if (control & 32) {
        out = open_memstream(&streamed, &streamedsize);
        if (out == nullptr) {
            std::abort();
        }
        ccm_setoutputfile(engine, out, -1, capacity);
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
        std::fclose(out);
        o.output.assign(streamed, streamed + streamedsize);
        std::free(streamed);
    }
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SteeredInput input;
    if (!read_steering(data, size, input)) {
        return 0;
    }
    const std::uint8_t control = input.control;
    const std::uint32_t extsize = input.extsize;
    const std::vector<std::uint8_t> block(input.block, input.block + input.size);
    const Outcome engine = run(ccm_decompress1, control, block, extsize);
    const Outcome reference = run(ccm_referencedecompress1, control, block, extsize);
    if (engine.result != reference.result || engine.outlength != reference.outlength ||
        engine.events != reference.events || engine.output != reference.output ||
        engine.inposition != reference.inposition) {
        __builtin_trap();
    }
    return 0;
}
