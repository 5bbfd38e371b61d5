// The manual writer: its source format, the HTML page and the PDF file's
// structure (object offsets, page tree, text placement).
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "manual_document.h"

namespace {

ManualDocument parsed(const std::string& source) {
    ManualDocument document;
    std::string error;
    EXPECT_TRUE(manual_parse(source, document, error)) << error;
    return document;
}

TEST(ManualParse, ReadsEveryKindOfBlock) {
    const ManualDocument document = parsed(
        "= The Title\n"
        "== First section\n"
        "A paragraph\n"
        "on two lines.\n"
        "\n"
        "- one bullet\n"
        "  continued\n"
        "- another\n"
        "\n"
        "    code line 1\n"
        "      code line 2\n"
        "\n"
        "== Second\r\n"
        "Last.\n");
    EXPECT_EQ(document.title, "The Title");
    const std::vector<std::pair<ManualBlockKind, std::string>> expected = {
        {ManualBlockKind::section, "First section"},
        {ManualBlockKind::paragraph, "A paragraph on two lines."},
        {ManualBlockKind::bullet, "one bullet continued"},
        {ManualBlockKind::bullet, "another"},
        {ManualBlockKind::preformatted, "code line 1\n  code line 2"},
        {ManualBlockKind::section, "Second"},
        {ManualBlockKind::paragraph, "Last."},
    };
    ASSERT_EQ(document.blocks.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(document.blocks[i].kind, expected[i].first) << i;
        EXPECT_EQ(document.blocks[i].text, expected[i].second) << i;
    }
}

TEST(ManualParse, RefusesBadSourcesNamingTheLine) {
    const struct {
        const char* source;
        const char* error;
    } cases[] = {
        {"", "line 0: the source is empty"},
        {"Title\nText\n", "line 1: the first line must be \"= Title\""},
        {"= \nText\n", "line 1: the first line must be \"= Title\""},
        {"= Title\n", "line 1: the manual has no content"},
        {"= Title\nText\n= Again\n", "line 3: only the first line may be a title"},
        {"= Title\nText\twith a tab\n", "line 2: only printable ASCII characters are allowed"},
        {"= Title\nCaf\xC3\xA9\n", "line 2: only printable ASCII characters are allowed"},
        {"= Title\n== Section\n  stray indent\n", "line 3: indented line outside a bullet or preformatted block"},
        {"= Title\n==  \n", "line 2: empty section heading"},
    };
    for (const auto& c : cases) {
        ManualDocument document;
        std::string error;
        EXPECT_FALSE(manual_parse(c.source, document, error)) << c.source;
        EXPECT_EQ(error, c.error) << c.source;
    }
}

TEST(ManualHtml, EscapesMarkupAndGroupsBullets) {
    const std::string html = manual_write_html(parsed("= A & B\nx < y > \"z\"\n\n- one\n- two\n\nend\n"));
    EXPECT_NE(html.find("<title>A &amp; B</title>"), std::string::npos);
    EXPECT_NE(html.find("<p>x &lt; y &gt; &quot;z&quot;</p>"), std::string::npos);
    EXPECT_NE(html.find("<ul>\n<li>one</li>\n<li>two</li>\n</ul>\n<p>end</p>"), std::string::npos);
    EXPECT_EQ(html.find("src="), std::string::npos);
    EXPECT_EQ(html.find("href="), std::string::npos);
}

// Every xref entry must hold the byte offset of its "N 0 obj" line, and
// startxref the offset of the xref table: a reader depends on both.
void expect_consistent_pdf(const std::string& pdf, std::size_t expected_pages) {
    ASSERT_EQ(pdf.rfind("%PDF-1.4\n", 0), 0u);
    const std::size_t startxref = pdf.rfind("startxref\n");
    ASSERT_NE(startxref, std::string::npos);
    const std::size_t xref = std::stoul(pdf.substr(startxref + 10));
    ASSERT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
    std::smatch match;
    const std::string table = pdf.substr(xref);
    ASSERT_TRUE(std::regex_search(table, match, std::regex("^xref\n0 (\\d+)\n")));
    const std::size_t count = std::stoul(match[1]);
    const std::size_t objects = 5 + 2 * expected_pages;
    ASSERT_EQ(count, objects + 1);
    for (std::size_t n = 1; n <= objects; ++n) {
        const std::string entry = table.substr(match[0].length() + 20 * n, 20);
        ASSERT_EQ(entry.substr(10), " 00000 n \n") << n;
        const std::size_t offset = std::stoul(entry.substr(0, 10));
        EXPECT_EQ(pdf.compare(offset, std::to_string(n).size() + 7, std::to_string(n) + " 0 obj\n"), 0) << n;
    }
    EXPECT_NE(pdf.find("/Count " + std::to_string(expected_pages) + " "), std::string::npos);
    EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
}

TEST(ManualPdf, ObjectOffsetsAndPageTreeAreConsistent) {
    expect_consistent_pdf(manual_write_pdf(parsed("= Short\nOne line (with parentheses) and a \\.\n")), 1);
    // A page holds 730 points between the margins; a one-line paragraph takes
    // 13 points plus 5 after it, so 40 fit on a page, and 39 below the title.
    for (const auto& [paragraphs, pages] : {std::pair{39, 1}, std::pair{40, 2}, std::pair{199, 5}, std::pair{200, 6}}) {
        std::string source = "= Long\n";
        for (int i = 0; i < paragraphs; ++i) source += "Paragraph " + std::to_string(i) + "\n\n";
        const std::string pdf = manual_write_pdf(parsed(source));
        expect_consistent_pdf(pdf, static_cast<std::size_t>(pages));
        EXPECT_NE(pdf.find("(Long - page " + std::to_string(pages) + ") Tj"), std::string::npos);
        EXPECT_EQ(pdf.find("(Long - page " + std::to_string(pages + 1) + ") Tj"), std::string::npos);
    }
}

TEST(ManualPdf, EscapesStringsAndWrapsWithinTheMargins) {
    const std::string word(100, 'w');  // longer than a line: cut
    const std::string pdf = manual_write_pdf(parsed("= T\nOne line (with parentheses) and a \\.\n\n" + word + "\n"));
    EXPECT_NE(pdf.find("(One line \\(with parentheses\\) and a \\\\.) Tj"), std::string::npos);
    // A4 is 595 points wide with 56-point margins: 80 Courier characters of 10 points.
    EXPECT_NE(pdf.find("(" + std::string(80, 'w') + ") Tj"), std::string::npos);
    EXPECT_NE(pdf.find("(" + std::string(20, 'w') + ") Tj"), std::string::npos);
    const std::regex text_line("/F1 10\\.00 Tf ([0-9.]+) [0-9.]+ Td \\((.*)\\) Tj");
    for (std::sregex_iterator it(pdf.begin(), pdf.end(), text_line), end; it != end; ++it) {
        const double x = std::stod((*it)[1]);
        EXPECT_LE(x + 6.0 * (*it)[2].length(), 595 - 56 + 0.01) << (*it)[0];
    }
}

}  // namespace
