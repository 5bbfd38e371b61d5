/*
 * Opens the drive watch on first call, then returns its descriptor, else -1.
 */
#include "tfmainform.h"

std::intptr_t TFMainform::WatchDrives() {
    if (!drive_watch_) {
        drive_watch_ = floppy_watch_drives();
    }
    return drive_watch_ ? drive_watch_->descriptor() : -1;
}
