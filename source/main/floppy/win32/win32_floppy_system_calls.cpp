/*
 * Forwards each call of the floppy seam to the Windows function with the same job, passing null
 * for the arguments the seam leaves out. A single instance serves the whole program and is created
 * on the first call of win32_floppy_system_calls. It keeps no state, so last_error only means
 * something when it is asked right after the call that failed.
 */
#include "cwin32floppycalls.h"

namespace {

class CWin32SystemFloppyCalls final : public CWin32FloppyCalls {
public:
    DWORD get_version() override { return ::GetVersion(); }
    HANDLE create_file(const char* name, DWORD access, DWORD share, DWORD disposition, DWORD flags) override {
        return ::CreateFileA(name, access, share, nullptr, disposition, flags, nullptr);
    }
    DWORD set_file_pointer(HANDLE file, LONG distance, DWORD method) override {
        // Passing null for the high half limits moves to a signed 32-bit distance; on failure the
        // call returns INVALID_SET_FILE_POINTER.
        return ::SetFilePointer(file, distance, nullptr, method);
    }
    BOOL read_file(HANDLE file, void* buffer, DWORD length, DWORD* done) override {
        // With no overlapped structure the read is synchronous and returns once done holds the
        // count of bytes moved.
        return ::ReadFile(file, buffer, length, done, nullptr);
    }
    BOOL write_file(HANDLE file, const void* buffer, DWORD length, DWORD* done) override {
        return ::WriteFile(file, buffer, length, done, nullptr);
    }
    BOOL device_io_control(HANDLE device, DWORD code, void* in, DWORD in_size, void* out, DWORD out_size,
                           DWORD* returned) override {
        return ::DeviceIoControl(device, code, in, in_size, out, out_size, returned, nullptr);
    }
    BOOL close_handle(HANDLE object) override { return ::CloseHandle(object); }
    DWORD logical_drives() override { return ::GetLogicalDrives(); }
    UINT drive_type(const char* root) override { return ::GetDriveTypeA(root); }
    DWORD last_error() override { return ::GetLastError(); }
};

}  // namespace

CWin32FloppyCalls& win32_floppy_system_calls() {
    static CWin32SystemFloppyCalls calls;
    return calls;
}
