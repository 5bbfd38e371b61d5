// The error reporter: a dated entry in the error log next to the executable
// and a modal box asking the user to write the details down.
#pragma once

#include <cstdint>
#include <string>

#include "platform.h"

// Reports one failure. Never fails itself: an unwritable log is skipped, the
// box is always shown. Always true.
bool err_report(const char* module, std::int32_t line, const char* message);

// Reports a result's text and, when cause is not null, its cause after it in
// parentheses: "Failed CRC (the block header is cut short)". Always true.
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
