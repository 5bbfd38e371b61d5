/*
 * Checks buffer_room and alloc_buffer against a scripted heap whose addresses are only compared,
 * never touched. The AllocBuffer fixture points scripted at its own ScriptedHeap and installs
 * scripted_heap through set_buffer_heap. TearDown installs nullptr, which the standard-heap tests
 * show brings back malloc and free, and clears scripted. Every request and release alloc_buffer
 * makes arrives in scripted_allocate and scripted_release, which log sizes and released blocks, so
 * each test reads back how many blocks were asked for and which went back.
 */
#include "alloc_buffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A heap that hands out the addresses a test lists, never to be touched, and
// records what comes back.
struct ScriptedHeap {
    // scripted_allocate hands these out in order, one per request, and returns null once next
    // reaches the end.
    std::vector<std::uintptr_t> addresses;  // 0: the heap refuses
    std::size_t next = 0;
    std::vector<std::size_t> sizes;
    std::vector<std::uintptr_t> released;
    bool reuse_released = false;  // like a real heap: a released block comes back first
};

// Plain function pointers carry no context, so the allocate and release functions find the current
// script through this pointer; it must be set before either is called.
ScriptedHeap* scripted = nullptr;

void* scripted_allocate(std::size_t size) {
    scripted->sizes.push_back(size);
    // The most recently released block comes back before any listed address, so a search that
    // released each refused block at once would meet it again.
    if (scripted->reuse_released && !scripted->released.empty()) {
        const std::uintptr_t again = scripted->released.back();
        scripted->released.pop_back();
        return reinterpret_cast<void*>(again);
    }
    if (scripted->next >= scripted->addresses.size()) {
        return nullptr;
    }
    return reinterpret_cast<void*>(scripted->addresses[scripted->next++]);
}

void scripted_release(void* block) {
    scripted->released.push_back(reinterpret_cast<std::uintptr_t>(block));
}

// The third field marks the heap as boundary checked, so alloc_buffer tests each block it gets;
// AnUncheckedHeapIsAskedOnce passes false instead.
const BufferHeap scripted_heap{&scripted_allocate, &scripted_release, true};

class AllocBuffer : public ::testing::Test {
protected:
    void SetUp() override {
        scripted = &heap;
        set_buffer_heap(&scripted_heap);
    }
    void TearDown() override {
        set_buffer_heap(nullptr);
        scripted = nullptr;
    }
    ScriptedHeap heap;
};

// The expected room is 0x10000 minus the low 16 bits of the upper half times 16, kept to 16 bits:
// for 0x5555ABCD, 0x5555 × 16 = 0x55550, low bits 0x5550, room 0xAAB0; a multiple of 0x1000 gives
// 0x10000, cut to 0.
TEST(BufferRoom, FollowsTheParagraphOfTheUpperHalf) {
    struct Case {
        std::uintptr_t address;
        std::uint16_t room;
    };
    const Case cases[] = {
        {0x00000000, 0},       // paragraph 0: a multiple of 0x1000
        {0x0000FFFF, 0},       // still paragraph 0
        {0x10000000, 0},       // paragraph 0x1000
        {0xF0001234, 0},       // paragraph 0xF000
        {0x00010000, 0xFFF0},  // paragraph 1
        {0x10010000, 0xFFF0},  // paragraph 0x1001
        {0x0FFF0000, 0x0010},  // paragraph 0x0FFF
        {0x08000000, 0x8000},  // paragraph 0x0800
        {0x5555ABCD, 0xAAB0},  // paragraph 0x5555: 0x555 into its 0x1000 block
    };
    for (const Case& c : cases) {
        EXPECT_EQ(buffer_room(c.address), c.room) << std::hex << c.address;
    }
}

TEST(BufferRoom, UsesTheLowThirtyTwoBitsOfWideAddresses) {
    if (sizeof(std::uintptr_t) < 8) {
        GTEST_SKIP() << "addresses are 32 bits wide here";
    }
    // Only bits 16..31 decide the room, so anything above bit 31 leaves it as for the 32-bit
    // address.
    const std::uint64_t high = 0x00007F1200000000ULL;
    EXPECT_EQ(buffer_room(static_cast<std::uintptr_t>(high | 0x10000000U)), 0);
    EXPECT_EQ(buffer_room(static_cast<std::uintptr_t>(high | 0x0FFF0000U)), 0x10);
    EXPECT_EQ(buffer_room(static_cast<std::uintptr_t>(0xFFFF000000000000ULL | 0x00010000U)), 0xFFF0);
}

TEST_F(AllocBuffer, FirstFittingBlockIsTheResultAndTheRefusedAreReleased) {
    // 0x10000000 and 0x20008000 leave no room and 0x0FFF0000 leaves 16 bytes, too few for 512;
    // 0x00010000 leaves 0xFFF0, so four requests are made and the fifth address is never asked
    // for.
    heap.addresses = {0x10000000, 0x20008000, 0x0FFF0000, 0x00010000, 0x00020000};
    void* block = alloc_buffer(512);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block), 0x00010000U);
    EXPECT_EQ(heap.sizes, (std::vector<std::size_t>{512, 512, 512, 512}));
    EXPECT_EQ(heap.released, (std::vector<std::uintptr_t>{0x10000000, 0x20008000, 0x0FFF0000}));
}

TEST_F(AllocBuffer, RefusedBlocksAreHeldSoTheHeapHandsOutOthers) {
    // With reuse on, a refused block released at once would come straight back; three requests
    // that reach three distinct addresses show the refused ones are held until a fitting block is
    // found.
    heap.reuse_released = true;
    heap.addresses = {0x10000000, 0x20000000, 0x00050000};
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(alloc_buffer(4096)), 0x00050000U);
    EXPECT_EQ(heap.sizes.size(), 3U);
    // Both refused blocks went back, after the search.
    EXPECT_EQ(heap.released.size(), 2U);
}

