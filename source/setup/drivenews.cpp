#include "tfmainform.h"

void TFMainform::DriveNews() {
    // Every piece of news is taken, so the descriptor is quiet until the next.
    if (drive_watch_ && drive_watch_->changed()) {
        DrivesChanged();
    }
}
