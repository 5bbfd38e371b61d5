// A buffer heap for tests: the standard heap with a count of what is taken
// and given back and a switch that makes it refuse.
#pragma once

#include "alloc_buffer.h"
#include <cstdlib>

namespace floppy_test {

class CountingHeap {
public:
    CountingHeap() {
        current_ = this;
        set_buffer_heap(&heap_);
    }
    ~CountingHeap() {
        set_buffer_heap(nullptr);
        current_ = nullptr;
    }
    CountingHeap(const CountingHeap&) = delete;
    CountingHeap& operator=(const CountingHeap&) = delete;

    int taken() const { return taken_; }
    int given_back() const { return given_back_; }
    void refuse(bool refusing) { refusing_ = refusing; }

private:
    static void* allocate(std::size_t size) {
        if (current_->refusing_) {
            return nullptr;
        }
        void* block = std::malloc(size);
        if (block != nullptr) {
            ++current_->taken_;
        }
        return block;
    }
    static void release(void* block) {
        if (block != nullptr) {
            ++current_->given_back_;
            std::free(block);
        }
    }

    static inline CountingHeap* current_ = nullptr;
    const BufferHeap heap_{&CountingHeap::allocate, &CountingHeap::release, false};
    int taken_ = 0;
    int given_back_ = 0;
    bool refusing_ = false;
};

}  // namespace floppy_test
