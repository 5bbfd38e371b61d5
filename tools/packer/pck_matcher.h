// The earlier occurrences of the bytes at a position within the 8 KB window,
// found along hash chains of six bytes beside the nearest occurrences of the
// first three and four (so that short matches are still found while the
// chains hold only positions that can give longer ones), or
// in a binary tree of the window's strings under each four-byte hash, which
// reaches the longer matches after a few comparisons where a chain would
// try every occurrence.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pck_internal.h"

namespace pck {

class Matcher {
public:
    Matcher(const std::uint8_t* data, std::size_t size, Finder finder, int depth, int goodlength)
        : data_(data),
          size_(size),
          finder_(finder),
          maxchain_(depth),
          goodlength_(goodlength),
          head_(hash_size, none),
          prev_(finder == Finder::tree4 ? 2 * window_size : window_size, none) {
        nearest3_.assign(hash_size, none);
        if (finder_ == Finder::chains6) nearest4_.assign(hash_size, none);
    }

    // Adds position pos without a search (needs 3 bytes from pos on).
    void insert(std::size_t pos) {
        if (finder_ == Finder::tree4) {
            Match unused[max_match];
            (void)tree(pos, 0, unused, 0, 0);
            return;
        }
        insert_chain(pos);
    }

    // Adds position pos after the search: the matches at pos that are longer
    // than every one found before them, shortest first, up to limit bytes,
    // the search ending at one of goodlength; returns their number (room for
    // 254 needed). Along the chains each is the nearest of its length.
    // Positions before pos must have been added, pos itself not yet.
    int find(std::size_t pos, int limit, Match* out) {
        limit = static_cast<int>(std::min<std::size_t>({static_cast<std::size_t>(limit), size_ - pos,
                                                         static_cast<std::size_t>(max_match)}));
        if (limit < min_match) {
            insert(pos);
            return 0;
        }
        int count = 0;
        int best = min_match - 1;
        const std::uint8_t* here = data_ + pos;
        {
            const std::uint32_t near = nearest3_[hash(pos)];
            const std::size_t back = pos - near;
            if (near != none && back <= static_cast<std::size_t>(max_distance) && back != 0) {
                const std::uint8_t* there = data_ + near;
                if (there[0] == here[0] && there[1] == here[1] && there[2] == here[2]) {
                    best = common_length(there, here, limit);
                    out[count++] = {static_cast<std::uint16_t>(best), static_cast<std::uint16_t>(back)};
                }
            }
        }
        if (finder_ == Finder::chains6 && pos + 3 < size_ && best < limit) {
            // The nearest four-byte match, when longer than the three-byte one.
            const std::uint32_t near = nearest4_[hash4(pos)];
            const std::size_t back = pos - near;
            if (near != none && back <= static_cast<std::size_t>(max_distance) && back != 0) {
                const std::uint8_t* there = data_ + near;
                if (there[best] == here[best] && std::memcmp(there, here, 4) == 0) {
                    const int len = common_length(there, here, limit);
                    if (len > best) {
                        best = len;
                        out[count++] = {static_cast<std::uint16_t>(best), static_cast<std::uint16_t>(back)};
                    }
                }
            }
        }
        if (finder_ == Finder::tree4) return tree(pos, limit, out, count, best);
        if (count == 0 || (best < limit && best < goodlength_)) count = chain(pos, limit, out, count, best);
        insert_chain(pos);
        return count;
    }

private:
    void insert_chain(std::size_t pos) {
        if (pos + 2 >= size_) return;
        nearest3_[hash(pos)] = static_cast<std::uint32_t>(pos);
        if (pos + 3 >= size_) return;
        nearest4_[hash4(pos)] = static_cast<std::uint32_t>(pos);
        if (pos + 5 >= size_) return;
        const unsigned h = hash6(pos);
        prev_[pos & (window_size - 1)] = head_[h];
        head_[h] = static_cast<std::uint32_t>(pos);
    }

    // Walks the chain of pos for matches longer than best.
    int chain(std::size_t pos, int limit, Match* out, int count, int best) const {
        const std::uint8_t* here = data_ + pos;
        std::uint32_t cand = pos + 5 < size_ ? head_[hash6(pos)] : none;
        const std::uint32_t* const prev = prev_.data();
        const std::uint8_t* const data = data_;
        for (int chain = maxchain_; cand != none && chain > 0; --chain) {
            const std::size_t back = pos - cand;
            if (back > static_cast<std::size_t>(max_distance) || back == 0) break;
            const std::uint8_t* there = data + cand;
            if (there[best] == here[best] && there[0] == here[0] && there[1] == here[1]) {
                const int len = common_length(there, here, limit);
                if (len > best) {
                    best = len;
                    out[count++] = {static_cast<std::uint16_t>(len), static_cast<std::uint16_t>(back)};
                    if (len == limit || len >= goodlength_) break;
                }
            }
            cand = prev[cand & (window_size - 1)];
        }
        return count;
    }

