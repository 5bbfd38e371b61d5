#include "pck_internal.h"

#include <algorithm>
#include <numeric>

namespace pck {

// Package-merge. Level lists hold leaves (symbols) and packages (pairs of
// items of the level below), sorted by weight. The items chosen at the top
// level are a prefix of its list, and the packages in a chosen prefix are made
// of a prefix of the level below, so lengths follow from prefix counts alone.
void limited_lengths(const std::uint32_t* freq, int count, int maxlength, std::uint8_t* lengths) {
    std::vector<int> used;
    for (int s = 0; s < count; ++s) {
        lengths[s] = 0;
        if (freq[s] != 0) used.push_back(s);
    }
    const int n = static_cast<int>(used.size());
    if (n < 2) return;  // nothing, or a single-symbol code of length 0
    std::stable_sort(used.begin(), used.end(), [&](int a, int b) { return freq[a] < freq[b]; });

    struct Item {
        std::uint64_t weight;
        int symbol;  // -1 for a package
    };
    std::vector<std::vector<Item>> levels(maxlength);
    std::vector<Item> leaves(n);
    for (int i = 0; i < n; ++i) leaves[i] = {freq[used[i]], used[i]};
    levels[0] = leaves;
    for (int d = 1; d < maxlength; ++d) {
        const auto& below = levels[d - 1];
        std::vector<Item> packages;
        packages.reserve(below.size() / 2);
        for (std::size_t i = 0; i + 1 < below.size(); i += 2) {
            packages.push_back({below[i].weight + below[i + 1].weight, -1});
        }
        auto& list = levels[d];
        list.reserve(n + packages.size());
        std::size_t a = 0;
        std::size_t b = 0;
        while (a < leaves.size() || b < packages.size()) {
            // Leaves first on equal weight: shorter lists, same optimum.
            if (b == packages.size() || (a < leaves.size() && leaves[a].weight <= packages[b].weight)) {
                list.push_back(leaves[a++]);
            } else {
                list.push_back(packages[b++]);
            }
        }
    }
    std::size_t take = 2 * static_cast<std::size_t>(n) - 2;
    for (int d = maxlength - 1; d >= 0 && take > 0; --d) {
        const auto& list = levels[d];
        std::size_t packages = 0;
        for (std::size_t i = 0; i < take && i < list.size(); ++i) {
            if (list[i].symbol >= 0) {
                ++lengths[list[i].symbol];
            } else {
                ++packages;
            }
        }
        take = 2 * packages;
    }
}

}  // namespace pck
