#include "pck_internal.h"

#include <algorithm>

namespace pck {

namespace {

constexpr int hash_bits = 15;
constexpr int hash_size = 1 << hash_bits;
constexpr int max_chain = 1024;
constexpr int lazy_limit = 128;     // a match this long is taken without a look one byte on
constexpr int far_for_three = 4096; // a 3-byte match further back costs about as much as 3 literals

class Matcher {
public:
    Matcher(const std::uint8_t* data, std::size_t size)
        : data_(data), size_(size), head_(hash_size, -1), prev_(window_size, -1) {}

    // Adds position pos to the chains (needs 3 bytes from pos on).
    void insert(std::size_t pos) {
        if (pos + 2 >= size_) return;
        const unsigned h = hash(pos);
        prev_[pos & (window_size - 1)] = head_[h];
        head_[h] = static_cast<std::int64_t>(pos);
    }

    // Longest earlier match at pos within reach; length 0 when under 3 bytes.
    int longest(std::size_t pos, int& distance) const {
        const std::size_t avail = size_ - pos;
        const int limit = static_cast<int>(std::min<std::size_t>(avail, max_match));
        if (limit < min_match) return 0;
        int best = min_match - 1;
        std::int64_t cand = head_[hash(pos)];
        const std::uint8_t* here = data_ + pos;
        for (int chain = max_chain; cand >= 0 && chain > 0; --chain) {
            const std::int64_t back = static_cast<std::int64_t>(pos) - cand;
            if (back > max_distance || back <= 0) break;
            const std::uint8_t* there = data_ + cand;
            if (there[best] == here[best] && there[0] == here[0] && there[1] == here[1]) {
                int len = 2;
                while (len < limit && there[len] == here[len]) ++len;
                if (len > best && !(len == min_match && back > far_for_three)) {
                    best = len;
                    distance = static_cast<int>(back);
                    if (len == limit) break;
                }
            }
            cand = prev_[cand & (window_size - 1)];
        }
        return best >= min_match ? best : 0;
    }

private:
    unsigned hash(std::size_t pos) const {
        const std::uint32_t three = (static_cast<std::uint32_t>(data_[pos]) << 16) |
                                    (static_cast<std::uint32_t>(data_[pos + 1]) << 8) | data_[pos + 2];
        return (three * 2654435761u) >> (32 - hash_bits);
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::vector<std::int64_t> head_;
    std::vector<std::int64_t> prev_;
};

}  // namespace

std::vector<Token> parse(const std::uint8_t* data, std::size_t size, const PckProgress& progress) {
    std::vector<Token> tokens;
    tokens.reserve(size / 2 + 16);
    Matcher matcher(data, size);
    auto literal = [&](std::size_t pos) { tokens.push_back({data[pos], 0}); };
    auto match = [&](int len, int distance) {
        tokens.push_back({static_cast<std::uint16_t>(len + 253), static_cast<std::uint16_t>(distance - 1)});
    };

    std::size_t pos = 0;
    std::size_t reported = 0;
    int distance = 0;
    int len = size ? matcher.longest(0, distance) : 0;
    matcher.insert(0);
    while (pos < size) {
        if (progress && pos - reported >= (1u << 20)) {
            progress(pos, size);
            reported = pos;
        }
        if (len == 0) {
            literal(pos);
            ++pos;
            if (pos < size) {
                len = matcher.longest(pos, distance);
                matcher.insert(pos);
            }
            continue;
        }
        if (len < lazy_limit && pos + 1 < size) {
            int nextdistance = 0;
            const int nextlen = matcher.longest(pos + 1, nextdistance);
            matcher.insert(pos + 1);
            if (nextlen > len) {
                literal(pos);
                ++pos;
                len = nextlen;
                distance = nextdistance;
                continue;
            }
            match(len, distance);
            for (std::size_t p = pos + 2; p < pos + static_cast<std::size_t>(len); ++p) matcher.insert(p);
        } else {
            match(len, distance);
            for (std::size_t p = pos + 1; p < pos + static_cast<std::size_t>(len); ++p) matcher.insert(p);
        }
        pos += static_cast<std::size_t>(len);
        len = 0;
        if (pos < size) {
            len = matcher.longest(pos, distance);
            matcher.insert(pos);
        }
    }
    return tokens;
}

}  // namespace pck
