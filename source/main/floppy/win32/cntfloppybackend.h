// The floppy backend of the Windows NT family: the drive is opened as the
// volume device "\\.\A:" with no sharing, which alone keeps others out, and
// read and written like a file, one call per run.
//
// The device is opened without the system's cache, so that a read after a
// write comes from the medium and a write has reached it when it returns.
// Such a device takes only sector-aligned buffers: a caller's buffer that is
// not aligned is moved through an aligned one. Error codes are GetLastError's.
#pragma once

#include "cfloppybackend.h"
#include "cwin32floppycalls.h"

class CNtFloppyBackend final : public CFloppyBackend {
public:
    explicit CNtFloppyBackend(CWin32FloppyCalls& calls);

    bool direct_access() const override;
    FloppyHandle open_exclusive(char drive, platform::SystemError& error) override;
    bool read_sectors(FloppyHandle handle, char drive, std::uint32_t start, std::uint32_t count, void* buffer,
                      platform::SystemError& error) override;
    bool write_sectors(FloppyHandle handle, char drive, std::uint32_t start, std::uint32_t count,
                       const void* buffer, platform::SystemError& error) override;
    void close(FloppyHandle handle, char drive) override;
    // The removable drives, and a drive named as "A:", "A:\\" or "\\.\A:".
    std::vector<FloppyDrive> find_drives() override;
    bool names_device(const std::string& path) override;
    FloppyHandle open_device(const std::string& device, platform::SystemError& error) override;

private:
    bool transfer(FloppyHandle handle, std::uint32_t start, std::uint32_t count, void* buffer, bool write,
                  platform::SystemError& error);
    CWin32FloppyCalls& calls_;
};

// The name of a drive's volume device: "\\.\A:" for 'A'.
void nt_floppy_device_name(char drive, char (&name)[7]);
