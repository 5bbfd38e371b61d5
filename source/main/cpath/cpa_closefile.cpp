/*
 * Releases the held file: unlocks its first byte, closes it, then deletes the file at the record's
 * current path.
 */
#include "cpath.h"

bool cpa_closefile(CPath& p) {
    if (p.held_file == nullptr) {
        return false;
    }
    std::FILE* file = p.held_file;
    std::rewind(file);
    platform::unlock_first_byte(file);
    std::fclose(file);
    std::remove(p.path);
    p.held_file = nullptr;
    return true;
}
