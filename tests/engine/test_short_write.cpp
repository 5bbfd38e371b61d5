// A file output that takes part of a chunk and then reports a full disk: the
// run must fail, never count the chunk as written.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "engine_test_support.h"

namespace {

// A stream that accepts `room` bytes and then fails every write with ENOSPC.
struct FullDisk {
    std::size_t room = 4096;
    Bytes accepted;
};

ssize_t full_disk_write(void* cookie, const char* buffer, std::size_t size) {
    auto& disk = *static_cast<FullDisk*>(cookie);
    const std::size_t n = std::min(size, disk.room - disk.accepted.size());
    if (n == 0) {
        errno = ENOSPC;
        return -1;
    }
    disk.accepted.insert(disk.accepted.end(), buffer, buffer + n);
    return static_cast<ssize_t>(n);
}

TEST(EngineShortWrite, AChunkWrittenInPartIsErrorWriting) {
    // 10,000 bytes: a first chunk of 8,192 that the stream takes only half of,
    // then a last one of 1,808 that its 4,096-byte buffer holds, so that
    // writing it seems to succeed.
    const Bytes original = make_text(10000, 34);
    Lh5Writer literals;
    literals.block(std::uint16_t(original.size()), Lh5Writer::full_code_length_code(),
                   Lh5Code::of(std::vector<int>(256, 8)), Lh5Code::only(0));
    for (auto byte : original) literals.literal(byte);
    struct Case {
        const char* what;
        Bytes block;
    };
    for (const Case& c : {Case{"stored", frame_long(2, original, original)},
                          Case{"lh5", frame_long(3, original, literals.bits.bytes())}}) {
        SCOPED_TRACE(c.what);
        FullDisk disk;
        std::FILE* out = fopencookie(&disk, "wb", cookie_io_functions_t{nullptr, full_disk_write, nullptr, nullptr});
        ASSERT_NE(out, nullptr);
        char buffer[4096];
        std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
        CCompress engine;
        engine.reporterrors = 0;
        ccm_setinputmemory(engine, c.block.data(), 0, std::int32_t(c.block.size()));
        ccm_setoutputfile(engine, out, -1, ccm_unlimitedcapacity);
        EXPECT_EQ(ccm_decompress1(engine), ccm_writeerror);
        EXPECT_EQ(disk.accepted, Bytes(original.begin(), original.begin() + 4096));
        std::fclose(out);
    }
}

}  // namespace
