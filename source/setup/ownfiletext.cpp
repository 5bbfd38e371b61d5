/*
 * Chooses the message for an own file that cannot be opened: an unknown path, a path that is too
 * long (ENAMETOOLONG, with its byte count), or else the plain corrupted text.
 */
#include "ownfiletext.h"

#include <cerrno>

#include "tfmainform.h"

std::string text_own_file_unusable(const std::string& path, std::int32_t oserror) {
    if (path.empty()) {
        return "This program cannot find its own file: the system did not tell its path, which may be too "
               "long. Move the program to a folder with a shorter path.";
    }
    if (oserror == ENAMETOOLONG) {
        return path + ": the path of this program is too long (" + std::to_string(path.size()) +
               " bytes). Move the program to a folder with a shorter path.";
    }
    return text_corrupted;
}
