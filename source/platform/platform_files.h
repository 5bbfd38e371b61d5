// File operations of the platform layer beyond platform.h.
#pragma once

#include <cstdio>

namespace platform {

// Flushes the stream's buffer and commits the file's data to the disk, so
// that a following rename cannot expose a file that a crash would truncate.
// False when either step fails.
bool flush_and_sync(std::FILE* file);

}  // namespace platform

#include <string>

namespace platform {

// Gives the file named from the name to, replacing whatever stands at to in
// one step (a link there is replaced, never followed). False with error set.
bool replace_name(const std::string& from, const std::string& to, int& error);

// The system's words for an error code.
std::string error_text(int error);

// A directory of the user's own for temporary files, ending in a separator:
// made when missing with access for its owner only, and refused when it is a
// link, belongs to someone else or is open to others (then a fresh one of a
// random name is made). False where the system has no such place, or none
// could be made.
bool private_temp_directory(std::string& directory);

// True when standard error is a terminal that a progress line can redraw.
bool standard_error_is_terminal();

}  // namespace platform

namespace platform {

// From now on an interrupt (Ctrl+C) is recorded instead of ending the process.
void catch_interrupt();
// True once an interrupt was recorded.
bool interrupt_requested();

}  // namespace platform
