/*
 * Resets on construction and closes an open drive on destruction, releasing its handle.
 */
#include "cfloppydisk.h"

CFloppyDisk::CFloppyDisk() {
    cfd_reset(*this);
}

CFloppyDisk::~CFloppyDisk() {
    if (is_open) {
        cfd_close(*this);
    }
}