TEST_F(AllocBuffer, SizeIsComparedWithTheRoomInclusively) {
    // Paragraph 0x0FFF leaves 16 bytes.
    heap.addresses = {0x0FFF0000};
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(alloc_buffer(16)), 0x0FFF0000U);
    EXPECT_TRUE(heap.released.empty());

    ScriptedHeap second;
    second.addresses = {0x0FFF0000, 0x0FFE0000};
    scripted = &second;
    // scripted now points at a fresh script while scripted_heap stays installed: 0x0FFF0000's 16
    // bytes are one short of 17, and 0x0FFE0000 leaves 32, so it is taken.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(alloc_buffer(17)), 0x0FFE0000U);
    EXPECT_EQ(second.released, (std::vector<std::uintptr_t>{0x0FFF0000}));
}

TEST_F(AllocBuffer, GivesUpAfterSixteenRefusedBlocksAndReleasesThemAll) {
    std::vector<std::uintptr_t> refused;
    for (std::uintptr_t i = 0; i < 17; ++i) {
        // Each upper half is a multiple of 0x1000, whose room is 0, so even one byte is refused.
        refused.push_back(((i % 16) << 28) | 0x0100);  // upper halves 0x0000, 0x1000, ..., 0xF000
    }
    refused[16] = 0x00010000;  // would fit, but comes after the 16th attempt
    heap.addresses = refused;
    // The seventeenth address is never requested, and the sixteen held blocks go back in the order
    // they were received.
    EXPECT_EQ(alloc_buffer(1), nullptr);
    EXPECT_EQ(heap.sizes.size(), 16U);
    EXPECT_EQ(heap.released, std::vector<std::uintptr_t>(refused.begin(), refused.begin() + 16));
}

TEST_F(AllocBuffer, StopsWhenTheHeapRefusesAndReleasesWhatItHeld) {
    heap.addresses = {0x30000000, 0x40000000};  // then the heap is out
    // The third request gets null from the exhausted script; that ends the search and both held
    // blocks are released.
    EXPECT_EQ(alloc_buffer(18432), nullptr);
    EXPECT_EQ(heap.sizes.size(), 3U);
    EXPECT_EQ(heap.released, (std::vector<std::uintptr_t>{0x30000000, 0x40000000}));
}

TEST_F(AllocBuffer, SizeZeroFitsEvenOnABoundary) {
    heap.addresses = {0x10000000};
    // Size 0 is not more than room 0, so the block on the boundary is kept.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(alloc_buffer(0)), 0x10000000U);
    EXPECT_TRUE(heap.released.empty());
}

TEST_F(AllocBuffer, LargestSizeNeedsTheFullRoom) {
    // 0xFFFF is more than any room (at most 0xFFF0).
    heap.addresses = {0x00010000, 0x10010000};
    // Both blocks have room 0xFFF0, the most any paragraph leaves, so both are released; exactly
    // 0xFFF0 fits below.
    EXPECT_EQ(alloc_buffer(0xFFFF), nullptr);
    EXPECT_EQ(heap.released.size(), 2U);

    ScriptedHeap second;
    second.addresses = {0x10010000};
    scripted = &second;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(alloc_buffer(0xFFF0)), 0x10010000U);
}

TEST(AllocBufferStandardHeap, IsMallocAndFreeUntilAnotherIsSet) {
    EXPECT_EQ(buffer_heap().allocate, &std::malloc);
    EXPECT_EQ(buffer_heap().release, &std::free);
    // Only function pointers are compared here; outside the fixture scripted is null, and nothing
    // calls through other before nullptr is installed again.
    const BufferHeap other{&scripted_allocate, &scripted_release, true};
    set_buffer_heap(&other);
    EXPECT_EQ(buffer_heap().allocate, &scripted_allocate);
    set_buffer_heap(nullptr);
    EXPECT_EQ(buffer_heap().allocate, &std::malloc);
}

TEST(AllocBufferStandardHeap, IsCheckedOnlyWhereAddressesAre32BitsWide) {
    // The standard heap is boundary checked only where pointers are at most 4 bytes wide.
    EXPECT_EQ(buffer_heap().boundary_checked, sizeof(void*) <= 4);
}

TEST(AllocBufferStandardHeap, TrackBuffersComeAtTheFirstAskOnWideAddresses) {
    if (sizeof(void*) <= 4) {
        GTEST_SKIP() << "addresses are 32 bits wide here: the boundary test applies";
    }
    // Checked against bits 16..27 of a 64-bit heap, about three requests in
    // ten would fail; every one must succeed.
    std::vector<void*> blocks;
    for (int i = 0; i < 64; ++i) {
        void* block = alloc_buffer(18432);
        ASSERT_NE(block, nullptr) << i;
        // Filling each block shows it holds all 18432 bytes; the blocks are freed through
        // buffer_heap().release, the heap that gave them.
        std::memset(block, 0xA5, 18432);
        blocks.push_back(block);
    }
    for (void* block : blocks) {
        buffer_heap().release(block);
    }
}

TEST_F(AllocBuffer, AnUncheckedHeapIsAskedOnce) {
    const BufferHeap unchecked{&scripted_allocate, &scripted_release, false};
    set_buffer_heap(&unchecked);
    // With boundary_checked false, alloc_buffer returns the first block without testing its room:
    // one request and no releases.
    heap.addresses = {0x10000000, 0x00010000};  // the first would fail the test
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(alloc_buffer(512)), 0x10000000U);
    EXPECT_EQ(heap.sizes.size(), 1U);
    EXPECT_TRUE(heap.released.empty());
}

}  // namespace
