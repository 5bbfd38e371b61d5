/*
 * Chooses code lengths for a block's literal, length-code and distance trees and counts the bits
 * the block would take when written. A tree with fewer than two used symbols is sent as a single
 * symbol; otherwise lengths are limited to max_code_length, and the cost adds the tree's own
 * description plus each symbol's frequency times its length. The literal lengths are described
 * through the length-code tree, whose frequencies come from lengthcode_items.
 */
#include "pck_internal.h"

namespace pck {

namespace {

int only_symbol(const std::uint32_t* freq, int count) {
    int found = -1;
    for (int s = 0; s < count; ++s) {
        if (freq[s] == 0) continue;
        if (found >= 0) return -1;
        found = s;
    }
    return found < 0 ? 0 : found;  // no symbol at all: any single symbol will do
}

bool several_used(const std::uint32_t* freq, int count) {
    int used = 0;
    // Counting stops once two used symbols are seen.
    for (int s = 0; s < count && used < 2; ++s) used += freq[s] != 0;
    return used >= 2;
}

}  // namespace

BlockPlan plan_block(const Frequencies& freq) {
    BlockPlan plan;
    std::uint64_t bits = 16;  // symbol count

    if (!several_used(freq.literal, literal_symbols)) {
        plan.single_literal = only_symbol(freq.literal, literal_symbols);
        plan.single_lengthcode = 0;
        // These are the bits write_block puts for a single literal: an empty length-code count,
        // its symbol, an empty literal count and the literal itself.
        bits += 5 + 5 + 9 + 9;
    } else {
        limited_lengths(freq.literal, literal_symbols, max_code_length, plan.literal);
        LengthItem items[literal_symbols];
        const int n = lengthcode_items(plan.literal, sent_count(plan.literal, literal_symbols), items);
        std::uint32_t lengthfreq[lengthcode_symbols] = {};
        std::uint64_t extrabits = 0;
        for (int i = 0; i < n; ++i) {
            ++lengthfreq[items[i].symbol];
            extrabits += items[i].extrabits;
        }
        // 9 bits for the count of literal lengths sent, plus every length item's extra bits.
        bits += 9 + extrabits;
        if (!several_used(lengthfreq, lengthcode_symbols)) {
            plan.single_lengthcode = only_symbol(lengthfreq, lengthcode_symbols);
            bits += 5 + 5;
        } else {
            limited_lengths(lengthfreq, lengthcode_symbols, max_code_length, plan.lengthcode);
            // With a null writer send_small_lengths only counts bits; 5 count bits, and special 3
            // adds a zero-run field after the third length.
            bits += send_small_lengths(nullptr, plan.lengthcode, lengthcode_symbols, 5, 3);
            for (int s = 0; s < lengthcode_symbols; ++s) {
                bits += static_cast<std::uint64_t>(lengthfreq[s]) * plan.lengthcode[s];
            }
        }
        for (int s = 0; s < literal_symbols; ++s) {
            bits += static_cast<std::uint64_t>(freq.literal[s]) * plan.literal[s];
        }
    }

    if (!several_used(freq.distance, distance_symbols)) {
        plan.single_distance = only_symbol(freq.distance, distance_symbols);
        bits += 4 + 4;
    } else {
        limited_lengths(freq.distance, distance_symbols, max_code_length, plan.distance);
        bits += send_small_lengths(nullptr, plan.distance, distance_symbols, 4, -1);
        for (int s = 0; s < distance_symbols; ++s) {
            bits += static_cast<std::uint64_t>(freq.distance[s]) * plan.distance[s];
        }
    }
    // Distance symbols above 1 carry s - 1 raw extra bits however the distance tree is sent,
    // matching the k - 1 bits write_block puts. Example: symbol 5 costs 4 extra bits per use.
    for (int s = 2; s < distance_symbols; ++s) {
        bits += static_cast<std::uint64_t>(freq.distance[s]) * static_cast<unsigned>(s - 1);
    }
    plan.bits = bits;
    return plan;
}

}  // namespace pck
