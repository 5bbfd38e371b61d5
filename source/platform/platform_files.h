// Renames, syncs and the temporary folder.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

// Flushes the stream's buffer and commits the file's data to the disk, so
// that a following rename cannot expose a file that a crash would truncate.
// False when either step fails.
bool flush_and_sync(std::FILE* file);

// Gives the file named from the name to, replacing whatever stands at to in
// one step (a link there is replaced, never followed). False with the reason
// in errno.
bool replace_name(const std::string& from, const std::string& to);

// A directory of the user's own for temporary files, ending in a separator:
// made when missing with access for its owner only, and refused when it is a
// link, belongs to someone else or is open to others (then a fresh one of a
// random name is made). False where the system has no such place, or none
// could be made.
bool private_temp_directory(std::string& directory);

}  // namespace platform
