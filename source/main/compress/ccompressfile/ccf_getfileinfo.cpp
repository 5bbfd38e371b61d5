#include <cstdio>

#include "ccompressfile_internal.h"

// One line per member:
//   "%9ld %9ld (%2d%%) %08lx %02u-%02u-%04u %02u:%02u %s"
// original size, compressed size, saving in percent (0 to 99), CRC, the local
// month-day-year hour:minute, and the name. A time without a calendar date
// shows as 00-00-0000 00:00. At most 56 characters precede the name.
std::int16_t ccf_getfileinfo(CCompressFile& f, std::int32_t position, char* out, std::size_t capacity) {
    ccf_detail::describemember(f, position, out, capacity, [&](const CCompressFileEntry& entry) {
        std::int64_t saving = 0;
        if (entry.originalsize != 0) {
            saving = 100 - static_cast<std::int64_t>(entry.compressedsize) * 100 /
                               static_cast<std::int64_t>(entry.originalsize);
            saving = saving < 0 ? 0 : saving > 99 ? 99 : saving;
        }
        platform::LocalTime date{0, 0, 0, 0, 0, 0};
        ccf_detail::entrydate(entry, date);  // stays all zeros without a calendar date
        const int length = std::snprintf(out, capacity, "%9ld %9ld (%2d%%) %08lx %02u-%02u-%04u %02u:%02u %s",
                     static_cast<long>(entry.originalsize), static_cast<long>(entry.compressedsize),
                     static_cast<int>(saving), static_cast<unsigned long>(entry.crc),
                     static_cast<unsigned>(date.month), static_cast<unsigned>(date.day),
                     static_cast<unsigned>(date.year), static_cast<unsigned>(date.hour),
                     static_cast<unsigned>(date.minute), entry.name.get());
        return length >= 0 && static_cast<std::size_t>(length) < capacity;
    });
    return ccf_reporterror(f, "..\\source\\main\\compress\\ccompressfile\\ccf_getfileinfo", ccf_detail::report_line::getfileinfo);
}
