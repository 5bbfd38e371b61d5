// The error reporter: a dated entry in the error log next to the executable
// and a modal box asking the user to write the details down.
//
// Failures in the support library (this reporter, the CRC-32 of ccr.h, the
// escaped names) are answered with false and reported to nobody: these are
// the functions that others report through. A function that cannot fail says
// so where it is declared.
#pragma once

#include <cstdint>
#include <string>

#include "platform.h"

// Reports one failure: the box is always shown, and the two log lines go to
// the log beside the executable or, when that cannot take them, to the
// fallback log. True when one of the logs took them; false when neither did
// (or the executable's path is unknown), which callers may ignore: the user
// has seen the box.
bool err_report(const char* module, std::int32_t line, const char* message);

// Reports a result's text and, when cause is not null, its cause after it in
// parentheses: "Failed CRC (the block header is cut short)". Returns as above.
bool err_report(const char* module, std::int32_t line, const char* message, const char* cause);

// Reports made in this run so far (the first report shows 1).
std::uint32_t err_report_count();

// Replaces the clock the log dates come from (tests); null restores the system clock.
using ErrClock = platform::LocalTime (*)();
void err_set_clock(ErrClock clock);

// Where the log goes for an executable path: on Windows the last four
// characters become ".err"; elsewhere a trailing ".exe" is replaced and any
// other name gets ".err" appended.
std::string err_log_name(const std::string& executable, platform::PathStyle style);

// The log in the user's state directory, used when the executable's own
// directory cannot take it ($XDG_STATE_HOME or ~/.local/state, folder "quillon").
// Empty on systems without one.
std::string err_fallback_log_name(const std::string& executable);
