// Helpers shared by the archive operations; not part of the interface.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "archive_format.h"
#include "ccompressfile.h"
#include "little_endian.h"

namespace ccf_detail {

// The line number each operation hands to err_report. Each is a fixed
// identifier that users may quote in a report, not the line of the source it
// stands in (not __LINE__): keep the numbers when the code moves.
namespace report_line {
constexpr int open = 217;
constexpr int close = 261;
constexpr int extractfile = 126;
constexpr int extractfiletomemory = 61;
constexpr int extractfiletostream = 40;
constexpr int getfileinfo = 59;
constexpr int getfilename = 34;
constexpr int prepareformodify = 68;
}  // namespace report_line

// The archive calendar: a year from 1990 to 2125 is a leap year when it is
// divisible by 4, except 2100.
inline bool is_leap_year(int year) { return year % 4 == 0 && year != 2100; }

// Days in month (1..12) of year.
inline int month_length(int year, int month) {
    static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : lengths[month - 1];
}

// Reads exactly count bytes; false on a short read.
inline bool readall(const CcfFileOps& ops, std::FILE* file, void* buffer, std::size_t count) {
    return count == 0 || ops.read(buffer, count, file) == count;
}
// Writes exactly count bytes; false on a short write.
inline bool writeall(const CcfFileOps& ops, std::FILE* file, const void* buffer, std::size_t count) {
    return count == 0 || ops.write(buffer, count, file) == count;
}

// The entry at a position counted from 1 over the occupied slots, or null.
CCompressFileEntry* findbyposition(CCompressFile& f, std::int32_t position);

// The frame of ccf_getfilename and ccf_getfileinfo: out (capacity bytes)
// emptied, the member at position found, and write(entry) to fill out; a
// write that returns false, because its text does not fit, leaves out empty
// with ccf_nomemory. Sets f.result.
template <typename Write>
void describemember(CCompressFile& f, std::int32_t position, char* out, std::size_t capacity, Write write) {
    f.result = ccf_ok;
    if (capacity != 0) {
        out[0] = '\0';
    }
    if (f.isopen == 0) {
        f.result = ccf_notopened;
    } else if (const CCompressFileEntry* entry = findbyposition(f, position)) {
        if (!write(*entry)) {
            if (capacity != 0) {
                out[0] = '\0';  // never a cut text: a cut name would be wrong
            }
            f.result = ccf_nomemory;
        }
    } else {
        f.result = ccf_itemnotfound;
    }
}

// The first entry whose name matches without regard to ASCII case, or null.
CCompressFileEntry* findbyname(CCompressFile& f, const char* name);

// Reads the directory records of a located archive into the slots. Returns
// ccf_ok, ccf_notopened (damaged directory or no memory) or ccf_maxfiles.
std::int16_t readdirectory(CCompressFile& f, const CcfLocation& location);

// The calendar date an entry shows: its local time, recomputed from the UTC
// time when there is one. False when the time has no calendar date.
bool entrydate(const CCompressFileEntry& entry, platform::LocalTime& date);

// Decodes one member from the archive (or temporary) file into a file stream,
// or into a memory buffer when outfile is null. Sets f.result; returns it.
std::int16_t extractmember(CCompressFile& f, const CCompressFileEntry& entry, const char* name,
                           std::FILE* outfile, void* buffer, std::uint32_t capacity);

// Decodes the block of entry from source (positioned anywhere) with engine
// into outfile, or into buffer when outfile is null. A block whose header
// (or short-form trailer) does not give the directory's original size and
// CRC-32, or its payload CRC-32 where the directory records one (not 0), is
// refused before anything is written. True when the block decoded and
// checked out.
bool decodeblock(const CcfFileOps& ops, CCompress& engine, std::FILE* source, const CCompressFileEntry& entry,
                 std::FILE* outfile, void* buffer, std::uint32_t capacity);

// Creates a fresh file beside target, named "." + target's file name +
// "." + six random characters + suffix, the name cut so that it stays within
// 255 bytes. nullptr when none could be made (errno tells why); name holds
// the path of the file made.
std::FILE* createbeside(const CcfFileOps& ops, const char* target, const char* suffix, std::string& name);

// The rewrite performed by ccf_close when modified is set; copybuffer holds
// ccf_copybuffersize bytes. Sets f.result; returns it.
std::int16_t rewrite(CCompressFile& f, std::uint8_t* copybuffer);

}  // namespace ccf_detail
