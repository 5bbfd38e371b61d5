/*
 * Checks the CRC accumulator functions against known values and a bit-at-a-time reference: init,
 * any number of updates and final must give the same result however the input is split or aligned.
 * The file checks hash a temporary file written from a fixed pseudo-random pattern, either whole
 * or by offset and length. They also confirm that a refused range or a missing file leaves the
 * caller's accumulator as it was.
 */
#include "ccr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// One-shot helper: init, a single update over the string's bytes, then final.
std::uint32_t crc_of(const std::string& text) {
    std::uint32_t acc = 0;
    ccr_init(acc);
    ccr_update(text.data(), static_cast<std::uint32_t>(text.size()), acc);
    ccr_final(acc);
    return acc;
}

// Bit-at-a-time reference, independent of the tables.
std::uint32_t reference_crc(const std::vector<unsigned char>& data) {
    // Starts at all ones and shifts out one bit at a time, folding in the constant whenever the
    // low bit is set. It inverts at the end, so empty input gives 0.
    std::uint32_t crc = 0xFFFFFFFFU;
    for (unsigned char b : data) {
        crc ^= b;
        for (int i = 0; i < 8; ++i) {
            crc = (crc & 1U) != 0 ? (crc >> 1) ^ 0xEDB88320U : crc >> 1;
        }
    }
    return ~crc;
}

class TempFile {
public:
    // The name joins the run's random seed and the test name. An empty vector still yields an
    // empty file, because fopen runs and only fwrite is skipped.
    explicit TempFile(const std::vector<unsigned char>& bytes) {
        path_ = (std::filesystem::temp_directory_path() /
                 ("qcrc-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                    .string();
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        if (!bytes.empty()) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
        }
        std::fclose(f);
    }
    ~TempFile() { std::remove(path_.c_str()); }
    const char* path() const { return path_.c_str(); }

private:
    std::string path_;
};

// Gives the same bytes on every run: a fixed-seed linear congruential step, keeping bits 16 to 23
// of each state.
std::vector<unsigned char> pattern(std::size_t n) {
    std::vector<unsigned char> v(n);
    std::uint32_t x = 12345;
    for (auto& b : v) {
        x = x * 1103515245U + 12345U;
        b = static_cast<unsigned char>(x >> 16);
    }
    return v;
}

}  // namespace

TEST(Crc32, CheckValues) {
    EXPECT_EQ(crc_of("abc"), 0x352441C2U);
    EXPECT_EQ(crc_of("123456789"), 0xCBF43926U);
    std::uint32_t acc = 0;
    ccr_init(acc);
    // Init followed straight by final, with no data, gives 0, the same value the empty file gives
    // below.
    ccr_final(acc);
    EXPECT_EQ(acc, 0x00000000U);
}

TEST(Crc32, CountZeroReturnsFalseAndKeepsAccumulator) {
    std::uint32_t acc = 0x12345678U;
    EXPECT_FALSE(ccr_update("x", 0, acc));
    EXPECT_EQ(acc, 0x12345678U);
}

TEST(Crc32, AnySplitGivesTheSameResultAsOneFeed) {
    // The data is 18,445 bytes long. The splits cover an empty first or last part, the cuts around
    // 8 bytes and the middle, and the guards skip zero-length feeds, which ccr_update refuses.
    const auto data = pattern(18432 + 13);
    const std::uint32_t expected = reference_crc(data);
    for (std::size_t split : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{8},
                              std::size_t{9}, std::size_t{9216}, data.size() - 1, data.size()}) {
        std::uint32_t acc = 0;
        ccr_init(acc);
        if (split > 0) ccr_update(data.data(), static_cast<std::uint32_t>(split), acc);
        if (split < data.size())
            ccr_update(data.data() + split, static_cast<std::uint32_t>(data.size() - split), acc);
        ccr_final(acc);
        EXPECT_EQ(acc, expected) << "split at " << split;
    }
    // Every length to 300 at every alignment (both the 16-byte table steps and
    // the 64-byte folding path with its tails) against the bit-at-a-time reference.
    for (std::size_t start = 0; start < 16; ++start) {
        for (std::size_t len = 1; len < 300; ++len) {
            std::vector<unsigned char> part(data.begin() + start, data.begin() + start + len);
            std::uint32_t acc = 0;
            ccr_init(acc);
            ccr_update(data.data() + start, static_cast<std::uint32_t>(len), acc);
            ccr_final(acc);
            ASSERT_EQ(acc, reference_crc(part)) << start << "+" << len;
        }
    }
}

TEST(Crc32, FileRange) {
    const auto data = pattern(40000);  // more than two 16 KiB blocks
    TempFile file(data);
    struct Case {
        std::int32_t offset;
        std::uint32_t length;
        std::size_t expect_from, expect_len;
    } cases[] = {
        {0, 40000, 0, 40000},          // whole file
        {100, 20000, 100, 20000},      // a stretch across a block boundary
        {39990, 1000, 39990, 10},      // past the end: only the bytes that exist
        {50000, 10, 0, 0},             // starts past the end: nothing
        {5, 0, 0, 0},                  // length 0: init then final
    };
    for (const auto& c : cases) {
        // Starting from 1 rather than 0 shows that ccr_filerange sets up its own accumulator
        // instead of continuing the caller's.
        std::uint32_t acc = 1;
        ASSERT_TRUE(ccr_filerange(file.path(), c.offset, c.length, acc));
        std::vector<unsigned char> part(data.begin() + static_cast<long>(c.expect_from),
                                        data.begin() + static_cast<long>(c.expect_from + c.expect_len));
        EXPECT_EQ(acc, reference_crc(part)) << c.offset << "/" << c.length;
    }
    std::uint32_t acc = 77;
    // A negative offset is refused and leaves the accumulator at 77.
    EXPECT_FALSE(ccr_filerange(file.path(), -1, 10, acc));
    EXPECT_EQ(acc, 77U);
}

TEST(Crc32, WholeFileAndMissingFile) {
    const auto data = pattern(70000);
    TempFile file(data);
    std::uint32_t acc = 0;
    ASSERT_TRUE(ccr_file(file.path(), acc));
    EXPECT_EQ(acc, reference_crc(data));

    TempFile empty({});
    // acc still holds the first file's CRC here, so getting 0 shows that ccr_file starts afresh.
    ASSERT_TRUE(ccr_file(empty.path(), acc));
    EXPECT_EQ(acc, 0U);

    acc = 0xABCDEF01U;
    // When the file cannot be opened, neither the whole-file call nor the range call touches the
    // accumulator.
    EXPECT_FALSE(ccr_file("/nonexistent/quillon/file", acc));
    EXPECT_FALSE(ccr_filerange("/nonexistent/quillon/file", 0, 1, acc));
    EXPECT_EQ(acc, 0xABCDEF01U);
}
