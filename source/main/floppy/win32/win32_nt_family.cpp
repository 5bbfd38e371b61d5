/*
 * Tells the NT family apart by GetVersion's top bit, which is clear on NT.
 */
#include "cwin32floppycalls.h"

bool win32_nt_family(DWORD version) {
    return version < 0x80000000U;
}
