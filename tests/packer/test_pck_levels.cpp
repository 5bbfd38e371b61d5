// The packer's two levels, its stretches encoded on several cores, and the
// parallel work they share with the setup image's tracks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "packer.h"
#include "packer_test_support.h"
#include "pck_internal.h"

namespace {

// The test program's own executable, cut to at most size bytes, serves as real machine code; a
// smaller file gives fewer bytes.
Bytes program_bytes(std::size_t size) {
    Bytes program = read_file("/proc/self/exe");
    program.resize(std::min(program.size(), size));
    return program;
}

TEST(PackerLevels, BothRoundTripAndBestIsNoLarger) {
    const struct {
        const char* name;
        Bytes data;
    } cases[] = {{"text", text_bytes(400000, 7)},
                 {"program", code_bytes(600000, 11)},
                 // Here the long chains' parse alone comes out 19 bytes larger.
                 {"program where the long chains parse worse", code_bytes(50000, 4)},
                 {"skewed", skewed_bytes(200000, 8)},
                 {"noise", random_bytes(30000, 9)}};
    // For each sample, both levels' streams must decode back to the input and best must be no
    // larger than normal. Passing PckLevel::normal must also give the very bytes of the call
    // without a level.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes normal = pck_compresslh5(c.data.data(), c.data.size());
        const Bytes best = pck_compresslh5(c.data.data(), c.data.size(), {}, PckLevel::best);
        for (const Bytes* stream : {&normal, &best}) {
            Bytes out;
            int result = -1;
            ASSERT_TRUE(engine_decode(frame_lh5(c.data, *stream), c.data.size(), out, result)) << result;
            EXPECT_TRUE(out == c.data);
        }
        EXPECT_LE(best.size(), normal.size());
        // The default level is the one every writer takes without a level.
        EXPECT_TRUE(pck_compresslh5(c.data.data(), c.data.size(), {}, PckLevel::normal) == normal);
    }
}

// Stretches are encoded apart, each after its matcher has seen the window
// before it: a repeat just across a stretch's start costs a few bytes, and
// the stream is the same on every run.
TEST(PackerStretches, EachSeesTheWindowBeforeIt) {
    // 1 MiB, the stretch size this test assumes, so the copied 6,000 bytes begin exactly where the
    // second stretch starts.
    const std::size_t stretch = 1u << 20;
    const Bytes first = random_bytes(stretch, 10);
    const Bytes more = random_bytes(stretch / 2, 11);
    // The second stretch opens with the first one's last 6,000 bytes, or
    // with as many fresh ones.
    Bytes data = first;
    // data repeats the last 6,000 bytes of first right after it, a distance of 6,000 within the
    // lh5 window; fresh puts 6,000 new random bytes there instead. Random data hardly compresses,
    // so finding the repeat should save nearly all 6,000 bytes.
    data.insert(data.end(), first.end() - 6000, first.end());
    data.insert(data.end(), more.begin(), more.end());
    Bytes fresh = first;
    const Bytes other = random_bytes(6000, 14);
    fresh.insert(fresh.end(), other.begin(), other.end());
    fresh.insert(fresh.end(), more.begin(), more.end());
    for (const PckLevel level : {PckLevel::normal, PckLevel::best}) {
        const Bytes stream = pck_compresslh5(data.data(), data.size(), {}, level);
        const std::size_t without = pck_compresslh5(fresh.data(), fresh.size(), {}, level).size();
        // The 5,900 margin leaves 100 bytes for the match itself and for chance differences
        // between the two streams.
        EXPECT_LT(stream.size() + 5900, without) << "the repeat was not found across the stretches";
        Bytes out;
        int result = -1;
        ASSERT_TRUE(engine_decode(frame_lh5(data, stream), data.size(), out, result)) << result;
        EXPECT_TRUE(out == data);
        // Compressing again must give identical bytes, so stretches encoded on several cores must
        // not depend on timing.
        EXPECT_TRUE(pck_compresslh5(data.data(), data.size(), {}, level) == stream);
    }
}

