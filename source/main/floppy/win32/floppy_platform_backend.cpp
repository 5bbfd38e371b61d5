/*
 * Returns the NT backend on the NT family and the VWIN32 backend otherwise; both are built once,
 * over the same system calls.
 */
#include "cntfloppybackend.h"
#include "cvwin32floppybackend.h"

CFloppyBackend& floppy_platform_backend() {
    CWin32FloppyCalls& calls = win32_floppy_system_calls();
    static CNtFloppyBackend nt(calls);
    static CVwin32FloppyBackend vwin32(calls);
    if (win32_nt_family(calls.get_version())) {
        return nt;
    }
    return vwin32;
}
