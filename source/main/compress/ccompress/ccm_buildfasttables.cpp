#include "ccompress_internal.h"

namespace {

// A canonical code in use: its symbols whose length is not 0, in order,
// their lengths, and how many codes each length (0..longest_code) has.
struct UsedCode {
    const std::uint16_t* symbols;
    int nsymbols;
    const std::uint8_t* lengths;
    const std::uint16_t* counts;
};

// Fills table from a canonical code in one pass over its codes: codes up to
// bits long fill a run of the main table, longer ones (up to bits + subbits)
// a run of the subtable under their first bits. A code in use has passed the
// completeness test (ccm_readlitlengths, ccm_buildtable), so longer codes
// take the top of the code space: every prefix from the first longer code's
// on roots a subtable, whose start a subtable entry holds at value_shift.
// False when a length does not fit the tables.
template <int value_shift, typename Entry>
bool build_canonical(const UsedCode& code, int bits, int subbits, std::uint32_t size, std::uint32_t* table,
                     Entry entry) {
    const int longest = bits + subbits;
    for (int len = longest + 1; len <= ccm::longest_code; ++len) {
        if (code.counts[len] != 0) {
            return false;
        }
    }
    std::uint32_t next[ccm::longest_code + 1];
    std::uint32_t first = 0;
    next[0] = 0;
    for (int len = 1; len <= longest; ++len) {
        first = (first + code.counts[len - 1]) << 1;  // counts[0] stays 0
        next[len] = first;
    }
    const std::uint32_t mainsize = 1u << bits;
    // The first longer code, cut to bits bits; mainsize when there is none.
    std::uint32_t firstlong = mainsize;
    for (int len = bits + 1; len <= longest; ++len) {
        if (code.counts[len] != 0) {
            firstlong = next[len] >> (len - bits);
            break;
        }
    }
    if (mainsize + (mainsize - firstlong) * (1u << subbits) > size) {
        return false;
    }
    for (std::uint32_t prefix = firstlong; prefix < mainsize; ++prefix) {
        table[prefix] = (mainsize + (prefix - firstlong) * (1u << subbits)) << value_shift | ccm::fast_subtable;
    }
    for (int k = 0; k < code.nsymbols; ++k) {
        const int s = code.symbols[k];
        const int len = code.lengths[s];
        const std::uint32_t c = next[len]++;
        const std::uint32_t e = entry(s, len);
        std::uint32_t* run;
        std::uint32_t span;
        if (len <= bits) {
            run = table + (c << (bits - len));
            span = 1u << (bits - len);
        } else {
            const std::uint32_t prefix = c >> (len - bits);
            const std::uint32_t rest = c & ((1u << (len - bits)) - 1);
            run = table + ((table[prefix] & ~ccm::fast_subtable) >> value_shift) + (rest << (longest - len));
            span = 1u << (longest - len);
        }
        ccm::fill_run(run, e, span);
    }
    return true;
}

std::uint32_t literal_entry(int symbol, int length) {
    if (symbol < 256) {
        return ccm::fast_literal | std::uint32_t(symbol) << ccm::fast_value_shift | std::uint32_t(length);
    }
    return std::uint32_t(symbol - lh5::length_code_offset) << ccm::fast_value_shift | std::uint32_t(length);
}

// Distance symbol 0 is 1 byte back, 1 is 2 back, k from 2 on 2^(k-1) + 1
// back plus k - 1 extra bits. The entry counts the code and the extra bits
// together, so that the loop drops both with one shift, and masks the extra
// bits' value.
std::uint32_t distance_entry(int symbol, int length) {
    const std::uint32_t extra = symbol >= 2 ? std::uint32_t(symbol - 1) : 0;
    const std::uint32_t back = symbol >= 2 ? (1u << (symbol - 1)) + 1 : std::uint32_t(symbol) + 1;
    return back << ccm::fast_distance_value_shift | ((1u << extra) - 1) << ccm::fast_distance_extra_shift |
           (std::uint32_t(length) + extra);
}

// The distance code's symbols in use and its counts, gathered from its
// lengths; false when a length is beyond longest_code.
struct DistanceCode {
    std::uint16_t symbols[ccm::distance_symbols];
    std::uint16_t counts[ccm::longest_code + 1] = {};
    int nsymbols = 0;

    bool gather(const std::uint8_t* lengths) {
        for (int s = 0; s < ccm::distance_symbols; ++s) {
            if (lengths[s] > ccm::longest_code) {
                return false;
            }
            if (lengths[s] != 0) {
                symbols[nsymbols++] = std::uint16_t(s);
                ++counts[lengths[s]];
            }
        }
        return true;
    }
};

// With every length 0 a lookup takes no bits and yields what the table
// holds: one symbol everywhere after the single-symbol form. Any other table
// was kept from an earlier code and is left to the reference lookup.
template <typename Entry>
bool build_single(const std::uint16_t* table, int tablebits, int nchar, std::uint32_t* fast, Entry entry) {
    const std::uint16_t symbol = table[0];
    const std::uint32_t size = 1u << tablebits;
    for (std::uint32_t i = 1; i < size; ++i) {
        if (table[i] != symbol) {
            return false;
        }
    }
    if (symbol >= nchar) {
        return false;
    }
    ccm::fill_run(fast, entry(symbol, 0), size);
    return true;
}

}  // namespace

void ccm_buildfasttables(ccm::RunState& s) {
    std::uint32_t* const distances = s.fasttables + ccm::fast_distance_at;
    const UsedCode literals{s.litused, s.litusedcount, s.litlengths, s.litlengthcounts};
    const bool literal =
        literals.nsymbols == 0
            ? ccm::build_littable(s) &&
                  build_single(s.littable, ccm::literal_table_bits, ccm::literal_symbols, s.fasttables, literal_entry)
            : build_canonical<ccm::fast_value_shift>(literals, ccm::fast_literal_bits, ccm::fast_literal_subbits,
                                                     ccm::fast_literal_size, s.fasttables, literal_entry);
    DistanceCode gathered;
    const bool distance =
        literal && gathered.gather(s.smalllengths) &&
        (gathered.nsymbols == 0
             ? build_single(s.smalltable, ccm::small_table_bits, ccm::distance_symbols, distances,
                            distance_entry)
             : build_canonical<ccm::fast_distance_value_shift>(
                   UsedCode{gathered.symbols, gathered.nsymbols, s.smalllengths, gathered.counts},
                   ccm::fast_distance_bits, ccm::fast_distance_subbits, ccm::fast_distance_size, distances,
                   distance_entry));
    s.fastblock = literal && distance ? 1 : 0;
}
