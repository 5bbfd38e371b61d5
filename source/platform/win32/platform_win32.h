// Windows-only parts of the platform layer, for the Windows window code and
// the tests of this layer. The core sees none of it.
#pragma once

#include <windows.h>

#include <cstdint>

namespace platform {

// Seconds to add to local time to obtain UTC, from what GetTimeZoneInformation
// returned: the zone's bias plus the standard or daylight bias that is in
// effect (both in minutes). A zone without daylight time reports neither
// period and keeps its standard bias; a failed call gives 0.
std::int32_t timezone_bias_of(DWORD zone_id, const TIME_ZONE_INFORMATION& zone);

// MessageBoxA owned by `owner` (nullptr: no owner). The flags are passed on
// unchanged; the answer is the button pressed.
int message_box_owned_by(HWND owner, const char* text, const char* caption, unsigned flags);

// Makes every platform::message_box a MessageBoxA owned by `owner`, which
// disables the owner while the box is up (nullptr: boxes without an owner).
void use_system_message_box(HWND owner);

}  // namespace platform

namespace platform {

// The errno value closest to a Windows error code, for callers that word
// failures with error_text.
int errno_from_system_error(DWORD error);

struct LocalTime;

// The system's time (UTC) of a local time, as file times are set. False when
// the local time has no such time.
bool system_time_of(const LocalTime& local, FILETIME& utc);

}  // namespace platform
