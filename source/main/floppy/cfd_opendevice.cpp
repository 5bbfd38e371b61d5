/*
 * Opens a drive by device path; the drive letter stays 0.
 */
#include "cfd_opentarget.h"

bool cfd_opendevice(CFloppyDisk& disk, const std::string& device) {
    return cfd_opentarget(disk, 0, &device);
}
