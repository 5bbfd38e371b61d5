/*
 * Picks the backend on each call: a set one, otherwise the platform's own.
 */
#include "cfloppybackend.h"

namespace {

CFloppyBackend* chosen_backend = nullptr;

}  // namespace

CFloppyBackend& floppy_backend() {
    return chosen_backend != nullptr ? *chosen_backend : floppy_platform_backend();
}

void set_floppy_backend(CFloppyBackend* backend) {
    chosen_backend = backend;
}