TEST(PackerStretches, ProgressRisesToTheWholeInput) {
    // 2.5 MiB of text, more than two 1 MiB stretches. Every report must carry the full size as
    // total, reports must never fall, and the last must equal the size.
    const Bytes data = text_bytes((5u << 20) / 2, 12);
    std::vector<std::size_t> seen;
    (void)pck_compresslh5(data.data(), data.size(), [&](std::size_t done, std::size_t total) {
        EXPECT_EQ(total, data.size());
        seen.push_back(done);
    });
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), data.size());
}

TEST(ParallelFor, EveryItemOnceAndReportsRiseToTheCount) {
    // Counts 0, 1, 2 and 80 cover no items, one, two and many. Even count 0 must report at least
    // once, ending at 0.
    for (const std::size_t count : {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(80)}) {
        SCOPED_TRACE(count);
        // Atomic counters, since items may run on other threads; each must end at exactly 1.
        std::vector<std::atomic<int>> runs(count);
        std::vector<std::size_t> reports;
        pck::parallel_for(
            count, [&](std::size_t i) { ++runs[i]; }, [&](std::size_t done) { reports.push_back(done); });
        for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
        ASSERT_FALSE(reports.empty());
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
        EXPECT_EQ(reports.back(), count);
    }
}

TEST(ParallelFor, AFailureReachesTheCaller) {
    std::atomic<int> ran{0};
    // Item 7 throws, and parallel_for must pass the exception on to its caller.
    EXPECT_THROW(pck::parallel_for(50,
                                   [&](std::size_t i) {
                                       ++ran;
                                       if (i == 7) throw std::runtime_error("item 7");
                                   }),
                 std::runtime_error);
    // At least eight items ran, item 7 among them, before the exception reached the caller.
    EXPECT_GE(ran.load(), 8);
}

TEST(SetupImagesInParallel, SameImageAtEachLevelOrderAndProgress) {
    const std::string dir = temp_dir();
    write_file(dir + "/README.TXT", text_bytes(200000, 13));
    write_file(dir + "/PROG.BIN", program_bytes(300000));
    const Bytes disk = fat_diskette(dir, {dir + "/README.TXT", dir + "/PROG.BIN"});
    // The image made by mkfs.fat must have exactly the size the packer takes.
    ASSERT_EQ(disk.size(), pck_disksize);
    for (const PckLevel level : {PckLevel::normal, PckLevel::best}) {
        std::vector<std::size_t> seen;
        Bytes image;
        std::string error;
        ASSERT_TRUE(pck_makeimage(disk.data(), disk.size(), image, error,
                                  [&](std::size_t done, std::size_t total) {
                                      EXPECT_EQ(total, pck_disksize);
                                      seen.push_back(done);
                                  },
                                  level))
            << error;
        ASSERT_FALSE(seen.empty());
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_EQ(seen.back(), pck_disksize);
        // Track records in cylinder order, each the block of its own track.
        std::size_t at = 10;
        for (std::size_t c = 0; c < pck_trackcount; ++c) {
            const std::uint32_t length = le32(image, at);
            const Bytes block(image.begin() + at + 4, image.begin() + at + 4 + length);
            EXPECT_TRUE(block == pck_makeblock(disk.data() + c * pck_tracksize, pck_tracksize, {}, level)) << c;
            at += 4 + length;
        }
        // After the last track record exactly 4 bytes remain.
        EXPECT_EQ(at + 4, image.size());
        Bytes back;
        // Reading the image back must give the diskette byte for byte.
        ASSERT_TRUE(pck_readimage(image.data(), image.size(), back, error)) << error;
        EXPECT_TRUE(back == disk);
    }
    // Removes the directory and its files; the exit status is not checked.
    run("rm -rf '" + dir + "'");
}

}  // namespace
