#include "cwin32floppycalls.h"
#include "floppy_drives.h"

std::vector<FloppyDrive> win32_find_drives(CWin32FloppyCalls& calls, bool direct_access) {
    std::vector<FloppyDrive> drives;
    const DWORD present = calls.logical_drives();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if ((present & (DWORD{1} << (letter - 'A'))) == 0) {
            continue;
        }
        const char root[] = {letter, ':', '\\', '\0'};
        if (calls.drive_type(root) != DRIVE_REMOVABLE) {
            continue;
        }
        FloppyDrive drive;
        drive.device = std::string(1, letter) + ":";
        drive.letter = letter;
        drive.label = "Removable drive " + drive.device +
                      (direct_access ? " (volume device \\\\.\\" + drive.device + ")" : " (VWIN32)");
        drives.push_back(drive);
    }
    return drives;
}
