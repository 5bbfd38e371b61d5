/*
 * Parses greedily with one step of lazy lookahead: the longest match at a position is found, and
 * if the match one byte on is strictly longer, a literal goes out and that later match is taken
 * instead. Each position is inserted into the matcher once, and a searched position is searched
 * before its insert. Matches emit symbol len + 253 and distance - 1.
 */
#include "pck_internal.h"
#include "pck_matcher.h"

#include <algorithm>

namespace pck {

namespace {

constexpr int max_chain = 128;
constexpr int lazy_limit = 128;     // a match this long is taken without a look one byte on
constexpr int far_for_three = 4096; // a 3-byte match further back costs about as much as 3 literals

int longest(const Matcher& matcher, std::size_t pos, int& distance) {
    Matcher::Candidate found[max_match];
    const int n = matcher.candidates(pos, max_match, found);
    if (n == 0) return 0;
    const auto& best = found[n - 1];
    // A 3-byte match further back than far_for_three counts as none, so the caller emits a
    // literal; otherwise the last candidate is taken as the best.
    if (best.length == min_match && best.distance > far_for_three) return 0;
    distance = best.distance;
    return best.length;
}

}  // namespace

std::vector<Token> parse(const std::uint8_t* data, std::size_t size, const PckProgress& progress) {
    std::vector<Token> tokens;
    tokens.reserve(size / 2 + 16);
    Matcher matcher(data, size, max_chain);
    auto literal = [&](std::size_t pos) { tokens.push_back({data[pos], 0}); };
    auto match = [&](int len, int distance) {
        tokens.push_back({static_cast<std::uint16_t>(len + 253), static_cast<std::uint16_t>(distance - 1)});
    };

    std::size_t pos = 0;
    std::size_t reported = 0;
    int distance = 0;
    // len and distance hold the match found at pos, taken before pos was inserted; 0 means none.
    int len = size ? longest(matcher, 0, distance) : 0;
    matcher.insert(0);
    while (pos < size) {
        // Progress is reported at most once per 1 MiB of input advanced.
        if (progress && pos - reported >= (1u << 20)) {
            progress(pos, size);
            reported = pos;
        }
        if (len == 0) {
            literal(pos);
            ++pos;
            if (pos < size) {
                len = longest(matcher, pos, distance);
                matcher.insert(pos);
            }
            continue;
        }
        if (len < lazy_limit && pos + 1 < size) {
            int nextdistance = 0;
            const int nextlen = longest(matcher, pos + 1, nextdistance);
            matcher.insert(pos + 1);
            // Ties keep the current match. Example: len 4 at pos and nextlen 5 at pos + 1 emit a
            // literal, and the 5-byte match is then weighed at pos + 1 with lookahead again.
            if (nextlen > len) {
                literal(pos);
                ++pos;
                len = nextlen;
                distance = nextdistance;
                continue;
            }
            match(len, distance);
            // pos + 1 was already inserted by the lookahead, so insertion resumes at pos + 2.
            for (std::size_t p = pos + 2; p < pos + static_cast<std::size_t>(len); ++p) matcher.insert(p);
        } else {
            match(len, distance);
            for (std::size_t p = pos + 1; p < pos + static_cast<std::size_t>(len); ++p) matcher.insert(p);
        }
        pos += static_cast<std::size_t>(len);
        len = 0;
        if (pos < size) {
            len = longest(matcher, pos, distance);
            matcher.insert(pos);
        }
    }
    return tokens;
}

}  // namespace pck
