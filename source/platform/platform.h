// The platform layer: everything the core needs from the operating system or
// the window system goes through these functions. One implementation per OS
// (posix/, win32/); the core never includes an OS or toolkit header itself.
//
// Headers by concern: this one (the program's own file, names on disk, time,
// the desktop, the window-system hooks), platform_errors.h (failure reasons
// and their words), platform_files.h (renames, syncs, the temporary folder),
// platform_file_times.h (file times and attributes), platform_names.h (what
// stands at a name, fresh files and output targets), platform_process.h
// (signals and the terminal).
//
// Failures: false or nullptr; where the layer gives a reason, it is an errno
// value on both systems (platform_errors.h says where it is found). Nothing
// throws.
//
// Seams: what the platform holds once per process (the executable's path, the
// time-zone bias, the window system's message box and message pump), like the
// floppy layer's drive backend and buffer heap and the reporter's clock, is
// replaced through a process-wide setter (set_*). They stand for facilities of
// which a process has exactly one, used deep below any code that could pass
// them in. A pointer-valued seam returns to the system's own when set to null;
// the two values (path, bias) are pinned and put back by value. A test sets
// one for its duration with ScopedSeam below, which restores it when the test
// ends, also when an assertion leaves early. A per-object seam is kept only
// where one process really holds two objects backed differently: an archive's
// file operations (CCompressFile::fileops), where a test fails one archive's
// calls while the tools' and the test's own files, the reporter's log among
// them, keep the real ones.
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
MessageBoxSink current_message_box_sink();  // null while none is installed
int message_box(const char* text, const char* caption, unsigned flags);

// Lets the window system handle the messages waiting for it, so that a window
// stays responsive during long work. A no-op until a window system installs one.
using MessagePump = void (*)();
void set_message_pump(MessagePump pump);
void dispatch_pending_messages();

// ---- Seams for tests ------------------------------------------------------

// Sets a process-wide seam for the life of this object, then puts reset back:
// ScopedSeam<const BufferHeap*> heap(set_buffer_heap, &counting_heap). reset
// is null (the system's own) for a pointer-valued seam, the value to restore
// for a pinned one.
template <typename Value>
class ScopedSeam {
public:
    ScopedSeam(void (*set)(Value), Value value, Value reset = Value{}) : set_(set), reset_(reset) { set_(value); }
    ~ScopedSeam() { set_(reset_); }
    ScopedSeam(const ScopedSeam&) = delete;
    ScopedSeam& operator=(const ScopedSeam&) = delete;

private:
    void (*set_)(Value);
    Value reset_;
};

}  // namespace platform
