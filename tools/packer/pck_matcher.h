// Hash chains over the input: the earlier occurrences of the three (or four)
// bytes at a position, nearest first, within the 8 KB window. With chains of
// four bytes the nearest occurrence of the first three is kept apart, so
// that the short matches are still found while the chains hold only the
// positions that can give longer ones.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pck_internal.h"

namespace pck {

class Matcher {
public:
    Matcher(const std::uint8_t* data, std::size_t size, int maxchain, int goodlength, int chainbytes)
        : data_(data),
          size_(size),
          maxchain_(maxchain),
          goodlength_(goodlength),
          chainbytes_(chainbytes),
          head_(hash_size, none),
          prev_(window_size, none) {
        if (chainbytes_ == 4) nearest3_.assign(hash_size, none);
    }

    // Adds position pos to the chains (needs 3 bytes from pos on).
    void insert(std::size_t pos) {
        if (pos + 2 >= size_) return;
        if (chainbytes_ == 4) {
            nearest3_[hash(pos)] = static_cast<std::uint32_t>(pos);
            if (pos + 3 >= size_) return;
        }
        const unsigned h = chainbytes_ == 4 ? hash4(pos) : hash(pos);
        prev_[pos & (window_size - 1)] = head_[h];
        head_[h] = static_cast<std::uint32_t>(pos);
    }

    // The matches at pos that are longer than every nearer one, shortest
    // first, up to limit bytes, the search ending at one of goodlength;
    // returns their number (room for 254 needed).
    // Positions before pos must have been inserted, pos itself not yet.
    int candidates(std::size_t pos, int limit, Match* out) const {
        limit = static_cast<int>(std::min<std::size_t>({static_cast<std::size_t>(limit), size_ - pos,
                                                         static_cast<std::size_t>(max_match)}));
        if (limit < min_match) return 0;
        int count = 0;
        int best = min_match - 1;
        const std::uint8_t* here = data_ + pos;
        std::uint32_t cand = head_[hash(pos)];
        if (chainbytes_ == 4) {
            const std::uint32_t near = nearest3_[hash(pos)];
            const std::size_t back = pos - near;
            if (near != none && back <= static_cast<std::size_t>(max_distance) && back != 0) {
                const std::uint8_t* there = data_ + near;
                if (there[0] == here[0] && there[1] == here[1] && there[2] == here[2]) {
                    best = common_length(there, here, limit);
                    out[count++] = {static_cast<std::uint16_t>(best), static_cast<std::uint16_t>(back)};
                    if (best == limit || best >= goodlength_) return count;
                }
            }
            cand = pos + 3 < size_ ? head_[hash4(pos)] : none;
        }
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

private:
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

    unsigned hash(std::size_t pos) const {
        const std::uint32_t three = (static_cast<std::uint32_t>(data_[pos]) << 16) |
                                    (static_cast<std::uint32_t>(data_[pos + 1]) << 8) | data_[pos + 2];
        return (three * 2654435761u) >> (32 - hash_bits);
    }

    const std::uint8_t* data_;
    std::size_t size_;
    int maxchain_;
    int goodlength_;
    int chainbytes_;
    // Positions as 32 bits (inputs stay below 2 GiB), so that the chains
    // take less cache.
    static constexpr std::uint32_t none = 0xFFFFFFFF;
    std::vector<std::uint32_t> head_;
    std::vector<std::uint32_t> prev_;
    std::vector<std::uint32_t> nearest3_;  // chains of four bytes: last position of each three
};

}  // namespace pck
