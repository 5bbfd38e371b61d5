// Renames, the temporary directory and the console on Windows.
#include "platform_errors.h"
#include "platform_files.h"
#include "platform_names.h"
#include "platform_process.h"
#include "platform_win32.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// Windows 95/98/Me have no replacing rename: what stands at to steps aside to
// a fresh backup name beside it, from takes the name, and the backup goes;
// when from cannot take the name the backup returns.
bool replace_name_in_two_steps(const std::string& from, const std::string& to, DWORD& failure) {
    const DWORD attributes = ::GetFileAttributesA(to.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (::MoveFileA(from.c_str(), to.c_str())) {
            return true;
        }
        failure = ::GetLastError();
        return false;
    }
    std::string backup;
    std::FILE* reserved = create_file_beside(to.c_str(), ".bak", backup);
    if (reserved == nullptr) {
        failure = ERROR_CANNOT_MAKE;
        return false;
    }
    std::fclose(reserved);
    if (!::DeleteFileA(backup.c_str()) || !::MoveFileA(to.c_str(), backup.c_str())) {
        failure = ::GetLastError();
        ::DeleteFileA(backup.c_str());
        return false;
    }
    if (!::MoveFileA(from.c_str(), to.c_str())) {
        failure = ::GetLastError();
        ::MoveFileA(backup.c_str(), to.c_str());
        return false;
    }
    ::SetFileAttributesA(backup.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileA(backup.c_str());
    return true;
}

}  // namespace

bool replace_name(const std::string& from, const std::string& to) {
    constexpr DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    DWORD failure = ERROR_SUCCESS;
    // The high bit of the version marks Windows 95/98/Me.
    const bool replacing_rename = (::GetVersion() & 0x80000000u) == 0;
    if (replacing_rename) {
        if (::MoveFileExA(from.c_str(), to.c_str(), flags)) {
            return true;
        }
        failure = ::GetLastError();
    }
    if (!replacing_rename || failure == ERROR_CALL_NOT_IMPLEMENTED) {
        if (replace_name_in_two_steps(from, to, failure)) {
            return true;
        }
        errno = errno_from_system_error(failure);
        return false;
    }
    // A read-only file at the name is replaced too, as it would be on POSIX.
    const DWORD attributes = ::GetFileAttributesA(to.c_str());
    if (failure == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY) != 0 && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        ::SetFileAttributesA(to.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY})) {
        if (::MoveFileExA(from.c_str(), to.c_str(), flags)) {
            return true;
        }
        failure = ::GetLastError();
        ::SetFileAttributesA(to.c_str(), attributes);
    }
    if (failure == ERROR_ACCESS_DENIED) {
        // The system says "access denied" also for a file another program
        // holds open (a viewer showing it); opening it for deletion tells which.
        const HANDLE probe = ::CreateFileA(to.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (probe != INVALID_HANDLE_VALUE) {
            ::CloseHandle(probe);
        } else if (::GetLastError() == ERROR_SHARING_VIOLATION) {
            failure = ERROR_SHARING_VIOLATION;
        }
    }
    errno = errno_from_system_error(failure);
    return false;
}

std::string error_text(int error) {
    switch (error) {
    case error_device_name:
        return "a name that Windows keeps for a device in every folder, not a file";
    case error_drive_name:
        return "a drive's name, not a file's (a diskette goes to a removable drive, such as A:)";
    case error_read_only_file:
        return "a read-only file; clear its read-only attribute to replace it";
    case error_own_program:
        return "this setup program's own file";
    default:
        return std::strerror(error);
    }
}

std::string error_text(const SystemError& error) {
    if (error.domain == ErrorDomain::windows) {
        return error_text(errno_from_system_error(static_cast<DWORD>(error.value))) + " (Windows error " +
               std::to_string(error.value) + ")";
    }
    return error_text(error.value);
}

bool private_temp_directory(std::string&) {
    // Windows gives every user a temporary directory of their own in "TEMP".
    return false;
}

bool standard_error_is_terminal() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

namespace {

volatile LONG interrupted = 0;

BOOL WINAPI record_interrupt(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        ::InterlockedExchange(&interrupted, 1);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

void catch_interrupt() {
    ::SetConsoleCtrlHandler(record_interrupt, TRUE);
}

bool interrupt_requested() {
    return interrupted != 0;
}

}  // namespace platform
