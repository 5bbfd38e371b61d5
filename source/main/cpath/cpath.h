// CPath: a directory, a file name and the full path in fixed 8-bit text
// fields, always kept consistent (path = dir followed by file), plus a case
// rule applied after every change. Overlong input is refused with a report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform.h"

// Program-wide default for new records: 2 keeps the case unchanged.
constexpr std::uint8_t cpa_default_case_mode = 2;

// Field sizes, terminator included. The Windows family's ANSI paths end at
// 260 characters, and a record of Windows style keeps those limits on every
// system; a POSIX-style record takes what the system does, a directory of up
// to 4,095 bytes (PATH_MAX), so that a program deep in folders still finds
// its own file.
namespace cpath_size {
constexpr std::size_t windows_dir = 259;
constexpr std::size_t windows_path = 771;
constexpr std::size_t posix_dir = 4096;
constexpr std::size_t posix_path = 4096 + 511;
constexpr std::size_t file = 512;
#if defined(_WIN32)
constexpr std::size_t dir = windows_dir;
constexpr std::size_t path = windows_path;
#else
constexpr std::size_t dir = posix_dir;
constexpr std::size_t path = posix_path;
#endif
}  // namespace cpath_size

struct CPath {
    char dir[cpath_size::dir];    // ends in a separator when not empty
    char file[cpath_size::file];  // no directory part
    char path[cpath_size::path];  // dir followed by file
    std::uint8_t case_mode;  // 0 lower-case, 1 upper-case, other: unchanged
    std::FILE* held_file;    // a file the record owns; closed and deleted with it
    // Which characters end a directory part: backslash and colon on Windows,
    // '/' on POSIX. Fixed for the record's life.
    platform::PathStyle style;

    explicit CPath(platform::PathStyle path_style = platform::native_path_style());
    ~CPath();
    CPath(const CPath&) = delete;
    CPath& operator=(const CPath&) = delete;
};

bool cpa_setdir(CPath& p, const char* text);
bool cpa_setfile(CPath& p, const char* text);
bool cpa_setpath(CPath& p, const char* text);
bool cpa_setprogramdir(CPath& p);
bool cpa_parentdir(CPath& p);
bool cpa_gettempdir(CPath& p);
bool cpa_gettempname(CPath& p);
bool cpa_makedirs(CPath& p);
bool cpa_applycase(CPath& p);
bool cpa_closefile(CPath& p);

// Bounded text comparison: -1, 0 or 1. flags & 0x3FF is the length limit
// (0 means 1024); bit 0x4000 compares lower-cased characters.
std::int16_t compare_names(const char* a, const char* b, std::uint16_t flags);
constexpr std::uint16_t compare_ignore_case = 0x4000;
