#include "ccompress_internal.h"

// Codes are canonical: shorter codes first, then in symbol order, as
// consecutive numbers left-aligned in 16 bits. Codes up to tablebits long fill
// a run of table entries; longer ones hang in trees under their
// tablebits-long prefix, one node per further bit.
//
// Tree nodes are numbered upward from nchar, so a table entry or a child
// below nchar is a symbol and one of nchar or more is a node. treeleft and
// treeright hold 1019 nodes (twice 510, less one) and serve all three codes:
// the literal/length code's nodes start at 510 and never meet the others;
// the code-length code's (from 19) are needed only while the literal/length
// lengths are read, and the distance code's (from 14) overwrite them then.
// smalltable likewise serves the code-length code first and the distance
// code after it. A set whose lengths are all 0 leaves the table, and the
// nodes it points to, as they were.
bool ccm_buildtable(ccm::RunState& s, int nchar, const std::uint8_t* lengths, int tablebits,
                    std::uint16_t* table) {
    std::uint32_t count[ccm::longest_code + 1] = {};
    for (int symbol = 0; symbol < nchar; ++symbol) {
        if (lengths[symbol] > ccm::longest_code) {
            s.result = ccm_badtable;
            return false;
        }
        ++count[lengths[symbol]];
    }
    // The code space is 65536 units; a length L takes 2^(16-L) of them. An
    // empty set (every length 0) leaves the table as it is.
    std::uint32_t start[ccm::longest_code + 2];
    start[1] = 0;
    for (int len = 1; len <= ccm::longest_code; ++len) {
        start[len + 1] = start[len] + (count[len] << (ccm::longest_code - len));
    }
    if (start[ccm::longest_code + 1] == 0) {
        return true;
    }
    if (start[ccm::longest_code + 1] != 65536) {
        s.result = ccm_badtable;
        return false;
    }

    std::uint32_t weight[ccm::longest_code + 1];
    const int shift = ccm::longest_code - tablebits;
    for (int len = 1; len <= tablebits; ++len) {
        start[len] >>= shift;
        weight[len] = 1u << (tablebits - len);
    }
    for (int len = tablebits + 1; len <= ccm::longest_code; ++len) {
        weight[len] = 1u << (ccm::longest_code - len);
    }
    // Entries from here on are the roots of the longer codes' trees.
    const std::uint32_t tablesize = 1u << tablebits;
    for (std::uint32_t i = start[tablebits + 1] >> shift; i < tablesize; ++i) {
        table[i] = 0;
    }

    std::uint32_t avail = std::uint32_t(nchar);
    const std::uint32_t branchbit = 1u << (15 - tablebits);
    for (int symbol = 0; symbol < nchar; ++symbol) {
        const int len = lengths[symbol];
        if (len == 0) {
            continue;
        }
        const std::uint32_t next = start[len] + weight[len];
        if (len <= tablebits) {
            ccm::fill_run(table + start[len], std::uint16_t(symbol), next - start[len]);
        } else {
            std::uint32_t k = start[len];
            std::uint16_t* p = &table[k >> shift];
            for (int level = len - tablebits; level > 0; --level) {
                if (*p == 0) {
                    if (avail >= std::uint32_t(ccm::tree_nodes)) {
                        s.result = ccm_badtable;
                        return false;
                    }
                    s.treeleft[avail] = 0;
                    s.treeright[avail] = 0;
                    *p = std::uint16_t(avail++);
                }
                p = (k & branchbit) ? &s.treeright[*p] : &s.treeleft[*p];
                k = (k << 1) & 0xFFFF;
            }
            *p = std::uint16_t(symbol);
        }
        start[len] = next;
    }
    return true;
}
