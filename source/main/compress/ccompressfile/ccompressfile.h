// CCompressFile: an archive of compressed members appended to a host file.
//
// Failures: every operation that can fail sets `result` to one of the ccf_*
// codes below and returns that same value (0, ccf_ok, for success); nothing
// throws. With reporterrors on (the default) a failure first goes to
// err_report with the operation's module name and its fixed report line
// (ccompressfile_internal.h). Where the system gave a reason, oserror holds it
// as an errno value (0: none known); resultdetail names a damage that the
// code alone would misstate. The helpers at the end (ccf_locate,
// ccf_checkcrctrailer, ccf_timefromdate, ccf_datefromtime) set no result and
// answer with their own values, as their comments say.
//
// Layout, front to back: the host's own bytes (the prefix), one compressed
// block per member, the directory (one record per member), a 14-byte archive
// trailer ("TeCMP4", prefix length, directory offset) and optionally a 10-byte
// whole-file CRC trailer ("TeCRCL", CRC-32 of everything before it). Every
// offset is absolute in the host file. Older directory forms ("TeCMP3",
// "TeCMP2", "TeCOMP") are read; "TeCMP2" and "TeCOMP" archives are rewritten
// in the current form when they are closed. archive_format.h holds the byte
// layout, block_format.h that of the member blocks.
//
// One archive's opening, use and rewrite, in order (each operation in the
// file of its name):
//
//  1. ccf_open checks the path (cpa_setpath) and opens the host file.
//     ccf_locate reads its last 24 bytes: an optional "TeCRCL" trailer, then
//     the archive trailer with the directory's form and offset. readdirectory
//     (ccf_readdirectory.cpp) reads one record per member into the slots, and
//     refuses a directory that runs past the trailer, a short-form block
//     smaller than its framing, or members whose blocks share bytes. A
//     "TeCOMP" date the archive time cannot hold is no time. ccf_open closes
//     the file again, adds the time-zone bias to every known time, notes
//     where the archive starts and, for a "TeCMP2" or "TeCOMP" directory
//     unless readonly is set, calls ccf_prepareformodify.
//  2. ccf_prepareformodify makes a fresh temporary file beside the archive
//     (ccf_createbeside.cpp) and copies the host prefix into it, and with it
//     every byte in front of the archive's first block; modified is then set.
//     The archive itself is not touched.
//  3. ccf_getfilename and ccf_getfileinfo describe a member by position
//     (ccf_findmember.cpp finds it; ccf_datefromtime gives the date shown).
//     ccf_extractfile, ccf_extractfiletomemory and ccf_extractfiletostream
//     hand the member to extractmember (ccf_extractmember.cpp), which opens
//     the archive, and decodeblock (ccf_decodeblock.cpp), which checks that the
//     block gives the directory's original size and CRC-32 values and runs the
//     embedded engine (hook) on it. ccf_extractfile writes beside the target and renames.
//  4. ccf_close frees the directory. With modified set it first calls
//     rewrite (ccf_rewrite.cpp): a file whose "TeCRCL" trailer fails is left
//     alone; otherwise every block is appended to the temporary file in the
//     long form (short-form and bare payloads converted, payload CRCs
//     computed), then the "TeCMP4" directory and trailer and, when the archive
//     had one, a new "TeCRCL" trailer. Every member of the new file is decoded
//     once more; only then does the new file take the archive's name, in one
//     rename. Any failure leaves the archive as it was and removes the
//     temporary file.
//  5. A failing operation passes its result to ccf_reporterror;
//     ccf_resulttext gives each result's text.
//
// Archive time: unsigned seconds since 1990-01-01 00:00:00 local time;
// 0xFFFFFFFF means none. Times from 0xFFFEAE80 up have no calendar date: the
// information line shows them as "00-00-0000 00:00" and extraction leaves the
// file's times alone.
//
// The slot table (32,767 owners of entries) is allocated on the heap by the
// constructor, so the object itself stays small enough for any stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "ccompress.h"
#include "cpath.h"
#include "platform.h"

