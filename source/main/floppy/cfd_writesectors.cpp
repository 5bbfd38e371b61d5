#include "cfloppydisk.h"

bool cfd_writesectors(CFloppyDisk& disk, std::uint16_t start, std::uint16_t count, const void* buffer) {
    // The transfer routine only reads the buffer in this direction.
    return cfd_transfer(disk, start, count, const_cast<void*>(buffer), FloppyDirection::write);
}
