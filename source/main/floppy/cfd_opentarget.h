// The one opening routine behind cfd_open and cfd_opendevice.
#pragma once

#include <string>

#include "cfloppydisk.h"

// Opens drive (an upper-case letter) or, when device is given, the drive of
// that device (drive is then 0); reads and classifies the boot sector.
bool cfd_opentarget(CFloppyDisk& disk, char drive, const std::string* device);