// Result codes; ccf_resulttext() gives their texts.
enum : std::int16_t {
    ccf_ok = 0,                 // "No error"
    ccf_alreadyopened = 1,      // "Already opened"
    ccf_notopened = 2,          // "Not opened"; also a damaged directory (the report says which)
    ccf_nomemory = 3,           // "Not enough memory"
    ccf_filenotfound = 4,       // "File not found"
    ccf_closefailed = 5,        // "Close failed": the rewrite could not replace the archive
    ccf_errortempfile = 6,      // "Error creating temporary file"
    ccf_maxfiles = 7,           // "Max files per archive exceeded"
    ccf_unabletoread = 8,       // "Unable to read"
    ccf_errorcreating = 9,      // "Error creating file"
    ccf_errordecompressing = 10,// "Error decompressing"
    ccf_errorcompressing = 11,  // "Error compressing"
    ccf_itemnotfound = 12,      // "Item not found"
    ccf_errortesting = 13,      // "Error testing"
};

const char* ccf_resulttext(std::int32_t result);

// How ccf_open treats a host file that is missing or cannot be read.
enum class CcfOpenMode : std::uint8_t {
    existing,  // refused with ccf_filenotfound
    create,    // opened as an archive without members, which a rewrite would create
};

constexpr std::int32_t ccf_maxentries = 32767;
constexpr std::uint32_t ccf_notime = 0xFFFFFFFF;
// Archive times from here up have no calendar date.
constexpr std::uint32_t ccf_firstundated = 0xFFFEAE80;
constexpr std::size_t ccf_copybuffersize = 16384;

// The file operations the archive performs, so that tests can inject faults.
// Every stream the archive opens itself goes through open/close; the engine
// reads and writes the streams it is handed directly.
struct CcfFileOps {
    std::FILE* (*open)(const char* path, const char* mode);
    int (*close)(std::FILE* file);  // 0 on success
    std::size_t (*read)(void* buffer, std::size_t count, std::FILE* file);
    std::size_t (*write)(const void* buffer, std::size_t count, std::FILE* file);
    int (*seek)(std::FILE* file, long offset, int origin);  // 0 on success
    long (*tell)(std::FILE* file);
    int (*rename)(const char* from, const char* to);  // 0 on success
    int (*remove)(const char* path);                  // 0 on success
    bool (*flushsync)(std::FILE* file);  // flush the stream and commit it to the disk
    // A new file for writing, never an existing name nor through a link.
    std::FILE* (*createnew)(const char* path);
};

// The operations on the real file system.
const CcfFileOps& ccf_standardfileops();

class CCompressFile;

// The engine every extraction uses: forwards start, progress and end, with
// the progress fields copied, to its owning archive.
class CCompressFileHookIntoCCompress : public CCompress {
public:
    explicit CCompressFileHookIntoCCompress(CCompressFile* owner_object);
    void ccm_onstart() override;
    void ccm_onprogress() override;
    void ccm_onend() override;

    CCompressFile* owner;
};

struct CCompressFileEntry {
    std::unique_ptr<char[]> name;  // zero-terminated
    std::uint32_t time = ccf_notime;
    std::uint32_t utctime = ccf_notime;
    std::uint32_t attributes = 0;
    std::uint32_t originalsize = 0;
    // Long form: the payload bytes after the 17-byte header. Short form: the
    // whole block, its 9 framing bytes included. Bare payload: its length.
    std::uint32_t compressedsize = 0;
    std::uint32_t offset = 0;          // of the block's method byte (or bare payload)
    std::uint32_t crc = 0;
    std::uint32_t payloadcrc = 0;
    std::uint8_t intemp = 0;    // the block lies in the temporary file
    std::uint8_t external = 0;  // bare payload; method, size and CRC are here
    std::uint8_t packed = 0;    // external only: 1 compressed, 0 stored
};

class CCompressFile {
public:
    CCompressFile();
    virtual ~CCompressFile();
    CCompressFile(const CCompressFile&) = delete;
    CCompressFile& operator=(const CCompressFile&) = delete;

    // Notifications for a user interface; statustext and percent say what.
    virtual void ccf_onstart() {}
    virtual void ccf_onprogress() {}
    virtual void ccf_onend() {}

