/*
 * Reads through the shared transfer routine, which does not check is_open.
 */
#include "cfloppydisk.h"

bool cfd_readsectors(CFloppyDisk& disk, std::uint16_t start, std::uint16_t count, void* buffer) {
    return cfd_transfer(disk, start, count, buffer, FloppyDirection::read);
}
