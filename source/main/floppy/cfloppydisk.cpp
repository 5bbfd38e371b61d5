#include "cfloppydisk.h"

CFloppyDisk::CFloppyDisk() : last_error(0) {
    cfd_reset(*this);
}

CFloppyDisk::~CFloppyDisk() {
    if (is_open) {
        cfd_close(*this);
    }
}
