#include "pck_internal.h"

#include <algorithm>

namespace pck {

// Package-merge. Level lists hold leaves (symbols) and packages (pairs of
// items of the level below), sorted by weight. The items chosen at the top
// level are a prefix of its list, and the packages in a chosen prefix are made
// of a prefix of the level below, so lengths follow from prefix counts alone.
void limited_lengths(const std::uint32_t* freq, int count, int maxlength, std::uint8_t* lengths) {
    struct Item {
        std::uint64_t weight;
        int symbol;  // -1 for a package
    };
    thread_local std::vector<Item> leaves;
    thread_local std::vector<Item> storage;
    thread_local std::vector<std::size_t> levelsize;
    leaves.clear();
    for (int s = 0; s < count; ++s) {
        lengths[s] = 0;
        if (freq[s] != 0) leaves.push_back({freq[s], s});
    }
    const std::size_t n = leaves.size();
    if (n < 2) return;  // nothing, or a single-symbol code of length 0
    std::stable_sort(leaves.begin(), leaves.end(), [](const Item& a, const Item& b) { return a.weight < b.weight; });

    // Level d occupies storage[d * stride, d * stride + levelsize[d]); a level
    // holds at most n leaves and n - 1 packages.
    const std::size_t stride = 2 * n;
    storage.resize(stride * static_cast<std::size_t>(maxlength));
    levelsize.assign(static_cast<std::size_t>(maxlength), 0);
    std::copy(leaves.begin(), leaves.end(), storage.begin());
    levelsize[0] = n;
    for (int d = 1; d < maxlength; ++d) {
        const Item* below = storage.data() + (d - 1) * stride;
        const std::size_t packages = levelsize[d - 1] / 2;
        Item* list = storage.data() + d * stride;
        std::size_t size = 0;
        std::size_t a = 0;
        std::size_t b = 0;
        while (a < n || b < packages) {
            // Leaves first on equal weight: shorter lists, same optimum.
            const std::uint64_t packaged = b < packages ? below[2 * b].weight + below[2 * b + 1].weight : 0;
            if (b == packages || (a < n && leaves[a].weight <= packaged)) {
                list[size++] = leaves[a++];
            } else {
                list[size++] = {packaged, -1};
                ++b;
            }
        }
        levelsize[d] = size;
    }
    std::size_t take = 2 * n - 2;
    for (int d = maxlength - 1; d >= 0 && take > 0; --d) {
        const Item* list = storage.data() + d * stride;
        std::size_t packages = 0;
        for (std::size_t i = 0; i < take && i < levelsize[d]; ++i) {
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
