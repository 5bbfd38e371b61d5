/*
 * Wraps one buffer in a block: a long header carrying the method, the original size, the payload
 * length and CRC-32s of both the original data and the payload. The header is followed by the lh5
 * payload, or by the raw bytes when compressing does not make them smaller.
 */
#include "pck_internal.h"

#include <algorithm>

std::vector<std::uint8_t> pck_makeblock(const std::uint8_t* data, std::size_t size, const PckProgress& progress,
                                        PckLevel level) {
    std::vector<std::uint8_t> payload = pck_compresslh5(data, size, progress, level);
    namespace bf = block_format;
    std::uint8_t method = bf::method_lh5_long;
    // An equal size is stored too: e.g. 100 bytes that compress to 100 are kept raw.
    if (payload.size() >= size) {
        method = bf::method_stored_long;
        payload.assign(data, data + size);
    }
    bf::LongHeader header;
    header.method = method;
    header.outputcrc = pck::crc32(data, size);
    header.originalsize = static_cast<std::uint32_t>(size);
    header.payloadcrc = pck::crc32(payload.data(), payload.size());
    header.payloadlength = static_cast<std::uint32_t>(payload.size());
    std::vector<std::uint8_t> block(bf::long_header_size + payload.size());
    bf::write_long_header(block.data(), header);
    std::copy(payload.begin(), payload.end(), block.begin() + bf::long_header_size);
    return block;
}
