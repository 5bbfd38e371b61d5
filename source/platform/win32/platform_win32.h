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

namespace platform {

// A function of a system library, looked up at run time: nullptr where this
// Windows lacks it (or its library), so that the caller takes its fallback.
// Every function newer than Windows 98 SE that the program calls goes
// through here (tests/wine/permitted_imports.tsv lists them).
FARPROC system_function(const char* module, const char* name);

template <typename Function>
Function system_function_as(const char* module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(system_function(module, name)));
}

// Tests: a filter that says which functions system_function may find (false:
// treated as missing, as on an older Windows); nullptr finds all again.
using SystemFunctionFilter = bool (*)(const char* module, const char* name);
void set_system_function_filter(SystemFunctionFilter filter);

// Connects the standard streams that are not redirected to the console of
// the process that started this one. False where there is no such console,
// or the system cannot attach one (Windows 95/98/Me): output then goes
// nowhere, as it always did for a windowed program there.
bool attach_parent_console();

// Lets the set-bar-colour message of a progress bar take effect by switching
// its visual style off. False where the system has no visual styles (before
// Windows XP), where the message works anyway.
bool switch_off_visual_style(HWND control);

}  // namespace platform

#include <string>

namespace platform {

// The text in the ANSI code page, without best-fit characters. False when
// the code page cannot hold it exactly.
bool exact_ansi_text(const wchar_t* wide, std::string& ansi);

// A path in the ANSI code page that names the same file: the path itself,
// else its short (8.3) form, either at most `longest` bytes. False when
// neither fits.
bool ansi_path_of(const wchar_t* wide, std::size_t longest, std::string& ansi);

// The longest program path the archive and the path records hold.
constexpr std::size_t longest_program_path = 255;

// The running program's path, at most `longest` bytes: on the NT family from
// its wide-character name through ansi_path_of. False when there is none
// that short, or none the code page holds.
bool own_module_path(std::size_t longest, std::string& path);

// Why ansi_path_of finds no path for `wide` ("is longer than 255
// characters", "has characters that the system's code page cannot hold");
// empty when it finds one.
std::string ansi_path_problem(const wchar_t* wide, std::size_t longest);

// Why own_module_path finds no path for the running program; empty when it
// finds one.
std::string own_module_path_problem(std::size_t longest);

// True when every argument the C runtime handed to main is the one typed (on
// the NT family: the code page holds it exactly); else lossy is the first
// argument that is not, as the runtime has it.
bool exact_arguments(int argc, char** argv, std::string& lossy);

// Makes "TEMP" of the C runtime name the folder the system's own does: its
// short form, or no "TEMP" at all, when the code page cannot hold it.
void exact_temp_variable();

}  // namespace platform
