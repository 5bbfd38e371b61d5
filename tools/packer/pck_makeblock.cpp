#include "pck_internal.h"

std::vector<std::uint8_t> pck_makeblock(const std::uint8_t* data, std::size_t size, const PckProgress& progress,
                                        PckLevel level) {
    std::vector<std::uint8_t> payload = pck_compresslh5(data, size, progress, level);
    std::uint8_t method = 3;
    if (payload.size() >= size) {
        method = 2;
        payload.assign(data, data + size);
    }
    std::vector<std::uint8_t> block(17);
    block[0] = method;
    pck::put32(block, 1, pck::crc32(data, size));
    pck::put32(block, 5, static_cast<std::uint32_t>(size));
    pck::put32(block, 9, pck::crc32(payload.data(), payload.size()));
    pck::put32(block, 13, static_cast<std::uint32_t>(payload.size()));
    block.insert(block.end(), payload.begin(), payload.end());
    return block;
}
