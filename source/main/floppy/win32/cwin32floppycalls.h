// The Windows calls the floppy backends make, behind one seam, so that tests
// can see every argument and every byte of a register block or packet.
// Security attributes, templates and overlapped structures are always null.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class CWin32FloppyCalls {
public:
    virtual ~CWin32FloppyCalls() = default;

    virtual DWORD get_version() = 0;
    virtual HANDLE create_file(const char* name, DWORD access, DWORD share, DWORD disposition, DWORD flags) = 0;
    virtual DWORD set_file_pointer(HANDLE file, LONG distance, DWORD method) = 0;
    virtual BOOL read_file(HANDLE file, void* buffer, DWORD length, DWORD* done) = 0;
    virtual BOOL write_file(HANDLE file, const void* buffer, DWORD length, DWORD* done) = 0;
    virtual BOOL device_io_control(HANDLE device, DWORD code, void* in, DWORD in_size, void* out,
                                   DWORD out_size, DWORD* returned) = 0;
    virtual BOOL close_handle(HANDLE object) = 0;
    virtual DWORD logical_drives() = 0;               // GetLogicalDrives
    virtual UINT drive_type(const char* root) = 0;    // GetDriveTypeA of "A:\\"
    // GetLastError after a call of this seam that failed.
    virtual DWORD last_error() = 0;
};

// The system's own calls.
CWin32FloppyCalls& win32_floppy_system_calls();

// True on the Windows NT family: the top bit of GetVersion's result is clear.
bool win32_nt_family(DWORD version);

struct FloppyDrive;

// The drives the system has that may hold a diskette (GetLogicalDrives,
// GetDriveTypeA; see win32_diskette_letter), each
// labelled with the way this program reaches it: VWIN32 on Windows 95/98/Me,
// the volume device on the NT family.
std::vector<FloppyDrive> win32_find_drives(CWin32FloppyCalls& calls, bool direct_access);

// True for a drive the system has that may hold a diskette: A:, B:, and
// every other removable drive.
bool win32_diskette_letter(CWin32FloppyCalls& calls, char letter);

// The drive letter that a target names: "A:", "a:", "A:\" or "\\.\A:" (upper
// case), 0 for anything else.
char win32_drive_letter(const std::string& target);
