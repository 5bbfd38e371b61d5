// The unattended mode, for scripted installs: the same disk build without a
// window, and the carried members' list.
#pragma once

// Runs the command line's request and returns the exit status: 0 when done
// (a diskette written and verified), 1 when it failed, 2 for bad arguments.
// -1 when the command line asks for the window (no arguments).
int quillon_unattended(int argc, const char* const* argv);
