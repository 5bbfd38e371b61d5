/*
 * Strips a volume-device prefix or a root's trailing backslash, then accepts only a letter and a
 * colon, folding lower case up: "\\.\b:" gives 'B', and "AB:" gives 0.
 */
#include "cwin32floppycalls.h"

char win32_drive_letter(const std::string& target) {
    std::string name = target;
    if (name.size() == 6 && name.compare(0, 4, "\\\\.\\") == 0) {
        name.erase(0, 4);  // the volume device's name
    } else if (name.size() == 3 && name[2] == '\\') {
        name.pop_back();  // the drive's root
    }
    if (name.size() != 2 || name[1] != ':') {
        return 0;
    }
    const char c = name[0];
    if (c >= 'a' && c <= 'z') {
        return static_cast<char>(c - 'a' + 'A');
    }
    return c >= 'A' && c <= 'Z' ? c : 0;
}
