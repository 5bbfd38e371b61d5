// The platform layer on 32-bit Windows.
#include "platform.h"
#include "platform_file_times.h"
#include "platform_startup_values.h"
#include "platform_win32.h"

#include <io.h>
#include <shellapi.h>

#include <cstdlib>

namespace platform {

namespace detail {

// Gives an empty string when own_module_path finds no path, because that call clears path before
// it tries.
std::string read_own_executable_path() {
    std::string path;
    // A longer name is taken in its short form, else it counts as unknown.
    own_module_path(longest_program_path, path);
    return path;
}

// The bias follows whichever period GetTimeZoneInformation reports as current now.
std::int32_t read_timezone_bias() {
    TIME_ZONE_INFORMATION zone{};
    const DWORD id = ::GetTimeZoneInformation(&zone);
    return timezone_bias_of(id, zone);
}

}  // namespace detail

namespace {

// Set by use_system_message_box and read by owned_box, which the message box sink calls later.
HWND box_owner = nullptr;

int owned_box(const char* text, const char* caption, unsigned flags) {
    return message_box_owned_by(box_owner, text, caption, flags);
}

}  // namespace

std::int32_t timezone_bias_of(DWORD zone_id, const TIME_ZONE_INFORMATION& zone) {
    switch (zone_id) {
    case TIME_ZONE_ID_DAYLIGHT:
        // Example: Bias 300 and DaylightBias -60 minutes give (300 - 60) * 60 = 14400 seconds.
        return (zone.Bias + zone.DaylightBias) * 60;
    case TIME_ZONE_ID_STANDARD:
    case TIME_ZONE_ID_UNKNOWN:  // no daylight time in this zone
        return (zone.Bias + zone.StandardBias) * 60;
    // TIME_ZONE_ID_INVALID, from a failed call, lands here.
    default:
        return 0;
    }
}

int message_box_owned_by(HWND owner, const char* text, const char* caption, unsigned flags) {
    return ::MessageBoxA(owner, text, caption, flags);
}

void use_system_message_box(HWND owner) {
    box_owner = owner;
    set_message_box_sink(owned_box);
}


bool name_exists(const char* path) { return ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

bool ordinary_file_exists(const char* path) {
    const DWORD attributes = ::GetFileAttributesA(path);
    // Hidden and system files, directories and devices all count as not ordinary, so only a plain
    // visible file passes.
    constexpr DWORD not_ordinary =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & not_ordinary) == 0;
}

bool is_readable(const char* path) {
    // The sharing flags let the probe succeed on a file that other programs have open for reading
    // or writing.
    const HANDLE file = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    // A device name (a serial port, the console) opens too, but is no file.
    const bool disk_file = ::GetFileType(file) == FILE_TYPE_DISK;
    ::CloseHandle(file);
    return disk_file;
}

bool make_directory(const char* path) {
    if (::CreateDirectoryA(path, nullptr)) {
        return true;
    }
    // CreateDirectoryA also fails when the name already exists; a directory standing there still
    // counts as made, while a file there does not.
    const DWORD attributes = ::GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool unlock_first_byte(std::FILE* file) {
    // _get_osfhandle gives INVALID_HANDLE_VALUE for a stream with no open descriptor.
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    // Releases a lock on the single byte at offset 0.
    if (::UnlockFile(handle, 0, 0, 1, 0)) {
        return true;
    }
    // A region nobody locked is as unlocked as it gets (Wine says so with a
    // lock violation where Windows says not locked).
    const DWORD error = ::GetLastError();
    return error == ERROR_NOT_LOCKED || error == ERROR_LOCK_VIOLATION;
}

PathStyle native_path_style() { return PathStyle::windows; }


LocalTime local_now() {
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    // Milliseconds are dropped; the time keeps whole seconds only.
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

bool system_time_of(const LocalTime& local, FILETIME& utc) {
    SYSTEMTIME wall{};
    wall.wYear = static_cast<WORD>(local.year);
    wall.wMonth = static_cast<WORD>(local.month);
    wall.wDay = static_cast<WORD>(local.day);
    wall.wHour = static_cast<WORD>(local.hour);
    wall.wMinute = static_cast<WORD>(local.minute);
    wall.wSecond = static_cast<WORD>(local.second);
    FILETIME local_time{};
    // SystemTimeToFileTime rejects impossible fields such as month 13; its result is read as a
    // local file time and turned into UTC by LocalFileTimeToFileTime.
    return ::SystemTimeToFileTime(&wall, &local_time) && ::LocalFileTimeToFileTime(&local_time, &utc);
}

bool set_file_time(const char* path, const LocalTime& local) {
    FILETIME utc{};
    if (!system_time_of(local, utc)) {
        return false;
    }
    // Opened by name with write access, which SetFileTime needs; the sharing flags allow this
    // while the file is open elsewhere.
    const HANDLE file = ::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    // Creation, last-access and last-write times all get the same moment.
    const bool set = ::SetFileTime(file, &utc, &utc, &utc) != 0;
    ::CloseHandle(file);
    return set;
}

bool set_file_attributes(const char* path, std::uint32_t attributes) {
    return ::SetFileAttributesA(path, attributes) != 0;
}

bool shell_open(const char* path) {
    // Runs the shell's default open action for the file, in a maximized window.
    const HINSTANCE started = ::ShellExecuteA(nullptr, "open", path, nullptr, nullptr, SW_SHOWMAXIMIZED);
    // Values above 32 mean success; smaller ones are error codes.
    return reinterpret_cast<INT_PTR>(started) > 32;
}

}  // namespace platform
