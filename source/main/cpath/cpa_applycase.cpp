/*
 * Maps every character of dir, file and path to lower or upper case by case_mode; any other mode
 * leaves them unchanged and still succeeds.
 */
#include "cpath.h"

#include <cctype>

namespace {
void map_case(char* text, int (*mapping)(int)) {
    for (; *text != '\0'; ++text) {
        *text = static_cast<char>(mapping(static_cast<unsigned char>(*text)));
    }
}
}  // namespace

bool cpa_applycase(CPath& p) {
    if (p.case_mode == 0 || p.case_mode == 1) {
        int (*mapping)(int) = p.case_mode == 0 ? ::tolower : ::toupper;
        map_case(p.file, mapping);
        map_case(p.dir, mapping);
        map_case(p.path, mapping);
    }
    return true;
}
