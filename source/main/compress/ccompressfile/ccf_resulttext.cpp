/*
 * Maps a result code to its text by indexing a table kept in code order, so texts[n] is the text
 * of ccf_* code n.
 */
#include "ccompressfile.h"

const char* ccf_resulttext(std::int32_t result) {
    static const char* const texts[] = {
        "No error",
        "Already opened",
        "Not opened",
        "Not enough memory",
        "File not found",
        "Close failed",
        "Error creating temporary file",
        "Max files per archive exceeded",
        "Unable to read",
        "Error creating file",
        "Error decompressing",
        "Error compressing",
        "Item not found",
        "Error testing",
    };
    // Negative codes and codes past the table, such as 14, both get "Unknown error".
    if (result < 0 || result >= static_cast<std::int32_t>(sizeof texts / sizeof texts[0])) {
        return "Unknown error";
    }
    return texts[result];
}
