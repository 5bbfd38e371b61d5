#include "ccr.h"
#include "platform.h"

#include <cstdio>
#include <memory>
#include <new>

namespace {
constexpr std::size_t block_size = 0x4000;  // 16 KiB per read, one message pump each
}

bool ccr_filerange(const char* path, std::int32_t offset, std::uint32_t length,
                   std::uint32_t& accumulator) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[block_size]);
    // A negative offset cannot be reached; checksumming from elsewhere would be wrong.
    if (!block || offset < 0 || std::fseek(file, offset, SEEK_SET) != 0) {
        std::fclose(file);
        return false;
    }
    std::uint32_t crc = 0;
    ccr_init(crc);
    std::uint32_t owed = length;
    // Blocks past the owed length would add nothing, so reading stops there.
    while (owed > 0) {
        const std::size_t got = std::fread(block.get(), 1, block_size, file);
        if (got == 0) {
            break;
        }
        platform::dispatch_pending_messages();
        const std::uint32_t take = got < owed ? static_cast<std::uint32_t>(got) : owed;
        ccr_update(block.get(), take, crc);
        owed -= take;
    }
    ccr_final(crc);
    std::fclose(file);
    accumulator = crc;
    return true;
}
