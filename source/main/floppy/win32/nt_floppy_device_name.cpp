/*
 * Formats a drive's volume device name, so 'A' gives \\.\A: in six characters plus the terminator.
 */
#include "cntfloppybackend.h"

#include <cstdio>

void nt_floppy_device_name(char drive, char (&name)[7]) {
    std::snprintf(name, sizeof name, "\\\\.\\%c:", drive);
}