    CCompressFileHookIntoCCompress hook;
    std::unique_ptr<std::unique_ptr<CCompressFileEntry>[]> entries;  // ccf_maxentries slots
    std::int16_t result = ccf_ok;  // the last operation's code, also its return value
    // The cause behind result when its text alone would mislead (a damaged
    // directory reports "Not opened"); null otherwise. Cleared once
    // ccf_reporterror has passed it on; kept for the caller when reports are
    // off, until the next ccf_open or ccf_close.
    const char* resultdetail = nullptr;
    std::int32_t percent = 0;
    std::int32_t lastpercent = 0;
    char statustext[256] = {};
    std::uint8_t reporterrors = 1;
    std::FILE* archivefile = nullptr;
    std::FILE* tempfile = nullptr;
    CPath archivepath;
    CPath temppath;
    // The rewrite's temporary file, named to the signal clean-up while it
    // exists, so that a terminating signal does not leave it behind.
    int tempsignalslot = -1;
    std::uint8_t isopen = 0;
    std::uint8_t modified = 0;
    std::uint8_t hascrctrailer = 0;
    std::uint32_t prefixlength = 0;
    // The first byte of the archive: its lowest block, or its directory when
    // it has no members. A rewrite keeps every byte in front of it, also when
    // the trailer's prefix length is smaller.
    std::uint32_t archivestart = 0;
    const CcfFileOps* fileops;  // the real file system unless a test swaps it
    // 1: the archive is only read; opening an older form prepares no rewrite.
    std::uint8_t readonly = 0;
    // The system's reason behind the last failure, an errno value (on Windows
    // too); 0 when none is known.
    std::int32_t oserror = 0;
};

std::int16_t ccf_open(CCompressFile& f, const char* path, CcfOpenMode mode);
// Member `position` (from 1) of the directory, as its name or its information
// line, into out (capacity bytes with the terminator). A name or line that does
// not fit is refused with ccf_nomemory and out left empty: names run up to
// 32,767 bytes, and a caller's buffer is usually far smaller.
std::int16_t ccf_getfilename(CCompressFile& f, std::int32_t position, char* out, std::size_t capacity);
std::int16_t ccf_getfileinfo(CCompressFile& f, std::int32_t position, char* out, std::size_t capacity);
// Extracts the member called name into the file target (name when target is
// null). The data goes to a fresh file beside the target, which takes the
// target's name only when it is complete: a failure leaves whatever stood at
// the name untouched, and a link there is replaced, never followed. A
// directory or device at the name, or the archive itself, is refused with
// ccf_errorcreating.
std::int16_t ccf_extractfile(CCompressFile& f, const char* name, const char* target);
// Decodes member `position` (from 1) into an open stream, at its current
// position. The stream is the caller's: on failure it holds what was written.
std::int16_t ccf_extractfiletostream(CCompressFile& f, std::int32_t position, std::FILE* out);
std::int16_t ccf_extractfiletomemory(CCompressFile& f, const char* name, void* buffer,
                                     std::uint32_t capacity);
std::int16_t ccf_close(CCompressFile& f);
std::int16_t ccf_prepareformodify(CCompressFile& f);
std::int16_t ccf_reporterror(CCompressFile& f, const char* module, std::int32_t line);
void ccf_freeentry(CCompressFile& f, std::int16_t slot);

// Archive time of a local calendar date; 0xFFFFFFFF when the date is not one
// of 1990-01-01 to 2125-12-31 or a field is out of range.
std::uint32_t ccf_timefromdate(int year, int month, int day, int hour, int minute, int second);

// Calendar date of an archive time; false (date untouched) from 0xFFFEAE80 up.
bool ccf_datefromtime(std::uint32_t time, platform::LocalTime& date);

// Where the archive lies in a host file, found from its last 24 bytes.
enum class CcfForm : std::uint8_t { none, tecomp, tecmp2, tecmp3, tecmp4 };
struct CcfLocation {
    CcfForm form = CcfForm::none;
    bool hascrctrailer = false;
    std::uint32_t prefixlength = 0;      // the whole file (less a CRC trailer) when form is none
    std::uint32_t directoryoffset = 0;
    std::uint32_t directoryend = 0;      // offset of the archive trailer
};

// Reads the trailers of an open stream. False when the stream cannot be
// measured or read.
bool ccf_locate(const CcfFileOps& ops, std::FILE* file, CcfLocation& location);

// What the whole-file CRC trailer ("TeCRCL") of an open stream says of the
// bytes before it. Nothing else reads its value: a file that fails it has been
// changed since it was sealed, and must not be sealed again as good.
enum class CcfCrcTrailer : std::uint8_t {
    none,        // the file ends in no CRC trailer
    matches,
    differs,
    unreadable,  // the stream could not be measured or read
};
CcfCrcTrailer ccf_checkcrctrailer(const CcfFileOps& ops, std::FILE* file);
