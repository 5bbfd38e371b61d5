/*
 * Holds the process-wide buffer heap: the standard one until set_buffer_heap installs another;
 * nullptr restores it.
 */
#include "alloc_buffer.h"

namespace {

const BufferHeap standard_heap{&std::malloc, &std::free, sizeof(void*) <= 4};
const BufferHeap* current_heap = &standard_heap;

}  // namespace

const BufferHeap& buffer_heap() {
    return *current_heap;
}

void set_buffer_heap(const BufferHeap* heap) {
    current_heap = heap != nullptr ? heap : &standard_heap;
}
