// Names as a terminal may show them: each hostile name, and what is printed.
#include "escaped_name.h"

#include <gtest/gtest.h>

#include <string>

TEST(EscapedName, HostileNamesTable) {
    struct Case {
        std::string name;
        const char* utf8;         // as a POSIX terminal gets it
        const char* single_byte;  // as a Windows console gets it
    } cases[] = {
        {"readme.txt", "readme.txt", "readme.txt"},
        {"dir\\file.htm", "dir\\file.htm", "dir\\file.htm"},                          // a folder separator
        {"evil.exe\rreadme.txt", "evil.exe\\rreadme.txt", "evil.exe\\rreadme.txt"},    // hides the first part
        {"a\nb", "a\\nb", "a\\nb"},                                                    // forges a line
        {"\x1b]0;owned\x07x", "\\033]0;owned\\ax", "\\033]0;owned\\ax"},               // sets the title
        {"\x1b[2Jclear", "\\033[2Jclear", "\\033[2Jclear"},
        {"\t\b\v\f\x7f\x01", "\\t\\b\\v\\f\\177\\001", "\\t\\b\\v\\f\\177\\001"},
        {"caf\xc3\xa9.pdf", "caf\xc3\xa9.pdf", "caf\xc3\xa9.pdf"},                      // valid UTF-8 stays
        {"\xe4\xb8\x8b\xe8\xbd\xbd", "\xe4\xb8\x8b\xe8\xbd\xbd", "\xe4\xb8\x8b\xe8\xbd\xbd"},
        {"caf\xe9.pdf", "caf\\351.pdf", "caf\xe9.pdf"},                                 // Latin-1: invalid UTF-8
        {"\xc2\x9b" "2J", "\\302\\2332J", "\xc2\x9b" "2J"},                             // C1 CSI
        {"\xc0\xaf", "\\300\\257", "\xc0\xaf"},                                         // overlong '/'
        {"\xed\xa0\x80", "\\355\\240\\200", "\xed\xa0\x80"},                            // a surrogate
        {"\xf4\x90\x80\x80", "\\364\\220\\200\\200", "\xf4\x90\x80\x80"},               // past U+10FFFF
        {"\xe2\x80", "\\342\\200", "\xe2\x80"},                                         // cut short
        {"txt.\xe2\x80\xae" "exe", "txt.\\342\\200\\256exe", "txt.\xe2\x80\xae" "exe"}, // right-to-left override
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.name));
        EXPECT_EQ(escaped_name(c.name, NameText::utf8), c.utf8);
        EXPECT_EQ(escaped_name(c.name, NameText::single_byte), c.single_byte);
    }
}

TEST(EscapedName, NoControlByteSurvivesAnyInput) {
    // Every single byte and every pair: the output holds no byte below 0x20 or 0x7F.
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const std::string name{static_cast<char>(a), static_cast<char>(b)};
            for (NameText text : {NameText::utf8, NameText::single_byte}) {
                for (char ch : escaped_name(name, text)) {
                    const auto u = static_cast<unsigned char>(ch);
                    ASSERT_FALSE(u < 0x20 || u == 0x7F) << a << " " << b;
                }
            }
        }
    }
}
