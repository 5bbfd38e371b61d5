// A buffer heap for tests whose blocks always pass the transfer-buffer
// boundary test: a small arena mapped where bits 16..27 of every address are
// small. It counts what is taken and given back, and can be told to refuse.
#pragma once

#include "alloc_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sys/mman.h>

namespace floppy_test {

// Installing the heap is done by the constructor through set_buffer_heap, and the static callbacks
// reach the instance through current_, so only one ArenaHeap may live at a time.
class ArenaHeap {
public:
    // 4 MiB, reserved once and handed out front to back.
    static constexpr std::size_t arena_size = 4U << 20;

    ArenaHeap() {
        // Tries up to six bases, 0x20010000 through 0x70010000, one 0x10000000 apart, and stops at
        // the first one mapped exactly where asked.
        for (std::uintptr_t base = 0x20010000U; base <= 0x70010000U && arena_ == nullptr; base += 0x10000000U) {
            void* wanted = reinterpret_cast<void*>(base);
            void* got = ::mmap(wanted, arena_size, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
            // MAP_FIXED_NOREPLACE fails if the range is taken; a mapping that lands at any other
            // address is unusable and is unmapped.
            if (got == wanted) {
                arena_ = static_cast<std::uint8_t*>(got);
            } else if (got != MAP_FAILED) {
                ::munmap(got, arena_size);
            }
        }
        // EXPECT rather than ASSERT because this is a constructor; with no arena, allocate returns
        // null.
        EXPECT_NE(arena_, nullptr) << "no low address range free for the test arena";
        current_ = this;
        set_buffer_heap(&heap_);
    }
    ~ArenaHeap() {
        set_buffer_heap(nullptr);
        current_ = nullptr;
        if (arena_ != nullptr) {
            ::munmap(arena_, arena_size);
        }
    }
    ArenaHeap(const ArenaHeap&) = delete;
    ArenaHeap& operator=(const ArenaHeap&) = delete;

    int taken() const { return taken_; }
    int given_back() const { return given_back_; }
    void refuse(bool refusing) { refusing_ = refusing; }

private:
    static void* allocate(std::size_t size) {
        ArenaHeap& self = *current_;
        // Rounds up to 16 bytes, so a size of 20 takes 32.
        const std::size_t rounded = (size + 15U) & ~std::size_t{15};
        if (self.refusing_ || self.arena_ == nullptr || self.used_ + rounded > arena_size) {
            return nullptr;
        }
        void* block = self.arena_ + self.used_;
        // A size of 0 still moves on 16 bytes, so each block gets its own address.
        self.used_ += rounded == 0 ? 16 : rounded;
        ++self.taken_;
        return block;
    }
    // Only counts; space is never reused, and the whole arena goes back in the destructor.
    static void release(void* block) {
        if (block != nullptr) {
            ++current_->given_back_;
        }
    }

    static inline ArenaHeap* current_ = nullptr;
    const BufferHeap heap_{&ArenaHeap::allocate, &ArenaHeap::release};
    std::uint8_t* arena_ = nullptr;
    std::size_t used_ = 0;
    int taken_ = 0;
    int given_back_ = 0;
    bool refusing_ = false;
};

}  // namespace floppy_test
