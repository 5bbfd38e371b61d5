#include <limits>

#include "pck_internal.h"

namespace pck {

std::vector<Token> optimal_parse(const std::uint8_t* data, const MatchTable& table,
                                 const std::vector<Prices>& prices) {
    const std::size_t m = table.size;
    const std::uint8_t* bytes = data + table.start;
    constexpr std::uint32_t unreached = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> cost(m + 1, unreached);
    std::vector<Match> step(m + 1, Match{0, 0});  // how position j was reached: length 1 = literal
    cost[0] = 0;
    std::size_t current = 0;
    for (std::size_t j = 0; j < m; ++j) {
        const std::size_t pos = table.start + j;
        while (current + 1 < prices.size() && prices[current + 1].from <= pos) ++current;
        const Prices& p = prices[current];
        const std::uint32_t here = cost[j];
        const std::uint32_t literal = here + p.literal[bytes[j]];
        if (literal < cost[j + 1]) {
            cost[j + 1] = literal;
            step[j + 1] = {1, 0};
        }
        const Match* found = table.matches.data() + table.first[j];
        const int n = static_cast<int>(table.first[j + 1] - table.first[j]);
        if (n == 0) continue;
        if (found[n - 1].length >= table.nice_length) {
            // Taken as found; the positions it covers were not searched.
            const Match c = found[n - 1];
            const std::uint32_t total = here + p.literal[253 + c.length] + p.distance[distance_symbol(c.distance - 1u)];
            if (total < cost[j + c.length]) {
                cost[j + c.length] = total;
                step[j + c.length] = c;
            }
            j += c.length - 1u;
            continue;
        }
        int shorter = min_match - 1;
        for (int i = 0; i < n; ++i) {
            const Match c = found[i];
            const std::uint32_t base = here + p.distance[distance_symbol(c.distance - 1u)];
            for (int len = shorter + 1; len <= c.length; ++len) {
                const std::uint32_t total = base + p.literal[253 + len];
                if (total < cost[j + len]) {
                    cost[j + len] = total;
                    step[j + len] = {static_cast<std::uint16_t>(len), c.distance};
                }
            }
            shorter = c.length;
        }
    }
    std::vector<Token> reversed;
    for (std::size_t j = m; j > 0;) {
        const Match s = step[j];
        if (s.length == 1) {
            reversed.push_back({bytes[j - 1], 0});
        } else {
            reversed.push_back({static_cast<std::uint16_t>(s.length + 253), static_cast<std::uint16_t>(s.distance - 1)});
        }
        j -= s.length;
    }
    return std::vector<Token>(reversed.rbegin(), reversed.rend());
}

}  // namespace pck
