#include "cwin32floppycalls.h"
#include "floppy_drives.h"

std::vector<FloppyDrive> win32_find_drives(CWin32FloppyCalls& calls, bool direct_access) {
    std::vector<FloppyDrive> drives;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (!win32_diskette_letter(calls, letter)) {
            continue;
        }
        FloppyDrive drive;
        drive.device = std::string(1, letter) + ":";
        drive.letter = letter;
        drive.label = (letter <= 'B' ? "Diskette drive " : "Removable drive ") + drive.device +
                      (direct_access ? " (volume device \\\\.\\" + drive.device + ")" : " (VWIN32)");
        drives.push_back(drive);
    }
    return drives;
}

bool win32_diskette_letter(CWin32FloppyCalls& calls, char letter) {
    if (letter < 'A' || letter > 'Z') {
        return false;
    }
    const bool present = (calls.logical_drives() & (DWORD{1} << (letter - 'A'))) != 0;
    const char root[] = {letter, ':', '\\', '\0'};
    const UINT type = calls.drive_type(root);
    // A: and B: are the diskette drives' letters whatever type the system
    // gives them; a drive defined after the system started (Wine) may be
    // missing from the logical drives, but it has a root.
    if (letter <= 'B') {
        return present || (type != DRIVE_NO_ROOT_DIR && type != DRIVE_UNKNOWN);
    }
    return present && type == DRIVE_REMOVABLE;
}