    // Adds pos to the tree under its four-byte hash, which it roots, and
    // reports the matches longer than best met on the way down (lengths cut
    // to limit). Going down, the nodes of strings below pos's go to its
    // left, those above to its right; a node equal to it for all the bytes
    // compared (up to 256, or the input's end) gives its place to pos. At
    // most maxchain_ nodes are visited; an older node cuts the tree there.
    int tree(std::size_t pos, int limit, Match* out, int count, int best) {
        if (pos + 3 >= size_) return count;
        const std::uint8_t* const here = data_ + pos;
        const std::uint32_t room = static_cast<std::uint32_t>(std::min<std::size_t>(size_ - pos, max_match));
        const unsigned h = hash4(pos);
        std::uint32_t node = head_[h];
        head_[h] = static_cast<std::uint32_t>(pos);
        nearest3_[hash(pos)] = static_cast<std::uint32_t>(pos);
        std::uint32_t* const pairs = prev_.data();
        std::uint32_t* left = pairs + 2 * (pos & (window_size - 1));
        std::uint32_t* right = left + 1;
        std::uint32_t leftlen = 0;   // bytes every string on the left shares with here
        std::uint32_t rightlen = 0;  // the same on the right
        for (int visits = maxchain_;; --visits) {
            const std::size_t back = pos - node;
            if (node == none || back > static_cast<std::size_t>(max_distance) || back == 0 || visits == 0) {
                *left = *right = none;
                return count;
            }
            std::uint32_t* const pair = pairs + 2 * (node & (window_size - 1));
            const std::uint8_t* const there = data_ + node;
            std::uint32_t len = std::min(leftlen, rightlen);
            if (there[len] == here[len]) {
                len = len + 1 + static_cast<std::uint32_t>(
                                    common_length(there + len + 1, here + len + 1, static_cast<int>(room - len - 1)));
                const int found = std::min(static_cast<int>(len), limit);
                if (found > best && found >= min_match) {
                    best = found;
                    out[count++] = {static_cast<std::uint16_t>(found), static_cast<std::uint16_t>(back)};
                }
                if (len == room) {
                    *left = pair[0];
                    *right = pair[1];
                    return count;
                }
            }
            if (there[len] < here[len]) {
                *left = node;
                left = pair + 1;
                node = *left;
                leftlen = len;
            } else {
                *right = node;
                right = pair;
                node = *right;
                rightlen = len;
            }
        }
    }

    static constexpr int hash_bits = 15;

    // Bytes in common from the start, at most limit; eight at a time.
    static int common_length(const std::uint8_t* a, const std::uint8_t* b, int limit) {
        int len = 0;
        while (len + 8 <= limit) {
            std::uint64_t x = 0;
            std::uint64_t y = 0;
            std::memcpy(&x, a + len, 8);
            std::memcpy(&y, b + len, 8);
            if (x != y) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
                return len + (__builtin_ctzll(x ^ y) >> 3);
#else
                break;
#endif
            }
            len += 8;
        }
        while (len < limit && a[len] == b[len]) ++len;
        return len;
    }
    static constexpr int hash_size = 1 << hash_bits;

    unsigned hash4(std::size_t pos) const {
        std::uint32_t four;
        std::memcpy(&four, data_ + pos, 4);
        return (four * 2654435761u) >> (32 - hash_bits);
    }

    unsigned hash6(std::size_t pos) const {
        std::uint64_t six = 0;
        std::memcpy(&six, data_ + pos, 6);
        return static_cast<unsigned>((six * 0x9E3779B97F4A7C15ull) >> (64 - hash_bits));
    }

    unsigned hash(std::size_t pos) const {
        const std::uint32_t three = (static_cast<std::uint32_t>(data_[pos]) << 16) |
                                    (static_cast<std::uint32_t>(data_[pos + 1]) << 8) | data_[pos + 2];
        return (three * 2654435761u) >> (32 - hash_bits);
    }

    const std::uint8_t* data_;
    std::size_t size_;
    Finder finder_;
    int maxchain_;  // links of a chain, or nodes of the tree, tried at most
    int goodlength_;
    // Positions as 32 bits (inputs stay below 2 GiB), so that the chains
    // take less cache.
    static constexpr std::uint32_t none = 0xFFFFFFFF;
    std::vector<std::uint32_t> head_;
    std::vector<std::uint32_t> prev_;      // the chains' links, or the tree's pairs of children
    std::vector<std::uint32_t> nearest3_;  // last position of each three
    std::vector<std::uint32_t> nearest4_;  // beside six-byte chains: last position of each four
};

}  // namespace pck
