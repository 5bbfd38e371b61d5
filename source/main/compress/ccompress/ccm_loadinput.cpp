/*
 * Refills the file input buffer with up to file_buffer_size bytes of the payload still unread and
 * adds them to the input CRC; false when no more bytes come.
 */
#include <algorithm>

#include "ccompress_internal.h"
#include "ccr.h"

bool ccm_loadinput(ccm::RunState& s) {
    std::uint8_t* const buffer = s.inbuffer.get();
    // A memory input has no file, so nothing is loaded.
    if (s.infile == nullptr || s.inleft == 0 || buffer == nullptr) {
        return false;
    }
    const std::size_t wanted = std::min<std::uint32_t>(s.inleft, ccm::file_buffer_size);
    const std::size_t got = std::fread(buffer, 1, wanted, s.infile);
    if (got == 0) {
        s.inleft = 0;  // the file ended early: the rest of the payload reads as zeros
        return false;
    }
    ccr_update(buffer, std::uint32_t(got), s.incrc);
    s.inleft -= std::uint32_t(got);
    s.inpos = buffer;
    s.inend = buffer + got;
    return true;
}
