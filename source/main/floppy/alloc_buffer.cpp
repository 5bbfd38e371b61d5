/*
 * Allocates a transfer buffer. On a boundary-checked heap it retries until a block leaves room for
 * size bytes before the boundary.
 */
#include "alloc_buffer.h"

#include <array>

void* alloc_buffer(std::uint16_t size) {
    const BufferHeap& heap = buffer_heap();
    if (!heap.boundary_checked) {
        // An unchecked heap's block, nullptr included, is returned directly.
        return heap.allocate(size);
    }
    std::array<void*, 16> refused{};
    std::size_t refused_count = 0;
    void* result = nullptr;

    // After 16 refused blocks the result stays null.
    for (std::size_t attempt = 0; attempt < refused.size(); ++attempt) {
        void* block = heap.allocate(size);
        if (block == nullptr) {
            break;
        }
        if (size <= buffer_room(reinterpret_cast<std::uintptr_t>(block))) {
            result = block;
            break;
        }
        // Kept until the end, so that the next allocation is a different block.
        refused[refused_count++] = block;
    }

    // Only the refused blocks are released here; the accepted one stays with the caller.
    for (std::size_t i = 0; i < refused_count; ++i) {
        heap.release(refused[i]);
    }
    return result;
}
