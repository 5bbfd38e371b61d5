// Compresses arbitrary bytes into one long-form block and decodes it with the
// setup program's engine: the output must be the input, and the block must
// stay within what the reading side accepts.
#include "ccompress.h"
#include "packer.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1U << 20)) {
        return 0;
    }
    const std::vector<std::uint8_t> block = pck_makeblock(data, size);
    if (block.size() < 17 || block.size() > size + 17) {
        std::abort();  // a stored block is the most a member may cost
    }
    std::vector<std::uint8_t> out(size + 1);
    CCompress engine;
    engine.reporterrors = 0;
    const std::int16_t result =
        ccm_decompressmemory(engine, block.data(), out.data(), 0, static_cast<std::int32_t>(block.size()), 0,
                             static_cast<std::uint32_t>(size));
    if (result != ccm_ok || engine.outlength != size || (size > 0 && std::memcmp(out.data(), data, size) != 0)) {
        std::abort();
    }
    return 0;
}
