// CFloppyDisk: raw access to a floppy drive named by its letter or its
// device, in 512-byte sectors numbered linearly from 0. Opening reads the boot
// sector and classifies the medium into one of eight diskette formats.
//
// Failures: every operation answers true or false and reports nothing; after
// a failure of the system, last_error holds the system's code with its domain
// (an errno value, or a Windows error code from the Windows backends), so
// that it is never compared with a code of the other numbering.
#pragma once

#include <cstdint>
#include <string>

#include "platform_errors.h"

// An operating-system handle value (a file descriptor on POSIX, a HANDLE on
// Windows), held as an integer so that this header stays free of OS headers.
using FloppyHandle = std::intptr_t;
constexpr FloppyHandle floppy_invalid_handle = -1;

constexpr std::uint32_t floppy_sector_size = 512;

class CFloppyBackend;

// Media codes: the system's own numbering of the diskette formats.
enum : std::uint8_t {
    floppy_media_none = 0,
    floppy_media_160k = 1,   // 5.25-inch single-sided, 8 sectors per track
    floppy_media_180k = 2,   // 5.25-inch single-sided, 9 sectors per track
    floppy_media_320k = 3,   // 5.25-inch double-sided, 8 sectors per track
    floppy_media_360k = 4,   // 5.25-inch double-sided, 9 sectors per track
    floppy_media_720k = 5,   // 3.5-inch
    floppy_media_1200k = 6,  // 5.25-inch high density
    floppy_media_1440k = 7,  // 3.5-inch high density: the only one the disk build takes
    floppy_media_2880k = 8,  // 3.5-inch extra density
};

class CFloppyDisk {
public:
    CFloppyDisk();   // as cfd_reset
    ~CFloppyDisk();  // as cfd_close when open
    CFloppyDisk(const CFloppyDisk&) = delete;
    CFloppyDisk& operator=(const CFloppyDisk&) = delete;

    char drive;                      // the letter, upper-cased
    std::uint8_t heads;              // from the boot sector (low 8 bits)
    std::uint8_t sectors_per_track;  // from the boot sector (low 8 bits)
    std::uint8_t cylinders;          // total / (per track x heads), low 8 bits
    std::uint8_t media;              // floppy_media_*; 0 = none
    std::uint16_t total_sectors;     // from the boot sector
    bool is_open;
    bool direct_access;              // true: the volume is read and written like a file
    FloppyHandle handle;             // floppy_invalid_handle when closed
    // The backend that opened the drive: transfers and the close go to it even
    // when another backend is chosen meanwhile. nullptr when closed.
    CFloppyBackend* backend;

    // The system's code of the last call that failed, in the numbering of the
    // backend that made it; no error (value 0) after a transfer that succeeded
    // and after an open that failed on an unknown format. An open refused because the object is
    // already open leaves it as it was. cfd_reset leaves it alone, so that it
    // still tells why an open failed.
    platform::SystemError last_error;
    // Where the medium is mounted when an open was refused for that (the
    // system's own use of a mounted diskette must not be disturbed); empty
    // otherwise. Set by each open, left alone by cfd_reset.
    std::string mounted_at;
};

// Puts every field to 0 / false / null and the handle to the invalid value,
// except last_error and mounted_at, which still tell why an open failed.
void cfd_reset(CFloppyDisk& disk);

// Opens drive `letter` for exclusive raw use, reads and classifies the boot
// sector. False, object reset, when the drive does not open, the boot sector
// does not read or is of no known format; false, object untouched, when it is
// already open or the work buffer cannot be had.
bool cfd_open(CFloppyDisk& disk, char letter);

// As cfd_open, for a drive named by its device (one that floppy_find_drives
// reported, or one named on the command line) instead of a letter; drive is 0.
bool cfd_opendevice(CFloppyDisk& disk, const std::string& device);

// Reads count sectors from sector start into buffer (at least count x 512
// bytes) in one device call. A failure leaves the drive open.
bool cfd_readsectors(CFloppyDisk& disk, std::uint16_t start, std::uint16_t count, void* buffer);

// Writes count x 512 bytes from buffer to the sectors from start on, in one
// device call. True only once the data has reached the device.
bool cfd_writesectors(CFloppyDisk& disk, std::uint16_t start, std::uint16_t count, const void* buffer);

// Reads the sectors back from the medium itself, past any cache of the system,
// into scratch (count x 512 bytes) and compares them with expected. True only
// when they are equal; a failed read counts as a mismatch, with last_error set.
bool cfd_verifysectors(CFloppyDisk& disk, std::uint16_t start, std::uint16_t count, const void* expected,
                       void* scratch);

// Releases the drive and resets the object. False when it was not open.
bool cfd_close(CFloppyDisk& disk);

// Reads the geometry fields of a 512-byte boot sector into the object and
// returns the media code whose row matches all of them (0: none; then
// cylinders is left 0 when heads or sectors per track is 0).
std::uint8_t cfd_classify(CFloppyDisk& disk, const std::uint8_t* boot_sector);

// The one transfer routine behind cfd_readsectors and cfd_writesectors. It does
// not test is_open: transfers are the caller's business while the drive is open.
enum class FloppyDirection : std::uint8_t { read, write };
bool cfd_transfer(CFloppyDisk& disk, std::uint16_t start, std::uint16_t count, void* buffer,
                  FloppyDirection direction);
