#include <algorithm>
#include <cmath>
#include <utility>

#include "pck_internal.h"
#include "pck_matcher.h"

namespace {

using pck::Frequencies;
using pck::Token;

constexpr std::size_t min_split = 512;  // smallest part a block is split into
constexpr int max_split_depth = 12;
constexpr int split_candidates = 16;

void add_range(Frequencies& f, const Token* tokens, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) f.add(tokens[i]);
}

Frequencies difference(const Frequencies& whole, const Frequencies& part) {
    Frequencies rest;
    for (int s = 0; s < pck::literal_symbols; ++s) rest.literal[s] = whole.literal[s] - part.literal[s];
    for (int s = 0; s < pck::distance_symbols; ++s) rest.distance[s] = whole.distance[s] - part.distance[s];
    return rest;
}

// n log2 n for the counts of one block (at most max_block_symbols), looked
// up: the split search weighs thousands of candidate blocks.
float n_log2_n(std::uint32_t n) {
    static const std::vector<float> table = [] {
        std::vector<float> t(pck::max_block_symbols + 1, 0.0f);
        for (std::size_t i = 1; i < t.size(); ++i) t[i] = static_cast<float>(i * std::log2(static_cast<double>(i)));
        return t;
    }();
    return n < table.size() ? table[n] : static_cast<float>(n * std::log2(static_cast<double>(n)));
}

double entropy_bits(const std::uint32_t* freq, int count, double& tablebits) {
    std::uint32_t total = 0;
    double sum = 0;
    for (int s = 0; s < count; ++s) {
        if (freq[s] == 0) continue;
        total += freq[s];
        sum += n_log2_n(freq[s]);
        tablebits += 4;
    }
    return total > 0 ? n_log2_n(total) - sum : 0;
}

// A quick estimate of a block's size for choosing where to split.
double estimate(const Frequencies& f) {
    double tablebits = 60;
    double bits = entropy_bits(f.literal, pck::literal_symbols, tablebits);
    bits += entropy_bits(f.distance, pck::distance_symbols, tablebits);
    for (int s = 2; s < pck::distance_symbols; ++s) bits += static_cast<double>(f.distance[s]) * (s - 1);
    return bits + tablebits;
}

// Splits tokens[from, to) where the estimate says two blocks beat one and the
// exact sizes agree; appends the chosen blocks.
void split(const Token* tokens, std::size_t from, std::size_t to, const Frequencies& whole, int depth,
           std::vector<std::pair<std::size_t, std::size_t>>& blocks) {
    const std::size_t n = to - from;
    if (n < 2 * min_split || depth >= max_split_depth) {
        blocks.emplace_back(from, to);
        return;
    }
    Frequencies left;
    std::size_t counted = from;
    double bestcost = estimate(whole);
    std::size_t best = 0;
    for (int j = 1; j < split_candidates; ++j) {
        const std::size_t at = from + n * j / split_candidates;
        if (at - from < min_split || to - at < min_split) continue;
        add_range(left, tokens, counted, at);
        counted = at;
        const double cost = estimate(left) + estimate(difference(whole, left));
        if (cost < bestcost) {
            bestcost = cost;
            best = at;
        }
    }
    if (best == 0) {
        blocks.emplace_back(from, to);
        return;
    }
    Frequencies first;
    add_range(first, tokens, from, best);
    const Frequencies second = difference(whole, first);
    const std::uint64_t together = pck::plan_block(whole).bits;
    const std::uint64_t apart = pck::plan_block(first).bits + pck::plan_block(second).bits;
    if (apart >= together) {
        blocks.emplace_back(from, to);
        return;
    }
    split(tokens, from, best, first, depth + 1, blocks);
    split(tokens, best, to, second, depth + 1, blocks);
}

struct StretchBitsWithSize {
    pck::StretchBits stretch;
    std::uint64_t bits = 0;
};

struct Encoding {
    std::vector<Token> tokens;
    std::vector<std::pair<std::size_t, std::size_t>> blocks;  // token ranges
    std::vector<pck::BlockPlan> plans;
    std::uint64_t bits = 0;
};

enum class Splitting { where_it_pays, none };

// Blocks of at most 65,535 symbols, as even as possible, each split further
// where its tables pay off (unless none: the first prices' blocks, whose
// codes guide the parse of least cost about as well unsplit); and their codes.
Encoding arrange(std::vector<Token> tokens, Splitting splitting = Splitting::where_it_pays) {
    Encoding e;
    e.tokens = std::move(tokens);
    const std::size_t total = e.tokens.size();
    const std::size_t spans = (total + pck::max_block_symbols - 1) / pck::max_block_symbols;
    for (std::size_t i = 0; i < spans; ++i) {
        const std::size_t from = total * i / spans;
        const std::size_t to = total * (i + 1) / spans;
        if (splitting == Splitting::none) {
            e.blocks.emplace_back(from, to);
            continue;
        }
        Frequencies whole;
        add_range(whole, e.tokens.data(), from, to);
        split(e.tokens.data(), from, to, whole, 0, e.blocks);
    }
    for (const auto& [from, to] : e.blocks) {
        Frequencies f;
        add_range(f, e.tokens.data(), from, to);
        e.plans.push_back(pck::plan_block(f));
        e.bits += e.plans.back().bits;
    }
    return e;
}

