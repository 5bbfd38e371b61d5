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

// From now on an interrupt (Ctrl+C), and every other signal that would end
// the process and can be caught (hang-up, termination, a broken pipe, ...),
// is recorded instead of ending it. A signal the process ignores stays ignored.
void catch_interrupt();
// True once an interrupt was recorded.
bool interrupt_requested();

// Names a half-written file that a terminating signal must not leave behind:
// such a signal, unless catch_interrupt records it, removes every named file
// and then ends the process as it would have. name is relative to the folder
// of the descriptor directory (-1: the current folder; a copy of it is kept).
// The slot to forget, or -1 when it cannot be kept (then nothing removes it).
// Where the system ends a process without a signal it can catch, a no-op.
int remove_on_signal(const std::string& name, int directory = -1);
// The file is complete or gone: a signal leaves it alone.
void forget_on_signal(int slot);

}  // namespace platform
