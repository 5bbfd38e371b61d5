// Helpers shared by the archive operations; not part of the interface.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "ccompressfile.h"

namespace ccf_detail {

inline std::uint16_t get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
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
// does not give the directory's original size is refused before anything is
// written. True when the block decoded and checked out.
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
