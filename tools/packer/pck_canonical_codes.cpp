/*
 * Assigns canonical Huffman codes from code lengths: codes of one length are consecutive in symbol
 * order and follow those of all shorter lengths. For example, lengths {2,1,3,3} give next[1]=0,
 * next[2]=2 and next[3]=6, so the codes are 2, 0, 6 and 7.
 */
#include "pck_internal.h"

namespace pck {

void canonical_codes(const std::uint8_t* lengths, int count, std::uint16_t* codes) {
    unsigned lengthcount[max_code_length + 2] = {};
    for (int s = 0; s < count; ++s) ++lengthcount[lengths[s]];
    // Unused symbols (length 0) must not push the length-1 codes up; they get code 0.
    lengthcount[0] = 0;
    unsigned next[max_code_length + 2] = {};
    unsigned code = 0;
    for (int l = 1; l <= max_code_length; ++l) {
        code = (code + lengthcount[l - 1]) << 1;
        next[l] = code;
    }
    for (int s = 0; s < count; ++s) {
        codes[s] = lengths[s] != 0 ? static_cast<std::uint16_t>(next[lengths[s]]++) : 0;
    }
}

}  // namespace pck