// The prices of each block's code, from the first input byte the block covers.
std::vector<pck::Prices> prices_of(const Encoding& e, std::size_t start) {
    std::vector<pck::Prices> prices;
    std::size_t position = start;
    std::size_t token = 0;
    for (std::size_t b = 0; b < e.blocks.size(); ++b) {
        prices.push_back(pck::prices_of(e.plans[b], position));
        for (; token < e.blocks[b].second; ++token) {
            const Token t = e.tokens[token];
            position += t.symbol < 256 ? 1 : t.symbol - unsigned{lh5::length_code_offset};
        }
    }
    return prices;
}

// One stretch: its matches (the matcher first sees the window before it, so
// the stretch is parsed as if everything before had been), a quick parse for
// the first prices, then parses of least cost under the prices of the
// previous one while they make the stream smaller. Only one parse's tokens
// are held at a time: the one a later parse does not beat is made again.
Encoding encode(const std::uint8_t* data, std::size_t size, std::size_t start, const pck::Effort& effort) {
    pck::MatchTable table;
    {
        pck::Matcher matcher(data, size, effort.finder, effort.max_chain, effort.good_length);
        for (std::size_t p = start - std::min<std::size_t>(start, pck::window_size); p < start; ++p) {
            matcher.insert(p);
        }
        pck::collect_matches(matcher, start, std::min(pck::stretch_size, size - start), effort.nice_length, table);
    }
    Encoding best = arrange(pck::lazy_parse(data, table),
                            effort.pricing_passes > 0 ? Splitting::none : Splitting::where_it_pays);
    std::vector<pck::Prices> bestprices;  // of the parse that made best; none: the quick parse
    for (int pass = 0; pass < effort.pricing_passes; ++pass) {
        std::vector<pck::Prices> prices = prices_of(best, start);
        const std::uint64_t bestbits = best.bits;
        best = Encoding();
        Encoding next = arrange(pck::optimal_parse(data, table, prices, effort.every_length_to));
        if (next.bits >= bestbits) {
            best = arrange(bestprices.empty() ? pck::lazy_parse(data, table)
                                              : pck::optimal_parse(data, table, bestprices, effort.every_length_to));
            break;
        }
        best = std::move(next);
        bestprices = std::move(prices);
    }
    return best;
}

StretchBitsWithSize bits_of(const Encoding& e) {
    StretchBitsWithSize out;
    out.bits = e.bits;
    out.stretch.bytes.reserve(static_cast<std::size_t>(e.bits / 8) + 1);
    pck::BitWriter bits(out.stretch.bytes);
    for (std::size_t b = 0; b < e.blocks.size(); ++b) {
        const auto [from, to] = e.blocks[b];
        pck::write_block(bits, e.plans[b], e.tokens.data() + from, to - from);
    }
    out.stretch.tailcount = bits.pending_count();
    out.stretch.tail = bits.pending_bits();
    if (!e.plans.empty()) {
        const pck::BlockPlan& last = e.plans.back();
        out.stretch.ends_in_bitless_symbols =
            last.single_literal >= 0 && last.single_distance >= 0 && last.single_distance <= 1;
    }
    return out;
}

}  // namespace

namespace pck {

Effort effort_of(PckLevel level) {
    // normal: the nearest three- and four-byte matches and 32 links of
    // six-byte hash chains (on four bytes, text floods the chains with
    // candidates too short to matter), searches that end at 64 bytes (at 16,
    // repetitive programs lose their longer matches), one parse of least cost
    // under the quick parse's prices, cut lengths tried up to 8 bytes.
    // best: up to 64 nodes of a binary tree under each four-byte hash (the
    // longest matches a chain would miss), every length, parsed again under
    // the block codes of the previous parse while that pays, up to 4 times.
    if (level == PckLevel::best) return {Finder::tree4, 64, max_match, max_match, 4, max_match};
    return {Finder::chains6, 32, 64, 64, 1, 8};
}

}  // namespace pck

namespace pck {

StretchBits encode_stretch(const std::uint8_t* view, std::size_t viewsize, std::size_t start, PckLevel level) {
    StretchBitsWithSize out = bits_of(encode(view, viewsize, start, effort_of(level)));
    if (level == PckLevel::best) {
        // The long chains' parse is not smaller on every stretch: the
        // strongest level keeps whichever of the two is.
        StretchBitsWithSize normal = bits_of(encode(view, viewsize, start, effort_of(PckLevel::normal)));
        if (normal.bits < out.bits) out = std::move(normal);
    }
    return std::move(out.stretch);
}

}  // namespace pck
