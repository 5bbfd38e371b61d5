#include "pck_internal.h"

namespace pck {

namespace {

constexpr int lazy_limit = 128;     // a match this long is taken without a look one byte on
constexpr int far_for_three = 4096; // a 3-byte match further back costs about as much as 3 literals

// The longest of the count matches that end at end (none: length 0).
Match longest(const MatchTable& table, std::size_t end, std::uint8_t count) {
    if (count == 0) return {0, 0};
    const Match best = table.match(end - 1);
    if (best.length == min_match && best.distance > far_for_three) return {0, 0};
    return best;
}

}  // namespace

std::vector<Token> lazy_parse(const std::uint8_t* data, const MatchTable& table) {
    std::vector<Token> tokens;
    tokens.reserve(table.size / 2 + 16);
    const std::uint8_t* bytes = data + table.start;
    std::size_t j = 0;
    std::size_t end = 0;  // where the matches of position j end
    while (j < table.size) {
        end += table.count[j];
        Match here = longest(table, end, table.count[j]);
        if (here.length == 0) {
            tokens.push_back({bytes[j], 0});
            ++j;
            continue;
        }
        if (here.length < lazy_limit && j + 1 < table.size &&
            longest(table, end + table.count[j + 1], table.count[j + 1]).length > here.length) {
            tokens.push_back({bytes[j], 0});
            ++j;
            continue;
        }
        tokens.push_back({static_cast<std::uint16_t>(here.length + lh5::length_code_offset), static_cast<std::uint16_t>(here.distance - 1)});
        for (std::size_t k = 1; k < here.length; ++k) end += table.count[j + k];
        j += here.length;
    }
    return tokens;
}

}  // namespace pck
