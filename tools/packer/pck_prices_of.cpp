/*
 * Turns a block plan into bit prices valid from input position from: a symbol's code length, 1 for
 * the lone symbol of a single-symbol tree, or a guess for unused ones; distance prices add the s -
 * 1 extra bits of symbols above 1.
 */
#include "pck_internal.h"

namespace pck {

namespace {

// Guesses for symbols the earlier code did not use.
constexpr std::uint8_t unseen_literal = 14;
constexpr std::uint8_t unseen_distance = 8;

}  // namespace

Prices prices_of(const BlockPlan& plan, std::size_t from) {
    Prices p;
    p.from = from;
    for (int s = 0; s < literal_symbols; ++s) {
        p.literal[s] = plan.literal[s] ? plan.literal[s] : (s == plan.single_literal ? 1 : unseen_literal);
    }
    for (int s = 0; s < distance_symbols; ++s) {
        const int code = plan.distance[s] ? plan.distance[s] : (s == plan.single_distance ? 1 : unseen_distance);
        p.distance[s] = static_cast<std::uint8_t>(code + (s > 1 ? s - 1 : 0));
    }
    return p;
}

}  // namespace pck
