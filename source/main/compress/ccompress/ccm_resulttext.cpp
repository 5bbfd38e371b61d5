/*
 * Maps a result code to its message text by table index.
 */
#include "ccompress.h"

const char* ccm_resulttext(std::int16_t result) {
    static const char* const texts[] = {
        "No error", "Bad table", "Not enough memory", "Not enough length",
        "Failed CRC", "Invalid option", "Error writing",
    };
    // Negative codes and those past the seven entries get the fallback text.
    if (result < 0 || result >= std::int16_t(sizeof texts / sizeof texts[0])) {
        return "Unknown error";
    }
    return texts[result];
}
