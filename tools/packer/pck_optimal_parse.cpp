#include <limits>

#include "pck_internal.h"
#include "pck_matcher.h"

namespace pck {

namespace {

constexpr std::size_t segment_size = 1 << 20;  // bounds the cost arrays; matches never cross a segment end
constexpr int max_chain = 64;
constexpr int nice_length = 192;  // a match this long is taken as found

}  // namespace

std::vector<Token> optimal_parse(const std::uint8_t* data, std::size_t size, const std::vector<Prices>& prices,
                                 const PckProgress& progress) {
    std::vector<Token> tokens;
    tokens.reserve(size / 3 + 16);
    Matcher matcher(data, size, max_chain);
    constexpr std::uint32_t unreached = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> cost;
    std::vector<std::uint16_t> steplength;  // how position j was reached: 1 = literal
    std::vector<std::uint16_t> stepdistance;
    std::vector<Token> reversed;
    Matcher::Candidate found[max_match];
    std::size_t current = 0;

    for (std::size_t start = 0; start < size; start += segment_size) {
        const std::size_t m = std::min(segment_size, size - start);
        cost.assign(m + 1, unreached);
        steplength.assign(m + 1, 0);
        stepdistance.assign(m + 1, 0);
        cost[0] = 0;
        for (std::size_t j = 0; j < m; ++j) {
            const std::size_t pos = start + j;
            while (current + 1 < prices.size() && prices[current + 1].from <= pos) ++current;
            const Prices& p = prices[current];
            const int n = matcher.candidates(pos, static_cast<int>(m - j), found);
            matcher.insert(pos);
            const std::uint32_t here = cost[j];
            const std::uint32_t literal = here + p.literal[data[pos]];
            if (literal < cost[j + 1]) {
                cost[j + 1] = literal;
                steplength[j + 1] = 1;
            }
            if (n == 0) continue;
            if (found[n - 1].length >= nice_length) {
                const auto& c = found[n - 1];
                const std::uint32_t total = here + p.literal[253 + c.length] + p.distance[distance_symbol(c.distance - 1)];
                if (total < cost[j + c.length]) {
                    cost[j + c.length] = total;
                    steplength[j + c.length] = static_cast<std::uint16_t>(c.length);
                    stepdistance[j + c.length] = static_cast<std::uint16_t>(c.distance);
                }
                for (int k = 1; k < c.length; ++k) matcher.insert(pos + k);
                j += static_cast<std::size_t>(c.length) - 1;
                continue;
            }
            int shorter = min_match - 1;
            for (int i = 0; i < n; ++i) {
                const auto& c = found[i];
                const std::uint32_t base = here + p.distance[distance_symbol(c.distance - 1)];
                for (int len = shorter + 1; len <= c.length; ++len) {
                    const std::uint32_t total = base + p.literal[253 + len];
                    if (total < cost[j + len]) {
                        cost[j + len] = total;
                        steplength[j + len] = static_cast<std::uint16_t>(len);
                        stepdistance[j + len] = static_cast<std::uint16_t>(c.distance);
                    }
                }
                shorter = c.length;
            }
        }
        reversed.clear();
        for (std::size_t j = m; j > 0;) {
            const int len = steplength[j];
            if (len == 1) {
                reversed.push_back({data[start + j - 1], 0});
            } else {
                reversed.push_back({static_cast<std::uint16_t>(len + 253),
                                    static_cast<std::uint16_t>(stepdistance[j] - 1)});
            }
            j -= static_cast<std::size_t>(len);
        }
        tokens.insert(tokens.end(), reversed.rbegin(), reversed.rend());
        if (progress) progress(start + m, size);
    }
    return tokens;
}

}  // namespace pck
