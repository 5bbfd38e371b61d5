/*
 * Checks compare_names against a table. Flag 0x4000 ignores case. Flags of 2 or 3 stop the
 * comparison after that many characters. A null sorts before any string, two nulls are equal, and
 * bytes compare as unsigned, so 0xE9 is above 'e'.
 */
#include "cpath.h"

#include <gtest/gtest.h>

TEST(CompareNames, Table) {
    struct Case {
        const char* a;
        const char* b;
        std::uint16_t flags;
        int expected;
    } cases[] = {
        {"Data.bin", "DATA.BIN", 0x4000, 0},
        {"Data.bin", "DATA.BIN", 0, 1},       // 'a' is the greater byte
        {"DATA.BIN", "Data.bin", 0, -1},
        {"abc", "abcd", 0x4000, -1},
        {"abcd", "abc", 0x4000, 1},
        {"abX", "abY", 2, 0},                 // only two characters compared
        {"abX", "abY", 3, -1},
        {"", "", 0, 0},
        {nullptr, nullptr, 0, 0},
        {nullptr, "a", 0, -1},
        {"a", nullptr, 0, 1},
        {"\xE9", "e", 0, 1},                  // bytes compare unsigned
        {"same", "same", 0x4000 | 0x3FF, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compare_names(c.a, c.b, c.flags), c.expected)
            << (c.a ? c.a : "null") << " vs " << (c.b ? c.b : "null") << " flags " << c.flags;
    }
}

// A zero limit compares 1024 characters. A difference at index 1023, the 1024th, counts, but one
// at index 1024 does not.
TEST(CompareNames, LimitZeroMeans1024) {
    std::string a(1100, 'x');
    std::string b = a;
    b[1023] = 'y';
    EXPECT_EQ(compare_names(a.c_str(), b.c_str(), 0), -1);
    b = a;
    b[1024] = 'y';  // beyond the limit
    EXPECT_EQ(compare_names(a.c_str(), b.c_str(), 0), 0);
}
