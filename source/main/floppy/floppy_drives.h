// Diskette drives that the system itself reports besides the letters A: and
// B:, USB floppy drives above all. Finding them, following them as they come
// and go, and telling a drive's device name from an image file's name all go
// through the floppy backend, so that this header stays free of OS headers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct FloppyDrive {
    std::string device;  // what cfd_opendevice takes, e.g. "/dev/sdb"
    std::string label;   // what a person sees, e.g. "USB floppy: TEAC FD-05PUB (sdb)"
    char letter = 0;     // 'A' or 'B' when that letter already names this drive
    // Size of the medium in the drive; 0 when there is none or the drive does
    // not tell (a drive of the floppy controller reports its format, not its medium).
    std::uint64_t medium_bytes = 0;

    bool operator==(const FloppyDrive&) const = default;
};

// Follows the system's drives as they are plugged in and out. A toolkit waits
// on descriptor() with its own loop and calls changed() when it is readable.
class CFloppyDriveWatch {
public:
    virtual ~CFloppyDriveWatch() = default;
    // The descriptor (a file descriptor on POSIX) that turns readable when
    // news arrives.
    virtual std::intptr_t descriptor() const = 0;
    // Takes all the news that has arrived, without waiting; true when a drive
    // may have come, gone or changed its medium.
    virtual bool changed() = 0;
};

// The drives the system reports, in the order of their device names; empty
// where the platform reports none.
std::vector<FloppyDrive> floppy_find_drives();

// A watch over the system's drives; nullptr where the platform offers none.
std::unique_ptr<CFloppyDriveWatch> floppy_watch_drives();

// True when path names a drive's device rather than a file.
bool floppy_names_device(const std::string& path);
