/*
 * Fills a match table for input bytes start to start+size, with the matches the matcher finds at
 * each position. After a match at least nice_length long, the positions it covers are only
 * inserted into the matcher. Each gets just the match's remainder at the same distance while that
 * is still min_match long.
 */
#include "pck_internal.h"
#include "pck_matcher.h"

namespace pck {

void collect_matches(Matcher& matcher, std::size_t start, std::size_t size, int nice_length, MatchTable& table) {
    table.nice_length = nice_length;
    table.start = start;
    table.size = size;
    table.count.assign(size, 0);
    table.reset(size * 2 + max_match);
    Match found[max_match];
    for (std::size_t j = 0; j < size;) {
        const std::size_t pos = start + j;
        // The match length is capped at the bytes left in the stretch.
        const int n = matcher.find(pos, static_cast<int>(size - j), found);
        table.count[j] = static_cast<std::uint8_t>(n);
        table.add_all(found, n);
        ++j;
        // Only the last match found is compared with nice_length. For example, with 64 at j,
        // positions j+1 to j+61 get one match each (63 down to 3), and the last two get count 0.
        if (n == 0 || found[n - 1].length < nice_length) continue;
        // Covered by a long match: keep only its rest, search no further.
        const Match nice = found[n - 1];
        for (int k = 1; k < nice.length; ++k, ++j) {
            matcher.insert(start + j);
            if (nice.length - k >= min_match) {
                table.count[j] = 1;
                const Match rest{static_cast<std::uint16_t>(nice.length - k), nice.distance};
                table.add_all(&rest, 1);
            }
        }
    }
}

}  // namespace pck
