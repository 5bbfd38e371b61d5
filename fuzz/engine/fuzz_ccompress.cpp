// Arbitrary bytes through the engine. The first byte steers the run:
//   bit 0   file input (through a memory stream) instead of memory input
//   bit 1   external-header mode, method = bits 2..3, original size = the
//           next two bytes times 2; the expected CRC is 0
//   bit 4   a tight output capacity (the output buffer is its exact size)
// The rest is the block. The engine must never touch memory outside the
// input and the output, whatever the block holds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ccompress.h"
#include "fuzz_steering.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SteeredInput input;
    if (!read_steering(data, size, input)) {
        return 0;
    }
    const std::uint8_t control = input.control;
    CCompress engine;
    engine.reporterrors = 0;
    if (control & 2) {
        ccm_setexternalheader(engine, (control >> 2) & 3, input.extsize, 0);
    }
    // A copy of exactly the block's bytes, so any read past it is caught.
    std::vector<std::uint8_t> block(input.block, input.block + input.size);
    const std::uint32_t capacity = (control & 16) ? 4096 : 1u << 17;
    std::vector<std::uint8_t> output(capacity);

    if (control & 1) {
        std::FILE* in = fmemopen(block.empty() ? nullptr : block.data(), block.size(), "rb");
        if (in == nullptr) {
            return 0;
        }
        ccm_decompressfiletomemory(engine, in, output.data(), 0, -1, 0, capacity);
        std::fclose(in);
    } else {
        ccm_decompressmemory(engine, block.data(), output.data(), 0, std::int32_t(block.size()), 0, capacity);
    }
    if (engine.result == ccm_ok && engine.outlength > capacity) {
        __builtin_trap();  // success must mean the output fitted
    }
    return 0;
}
