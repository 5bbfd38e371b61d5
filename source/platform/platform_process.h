// The process's signals and its terminal.
#pragma once

#include <string>

namespace platform {

// True when standard error is a terminal that a progress line can redraw.
bool standard_error_is_terminal();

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
