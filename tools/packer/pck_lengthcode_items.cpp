/*
 * Turns the sent literal/length code lengths into code-length items: a non-zero length k becomes
 * symbol k + 2, so lengths 1..16 become symbols 3..18, and each whole run of zeros becomes one or
 * two plain zeros or a single run symbol with its extra bits.
 */
#include "pck_internal.h"

namespace pck {

int lengthcode_items(const std::uint8_t* literal, int sent, LengthItem* items) {
    int n = 0;
    int i = 0;
    while (i < sent) {
        const int k = literal[i++];
        if (k != 0) {
            items[n++] = {static_cast<std::uint8_t>(k + 2), 0, 0};
            continue;
        }
        int run = 1;
        while (i < sent && literal[i] == 0) {
            ++i;
            ++run;
        }
        if (run <= 2) {
            for (int j = 0; j < run; ++j) items[n++] = {0, 0, 0};
        } else if (run <= 18) {
            items[n++] = {1, 4, static_cast<std::uint16_t>(run - 3)};
        } else if (run == 19) {
            items[n++] = {0, 0, 0};
            items[n++] = {1, 4, 15};
        } else {
            items[n++] = {2, 9, static_cast<std::uint16_t>(run - 20)};
        }
    }
    return n;
}

}  // namespace pck
