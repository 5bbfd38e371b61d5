// The transfer-buffer allocator and the heap it draws from.
#pragma once

#include <cstdint>
#include <cstdlib>

// Where alloc_buffer takes and returns blocks; std::malloc and std::free by
// default. allocate gives nullptr when the heap refuses.
struct BufferHeap {
    void* (*allocate)(std::size_t size);
    void (*release)(void* block);
    // Whether blocks must pass the boundary test. The test belongs to 32-bit
    // address spaces; on a wider one it would read bits 16..27 of wherever the
    // heap happens to lie and refuse about three blocks in ten for no reason,
    // so the standard heap is checked only where addresses are 32 bits wide.
    bool boundary_checked;
};

// The heap in use.
const BufferHeap& buffer_heap();

// Makes heap the one in use (tests); nullptr returns to std::malloc/std::free.
// The caller keeps it alive while set.
void set_buffer_heap(const BufferHeap* heap);

// A block of size bytes. From a boundary-checked heap its address passes the
// boundary test: the upper 16 bits of the (low 32 bits of the) address, read
// as a paragraph number, must leave at least size bytes before the next
// multiple of 0x1000 paragraphs.
// Tries up to 16 blocks, keeping the refused ones until it is done so that the
// heap hands out different ones, then releases them all. nullptr when none
// passed or the heap ran out. Release the result with buffer_heap().release.
void* alloc_buffer(std::uint16_t size);

// Room the boundary test leaves after a block at this address (0..0xFFF0).
std::uint16_t buffer_room(std::uintptr_t address);
