// Names on disk and fresh files on Windows.
#include "platform_errors.h"
#include "platform_file_times.h"
#include "platform_names.h"
#include "platform_win32.h"

#include <fcntl.h>
#include <io.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

namespace platform {
namespace {

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices in every directory,
// also with an extension.
bool is_reserved_device_name(const char* path) {
    const char* base = path;
    for (const char* c = path; *c != '\0'; ++c) {
        if (*c == '\\' || *c == '/' || *c == ':') {
            base = c + 1;
        }
    }
    std::string stem;
    for (const char* c = base; *c != '\0' && *c != '.'; ++c) {
        stem += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    }
    while (!stem.empty() && stem.back() == ' ') {
        stem.pop_back();
    }
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" || stem == "CONOUT$") {
        return true;
    }
    return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
           stem[3] >= '1' && stem[3] <= '9';
}

// Attribute bits a file may be given; others (directory, device, ...) are the system's.
constexpr DWORD settable_attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE;

HANDLE handle_of(std::FILE* file) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
}

// The names create_new_file gave its latest files, for the systems that set a
// file's attributes only by name (before Windows Vista). A few suffice: a
// file's attributes are set soon after it is made.
struct MadeFile {
    std::FILE* file;
    std::string path;
};
constexpr std::size_t remembered_files = 8;
MadeFile made_files[remembered_files];
std::size_t next_made_file = 0;

void remember_made_file(std::FILE* file, const char* path) {
    for (MadeFile& made : made_files) {
        if (made.file == file) {
            made.path = path;
            return;
        }
    }
    made_files[next_made_file] = {file, path};
    next_made_file = (next_made_file + 1) % remembered_files;
}

bool same_identity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

// The name the open file was made under, when that name still leads to it (a
// stream of the same address may since stand for another file).
const std::string* made_file_name(std::FILE* file, HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION open{};
    if (!::GetFileInformationByHandle(handle, &open)) {
        return nullptr;
    }
    for (const MadeFile& made : made_files) {
        if (made.file != file || made.path.empty()) {
            continue;
        }
        // Windows 95/98/Me know no sharing of deletion: read and write only.
        const HANDLE named = ::CreateFileA(made.path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, 0, nullptr);
        if (named == INVALID_HANDLE_VALUE) {
            return nullptr;
        }
        BY_HANDLE_FILE_INFORMATION there{};
        const bool same = ::GetFileInformationByHandle(named, &there) && same_identity(open, there);
        ::CloseHandle(named);
        return same ? &made.path : nullptr;
    }
    return nullptr;
}

bool file_identity(const char* path, DWORD flags, BY_HANDLE_FILE_INFORMATION& info) {
    const HANDLE h = ::CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool known = ::GetFileInformationByHandle(h, &info) != 0;
    ::CloseHandle(h);
    return known;
}

}  // namespace

int errno_from_system_error(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_SHARING_VIOLATION:  // another program holds the file open, a viewer say
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    default:
        return EIO;
    }
}

NameKind name_kind(const char* path) {
    if (is_reserved_device_name(path)) {
        return NameKind::special;
    }
    const DWORD attributes = ::GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return NameKind::missing;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return NameKind::link;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return NameKind::directory;
    }
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
        return NameKind::special;
    }
    return NameKind::file;
}

std::FILE* create_new_file(const char* path) {
    if (is_reserved_device_name(path)) {
        errno = EEXIST;
        return nullptr;
    }
    // CREATE_NEW never opens an existing name, a link there included.
    const HANDLE h = ::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = errno_from_system_error(::GetLastError());
        return nullptr;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
    std::FILE* file = fd < 0 ? nullptr : ::_fdopen(fd, "w+b");
    if (file == nullptr) {
        const int error = errno != 0 ? errno : EMFILE;
        if (fd >= 0) {
            ::_close(fd);
        } else {
            ::CloseHandle(h);
        }
        ::DeleteFileA(path);
        errno = error;
        return nullptr;
    }
    remember_made_file(file, path);
    return file;
}

bool same_file(const char* path, const char* other) {
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    return file_identity(path, 0, a) && file_identity(other, FILE_FLAG_OPEN_REPARSE_POINT, b) &&
           same_identity(a, b);
}

bool set_file_time(std::FILE* file, const LocalTime& local) {
    FILETIME utc{};
    if (std::fflush(file) != 0 || !system_time_of(local, utc)) {
        return false;
    }
    const HANDLE h = handle_of(file);
    return h != INVALID_HANDLE_VALUE && ::SetFileTime(h, &utc, &utc, &utc) != 0;
}

bool set_file_attributes(std::FILE* file, std::uint32_t attributes) {
    const HANDLE h = handle_of(file);
    if (h == INVALID_HANDLE_VALUE || std::fflush(file) != 0) {
        return false;
    }
    FILE_BASIC_INFO info{};  // zero times: left as they are
    info.FileAttributes = attributes & settable_attributes;
    if (info.FileAttributes == 0) {
        info.FileAttributes = FILE_ATTRIBUTE_NORMAL;  // zero would mean "unchanged"
    }
    // Windows Vista and later set them through the open file; before, only a
    // name can take them: the one the file was made under.
    using SetFileInformationFunction = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);
    const auto set_information =
        system_function_as<SetFileInformationFunction>("kernel32.dll", "SetFileInformationByHandle");
    if (set_information != nullptr) {
        return set_information(h, FileBasicInfo, &info, sizeof info) != 0;
    }
    const std::string* name = made_file_name(file, h);
    if (name == nullptr) {
        ::SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    return ::SetFileAttributesA(name->c_str(), info.FileAttributes) != 0;
}

bool copy_mode_and_owner(std::FILE* file, const char* from) {
    // Windows files take their access rules from their directory; what a
    // file carries of its own are its attribute bits.
    const DWORD attributes = ::GetFileAttributesA(from);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        errno = errno_from_system_error(::GetLastError());
        return false;
    }
    if (!set_file_attributes(file, attributes)) {
        errno = errno_from_system_error(::GetLastError());
        return false;
    }
    return true;
}

std::FILE* open_null_sink() { return std::fopen("NUL", "wb"); }

int system_refuses_image_target(const char* path) {
    // NUL, CON, COM1, nul.img, CON.txt: the device, in any folder; "\\\\.\\"
    // and "\\\\?\\" name the system's devices themselves.
    if (is_reserved_device_name(path) || std::strncmp(path, "\\\\.\\", 4) == 0 ||
        std::strncmp(path, "\\\\?\\", 4) == 0) {
        return error_device_name;
    }
    // "C:" is the current folder of drive C:, "C:\" its root: no file name.
    const std::size_t length = std::strlen(path);
    const bool letter = length >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
    if (letter && (length == 2 || (length == 3 && (path[2] == '\\' || path[2] == '/')))) {
        return error_drive_name;
    }
    const DWORD attributes = ::GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return EISDIR;
        }
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            return error_read_only_file;  // the user's "do not touch"
        }
        if (!executable_path().empty() && same_file(executable_path().c_str(), path)) {
            return error_own_program;
        }
    }
    return 0;
}

std::FILE* open_for_append(const char* path) {
    // Only an ordinary file (or a new one) takes the lines; a link is not followed.
    const NameKind kind = name_kind(path);
    if (kind != NameKind::file && kind != NameKind::missing) {
        errno = EINVAL;
        return nullptr;
    }
    return std::fopen(path, "at");
}

}  // namespace platform
