#include "floppy_boundary_heap.h"

#include <cstdint>
#include <cstring>
#include <sys/mman.h>

namespace {

constexpr std::uintptr_t slot_size = 0x10000000;  // bits 16..27 start again at each slot
constexpr std::uintptr_t place_step = 0x20000;     // places in a slot: bits 16..27 = 1, 3, 5, ...
constexpr std::uintptr_t places_per_slot = 64;
// Slots below the top of a 47-bit user address space, or of 4 GB.
constexpr std::uintptr_t slot_count = sizeof(void*) > 4 ? (std::uintptr_t{1} << 47) / slot_size : 16;
// Enough to step over what others mapped; a failed look costs one system call.
constexpr std::uintptr_t most_looks = 8192;
// The mapping's length sits in front of the block; 16 keeps the block aligned.
constexpr std::size_t header_size = 16;

#ifdef MAP_FIXED_NOREPLACE
constexpr int placement = MAP_FIXED_NOREPLACE;
#else
constexpr int placement = 0;  // a hint only: the address is checked below
#endif

// Room the boundary test leaves at place n of a slot: its paragraph is 1 + 2n.
std::size_t room_at(std::uintptr_t place) {
    return (0x1000 - (1 + 2 * place)) * 16;
}

void* allocate(std::size_t size) {
    if (size > SIZE_MAX - header_size) {
        return nullptr;
    }
    const std::size_t length = size + header_size;
    std::uintptr_t looks = 0;
    for (std::uintptr_t slot = 1; slot < slot_count && looks < most_looks; ++slot) {
        for (std::uintptr_t place = 0; place < places_per_slot && (place == 0 || room_at(place) >= size) &&
                                        looks < most_looks;
             ++place, ++looks) {
            void* wanted = reinterpret_cast<void*>(slot * slot_size + 0x10000 + place * place_step);
            void* got =
                ::mmap(wanted, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | placement, -1, 0);
            if (got == MAP_FAILED) {
                continue;  // taken
            }
            if (got != wanted) {
                ::munmap(got, length);
                continue;
            }
            std::memcpy(got, &length, sizeof length);
            return static_cast<unsigned char*>(got) + header_size;
        }
    }
    return nullptr;
}

void release(void* block) {
    if (block == nullptr) {
        return;
    }
    void* mapping = static_cast<unsigned char*>(block) - header_size;
    std::size_t length = 0;
    std::memcpy(&length, mapping, sizeof length);
    ::munmap(mapping, length);
}

const BufferHeap boundary_heap{&allocate, &release};

}  // namespace

const BufferHeap& floppy_boundary_heap() {
    return boundary_heap;
}
