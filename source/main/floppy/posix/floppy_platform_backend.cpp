/*
 * Hands out one process-wide POSIX backend, built on first use.
 */
#include "cposixfloppybackend.h"

CFloppyBackend& floppy_platform_backend() {
    static CPosixFloppyBackend backend;
    return backend;
}
