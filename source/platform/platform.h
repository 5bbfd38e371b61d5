// The platform layer: everything the core needs from the operating system or
// the window system goes through these functions. One implementation per OS
// (posix/, win32/); the core never includes an OS or toolkit header itself.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// ---- The program's own file -------------------------------------------------

// Full path of the running executable, recorded once before anything else
// needs it (at most 255 characters, as the archive and the path records hold
// it). Empty when the system does not tell.
const std::string& executable_path();

// Replaces what executable_path() returns (tests, and hosts that know better).
void set_executable_path(const std::string& path);

// ---- Names on disk ----------------------------------------------------------

// True when something of that name exists: a file or a directory alike.
bool name_exists(const char* path);

// True only for an ordinary file: not a directory, device or hidden file
// (a name starting with '.' on POSIX counts as hidden).
bool ordinary_file_exists(const char* path);

// True when the file can be opened for reading (an access test).
bool is_readable(const char* path);

// Creates one directory level. True when it exists afterwards.
bool make_directory(const char* path);

// Releases a one-byte region lock at the start of an open stream's file.
bool unlock_first_byte(std::FILE* file);

// Path separator rules of the running system.
enum class PathStyle : std::uint8_t {
    windows,  // backslash and colon end a directory part
    posix,    // only '/' does
};
PathStyle native_path_style();

// ---- Time -------------------------------------------------------------------

// Seconds to add to local time to obtain UTC, read once at start-up.
std::int32_t timezone_bias();

// Pins the bias (tests).
void set_timezone_bias(std::int32_t seconds);

// A local wall-clock date and time, as the archive stores it.
struct LocalTime {
    int year;
    int month;   // 1..12
    int day;     // 1..31
    int hour;
    int minute;
    int second;
};

// The current local time (the error log's clock).
LocalTime local_now();

// ---- File times and attributes ---------------------------------------------

// Sets creation (where the system keeps one), access and modification time of
// an existing file to one local wall-clock time. False when any step fails.
bool set_file_time(const char* path, const LocalTime& local);

// Windows file attribute bits the archive stores.
constexpr std::uint32_t attribute_readonly = 0x01;
constexpr std::uint32_t attribute_hidden = 0x02;
constexpr std::uint32_t attribute_system = 0x04;
constexpr std::uint32_t attribute_directory = 0x10;
constexpr std::uint32_t attribute_archive = 0x20;
constexpr std::uint32_t attribute_normal = 0x80;

// Gives the file these attribute bits. On POSIX only the read-only bit has a
// meaning: set, it clears the write permission bits; clear, it restores the
// owner's write bit (and group/other as the umask allows).
bool set_file_attributes(const char* path, std::uint32_t attributes);

// ---- Desktop ----------------------------------------------------------------

// Opens the file in the viewer the desktop associates with its type. The path
// is handed over as one argument, never through a shell. Waits for the viewer
// no longer than a moment (two seconds at most): false when it cannot be
// started or reports a failure within that time.
bool shell_open(const char* path);

// ---- Window system hooks ----------------------------------------------------

// Modal message box flags and answers, with the values the wizard uses.
constexpr unsigned mb_ok = 0;
constexpr unsigned mb_yesno = 4;
constexpr int id_ok = 1;
constexpr int id_yes = 6;
constexpr int id_no = 7;

// Shows a modal message box and returns the button pressed. Until a window
// system installs a sink, the text goes to standard error and the answer is
// id_ok (or id_no for a question).
using MessageBoxSink = int (*)(const char* text, const char* caption, unsigned flags);
void set_message_box_sink(MessageBoxSink sink);
int message_box(const char* text, const char* caption, unsigned flags);

// Lets the window system handle the messages waiting for it, so that a window
// stays responsive during long work. A no-op until a window system installs one.
using MessagePump = void (*)();
void set_message_pump(MessagePump pump);
void dispatch_pending_messages();

}  // namespace platform
