/*
 * Opens a drive by letter, upper-casing it so 'a' and 'A' name one drive.
 */
#include "cfd_opentarget.h"

namespace {

char upper_case(char letter) {
    return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
}

}  // namespace

bool cfd_open(CFloppyDisk& disk, char letter) {
    return cfd_opentarget(disk, upper_case(letter), nullptr);
}
