#include <algorithm>
#include <limits>

#include "pck_internal.h"

namespace pck {

namespace {

// Costs are needed from a position up to a match's greatest length ahead:
// a ring of them, not one per position.
constexpr std::size_t ring_size = 512;
static_assert(ring_size > max_match && (ring_size & (ring_size - 1)) == 0);

}  // namespace

std::vector<Token> optimal_parse(const std::uint8_t* data, const MatchTable& table,
                                 const std::vector<Prices>& prices, int every_length_to) {
    const std::size_t m = table.size;
    const std::uint8_t* bytes = data + table.start;
    constexpr std::uint32_t unreached = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t cost[ring_size];
    std::fill(cost, cost + ring_size, unreached);
    auto at = [&cost](std::size_t j) -> std::uint32_t& { return cost[j & (ring_size - 1)]; };
    // How position j was reached: a step of steplength[j] + 1 bytes (1: a
    // literal) from stepdistance[j] bytes back.
    std::vector<std::uint8_t> steplength(m + 1, 0);
    std::vector<std::uint16_t> stepdistance(m + 1, 0);
    auto reach = [&](std::size_t to, std::uint32_t total, int length, std::uint16_t distance) {
        if (total < at(to)) {
            at(to) = total;
            steplength[to] = static_cast<std::uint8_t>(length - 1);
            stepdistance[to] = distance;
        }
    };
    at(0) = 0;
    std::size_t current = 0;
    std::size_t next = 0;  // the first match of position j
    for (std::size_t j = 0; j < m; ++j) {
        const std::size_t pos = table.start + j;
        while (current + 1 < prices.size() && prices[current + 1].from <= pos) ++current;
        const Prices& p = prices[current];
        const std::uint32_t here = at(j);
        at(j) = unreached;  // the ring's place for position j + ring_size
        reach(j + 1, here + p.literal[bytes[j]], 1, 0);
        const std::size_t found = next;
        const int n = table.count[j];
        next += static_cast<std::size_t>(n);
        if (n == 0) continue;
        if (table.match(found + n - 1).length >= table.nice_length) {
            // Taken as found; the positions it covers were not searched.
            const Match c = table.match(found + n - 1);
            reach(j + c.length, here + p.literal[lh5::length_code_offset + c.length] + p.distance[distance_symbol(c.distance - 1u)],
                  c.length, c.distance);
            for (std::size_t k = 1; k < c.length; ++k) {
                at(j + k) = unreached;
                next += table.count[j + k];
            }
            j += c.length - 1u;
            continue;
        }
        int shorter = min_match - 1;
        for (int i = 0; i < n; ++i) {
            const Match c = table.match(found + i);
            const std::uint32_t base = here + p.distance[distance_symbol(c.distance - 1u)];
            const int top = std::min<int>(c.length - 1, every_length_to);
            for (int len = shorter + 1; len <= top; ++len) reach(j + len, base + p.literal[lh5::length_code_offset + len], len, c.distance);
            reach(j + c.length, base + p.literal[lh5::length_code_offset + c.length], c.length, c.distance);
            shorter = c.length;
        }
    }
    // The steps back from the end, counted, then laid out front to back.
    std::size_t count = 0;
    for (std::size_t j = m; j > 0; j -= steplength[j] + 1u) ++count;
    std::vector<Token> tokens(count);
    for (std::size_t j = m; j > 0; j -= steplength[j] + 1u) {
        const int length = steplength[j] + 1;
        tokens[--count] = length == 1 ? Token{bytes[j - 1], 0}
                                      : Token{static_cast<std::uint16_t>(length + lh5::length_code_offset),
                                              static_cast<std::uint16_t>(stepdistance[j] - 1)};
    }
    return tokens;
}

}  // namespace pck
