/*
 * Sends, or with a null writer only counts, the code lengths up to sent_count: the count in
 * countbits bits, then each length in 3 bits when at most 6, else in unary beyond 7; after the
 * first special lengths a 2-bit run of up to three zeros follows.
 */
#include "pck_internal.h"

namespace pck {

std::uint64_t send_small_lengths(BitWriter* bits, const std::uint8_t* lengths, int count, int countbits,
                                 int special) {
    const int sent = sent_count(lengths, count);
    std::uint64_t total = countbits;
    if (bits) bits->put(countbits, static_cast<std::uint32_t>(sent));
    int i = 0;
    while (i < sent) {
        const int k = lengths[i++];
        if (k <= 6) {
            total += 3;
            if (bits) bits->put(3, static_cast<std::uint32_t>(k));
        } else {
            // 111, then k - 7 one bits, then a zero bit.
            total += static_cast<std::uint64_t>(k - 3);
            // Example: k = 9 puts 6 bits of value 62, read from the top as 111110.
            if (bits) bits->put(k - 3, (1u << (k - 3)) - 2);
        }
        if (i == special) {
            int zeros = 0;
            while (zeros < 3 && i < sent && lengths[i] == 0) {
                ++i;
                ++zeros;
            }
            total += 2;
            if (bits) bits->put(2, static_cast<std::uint32_t>(zeros));
        }
    }
    return total;
}

}  // namespace pck
