// Files made fresh beside their final name, and the console, on Windows.
#include "platform_files.h"
#include "platform_win32.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

std::FILE* create_file_beside(const std::string& target, std::string& temporary, int& error) {
    const std::size_t cut = target.find_last_of("\\/:");
    const std::string directory = cut == std::string::npos ? std::string() : target.substr(0, cut + 1);
    const std::string name = cut == std::string::npos ? target : target.substr(cut + 1);
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned counter = 0;
    unsigned seed = ::GetTickCount() ^ (::GetCurrentProcessId() << 16) ^ (++counter * 2654435761U);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string random;
        for (int i = 0; i < 6; ++i) {
            seed = seed * 1103515245U + 12345U;
            random += letters[(seed >> 16) % 36];
        }
        const std::string candidate = directory + "." + name + "." + random + ".tmp";
        // CREATE_NEW: never an existing name, never through a link.
        const HANDLE h = ::CreateFileA(candidate.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD failure = ::GetLastError();
            if (failure == ERROR_FILE_EXISTS || failure == ERROR_ALREADY_EXISTS) {
                continue;
            }
            error = errno_from_system_error(failure);
            return nullptr;
        }
        const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
        std::FILE* file = fd < 0 ? nullptr : ::_fdopen(fd, "w+b");
        if (file == nullptr) {
            error = errno != 0 ? errno : EMFILE;
            if (fd >= 0) {
                ::_close(fd);
            } else {
                ::CloseHandle(h);
            }
            ::DeleteFileA(candidate.c_str());
            return nullptr;
        }
        temporary = candidate;
        return file;
    }
    error = EEXIST;
    return nullptr;
}

bool replace_name(const std::string& from, const std::string& to, int& error) {
    constexpr DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    if (::MoveFileExA(from.c_str(), to.c_str(), flags)) {
        return true;
    }
    DWORD failure = ::GetLastError();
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
    error = errno_from_system_error(failure);
    return false;
}

std::string error_text(int error) {
    return std::strerror(error);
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
