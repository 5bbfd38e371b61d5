/*
 * Writes one block in the layout plan_block prices: a 16-bit token count, the literal tree (sent
 * through the length-code tree, or as a single symbol), the distance tree, then each token's
 * literal code and, for matches, its distance code and raw extra bits.
 */
#include "pck_internal.h"

namespace pck {

void write_block(BitWriter& bits, const BlockPlan& plan, const Token* tokens, std::size_t count) {
    bits.put(16, static_cast<std::uint32_t>(count));

    std::uint16_t literalcodes[literal_symbols] = {};
    if (plan.single_literal >= 0) {
        bits.put(5, 0);
        bits.put(5, static_cast<std::uint32_t>(plan.single_lengthcode));
        bits.put(9, 0);
        bits.put(9, static_cast<std::uint32_t>(plan.single_literal));
    } else {
        // Canonical codes follow from the lengths alone, so a reader rebuilds the same codes from
        // the lengths sent.
        canonical_codes(plan.literal, literal_symbols, literalcodes);
        std::uint16_t lengthcodes[lengthcode_symbols] = {};
        if (plan.single_lengthcode >= 0) {
            bits.put(5, 0);
            bits.put(5, static_cast<std::uint32_t>(plan.single_lengthcode));
        } else {
            send_small_lengths(&bits, plan.lengthcode, lengthcode_symbols, 5, 3);
            canonical_codes(plan.lengthcode, lengthcode_symbols, lengthcodes);
        }
        const int sent = sent_count(plan.literal, literal_symbols);
        LengthItem items[literal_symbols];
        const int n = lengthcode_items(plan.literal, sent, items);
        bits.put(9, static_cast<std::uint32_t>(sent));
        for (int i = 0; i < n; ++i) {
            bits.put(plan.lengthcode[items[i].symbol], lengthcodes[items[i].symbol]);
            bits.put(items[i].extrabits, items[i].extra);
        }
    }

    std::uint16_t distancecodes[distance_symbols] = {};
    if (plan.single_distance >= 0) {
        bits.put(4, 0);
        bits.put(4, static_cast<std::uint32_t>(plan.single_distance));
    } else {
        send_small_lengths(&bits, plan.distance, distance_symbols, 4, -1);
        canonical_codes(plan.distance, distance_symbols, distancecodes);
    }

    for (std::size_t i = 0; i < count; ++i) {
        const Token t = tokens[i];
        bits.put(plan.literal[t.symbol], literalcodes[t.symbol]);
        // Symbols below 256 are literals and carry nothing more.
        if (t.symbol < 256) continue;
        const int k = distance_symbol(t.distance);
        bits.put(plan.distance[k], distancecodes[k]);
        // The bits below the top bit of the stored distance follow raw. Example: with k = 6, a
        // stored 37 writes 37 - 32 = 5 in 5 bits.
        if (k > 1) bits.put(k - 1, t.distance - (1u << (k - 1)));
    }
}

}  // namespace pck
