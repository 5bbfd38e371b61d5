// The manual writer: its source format, the pictures it embeds and the
// self-contained HTML page that is also the PDF's source.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "manual_document.h"

namespace {

// Fails the test without stopping it and reports the parser's message. The document is returned
// either way, so the caller's own checks still run.
ManualDocument parsed(const std::string& source) {
    ManualDocument document;
    std::string error;
    EXPECT_TRUE(manual_parse(source, document, error)) << error;
    return document;
}

TEST(ManualParse, ReadsEveryKindOfBlock) {
    // Continuation lines are joined with one space. "== Second" ends in CRLF. The preformatted
    // block drops the common four-space indent, keeps the deeper one, and holds blank lines
    // followed by another indented line, but not the final blank line. A picture indented under a
    // step is marked in_item. A picture at the left margin stands alone, and the step after it
    // starts a new list at 1.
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
        "\n"
        "    after two blank lines\n"
        "\n"
        "== Second\r\n"
        "1. first step\n"
        "   continued\n"
        "   ! step-1.png Its picture.\n"
        "2. second step\n"
        "! whole_list.png A picture of its own\n"
        "1. a new list\n"
        "Last.\n");
    EXPECT_EQ(document.title, "The Title");
    const struct {
        ManualBlockKind kind;
        const char* text;
        const char* picture;
        bool in_item;
    } expected[] = {
        {ManualBlockKind::section, "First section", "", false},
        {ManualBlockKind::paragraph, "A paragraph on two lines.", "", false},
        {ManualBlockKind::bullet, "one bullet continued", "", false},
        {ManualBlockKind::bullet, "another", "", false},
        {ManualBlockKind::preformatted, "code line 1\n  code line 2\n\n\nafter two blank lines", "", false},
        {ManualBlockKind::section, "Second", "", false},
        {ManualBlockKind::step, "first step continued", "", false},
        {ManualBlockKind::picture, "Its picture.", "step-1.png", true},
        {ManualBlockKind::step, "second step", "", false},
        {ManualBlockKind::picture, "A picture of its own", "whole_list.png", false},
        {ManualBlockKind::step, "a new list", "", false},
        {ManualBlockKind::paragraph, "Last.", "", false},
    };
    // Sizes are asserted first so that the loop below never indexes past the blocks.
    ASSERT_EQ(document.blocks.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(document.blocks[i].kind, expected[i].kind) << i;
        EXPECT_EQ(document.blocks[i].text, expected[i].text) << i;
        EXPECT_EQ(document.blocks[i].picture, expected[i].picture) << i;
        EXPECT_EQ(document.blocks[i].in_item, expected[i].in_item) << i;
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
        {"= Title\n== Section\n  stray indent\n", "line 3: indented line outside an item or preformatted block"},
        {"= Title\n- item\n\n  ! late.png After a blank line\n",
         "line 4: indented line outside an item or preformatted block"},
        {"= Title\n==  \n", "line 2: empty section heading"},
        {"= Title\n2. second first\n", "line 2: this step should be numbered 1"},
        {"= Title\n1. one\n1. one again\n", "line 3: this step should be numbered 2"},
        {"= Title\n1. one\n\nText\n\n2. two\n", "line 6: this step should be numbered 1"},
        {"= Title\n1. \n", "line 2: empty step"},
        {"= Title\n! page.png\n", "line 2: a picture needs a caption after its file name"},
        {"= Title\n! page.gif A GIF\n",
         "line 2: a picture needs a file name of letters, digits, '-', '_' and '.' ending in \".png\""},
        {"= Title\n! ../page.png Outside\n",
         "line 2: a picture needs a file name of letters, digits, '-', '_' and '.' ending in \".png\""},
        {"= Title\n! .png Hidden\n",
         "line 2: a picture needs a file name of letters, digits, '-', '_' and '.' ending in \".png\""},
    };
    for (const auto& c : cases) {
        ManualDocument document;
        std::string error;
        EXPECT_FALSE(manual_parse(c.source, document, error)) << c.source;
        EXPECT_EQ(error, c.error) << c.source;
    }
}

std::string html_of(const ManualDocument& document, const std::map<std::string, ManualPicture>& pictures = {}) {
    std::string html;
    std::string error;
    EXPECT_TRUE(manual_write_html(document, pictures, html, error)) << error;
    return html;
}

TEST(ManualHtml, EscapesMarkupAndGroupsItems) {
    // Covers each escape: &, <, > and the double quote. The bullet list becomes a ul and the
    // numbered steps become an ol with class "steps". Neither picture sources nor links appear,
    // because there are no pictures and no sections.
    const std::string html = html_of(parsed("= A & B\nx < y > \"z\"\n\n- one\n- two\n\n1. first\n2. second\n\nend\n"));
    EXPECT_NE(html.find("<title>A &amp; B</title>"), std::string::npos);
    EXPECT_NE(html.find("<h1>A &amp; B</h1>"), std::string::npos);
    EXPECT_NE(html.find("<p>x &lt; y &gt; &quot;z&quot;</p>"), std::string::npos);
    EXPECT_NE(html.find("<ul>\n<li>one</li>\n<li>two</li>\n</ul>\n<ol class=\"steps\">\n<li>first</li>\n"
                        "<li>second</li>\n</ol>\n<p>end</p>"),
              std::string::npos);
    EXPECT_EQ(html.find("src="), std::string::npos);
    EXPECT_EQ(html.find("href="), std::string::npos);  // no sections, no contents
}

TEST(ManualHtml, ContentsLinkEverySectionByAUniqueAnchor) {
    // Anchors are lower-cased with runs of other characters turned into one hyphen and trimmed, so
    // "No diskette drive?" gives "no-diskette-drive". A clash gets "-2". "Contents" gets
    // "contents-2" because the contents div already uses id "contents". Headings with no letters
    // or digits fall back to "section".
    const std::string html =
        html_of(parsed("= T\n== No diskette drive?\na\n== Contents\nb\n== No diskette drive!\nc\n== ?!\nd\n"
                       "== (!)\ne\n"));
    const char* anchors[][2] = {{"no-diskette-drive", "No diskette drive?"},
                                {"contents-2", "Contents"},
                                {"no-diskette-drive-2", "No diskette drive!"},
                                {"section", "?!"},
                                {"section-2", "(!)"}};
    std::size_t previous = 0;
    for (const auto& [anchor, heading] : anchors) {
        const std::string link = std::string("<li><a href=\"#") + anchor + "\">" + heading + "</a></li>";
        const std::string target = std::string("<h2 id=\"") + anchor + "\">" + heading + "</h2>";
        EXPECT_NE(html.find(link), std::string::npos) << link;
        const std::size_t at = html.find(target);
        ASSERT_NE(at, std::string::npos) << target;
        // previous starts at 0, and each heading must come after the one before it.
        EXPECT_GT(at, previous) << target;  // in the source's order
        previous = at;
    }
    EXPECT_NE(html.find("<div class=\"contents\" id=\"contents\">"), std::string::npos);
}

TEST(ManualHtml, EmbedsPicturesWithinTheirItemOrOnTheirOwn) {
    // Three bytes of every length class, so that the base64 padding shows.
    const std::map<std::string, ManualPicture> pictures = {
        {"a.png", {"Man", 577, 356}}, {"b.png", {"Ma", 2, 1}}, {"c.png", {"M", 1, 2}}};
    // The width and height come from the ManualPicture entries, not from the bytes. The caption is
    // escaped both in alt and in the paragraph. A picture inside an item goes before that item's
    // </li>. The standalone picture follows the closed list. The three encodings TWFu, TWE= and
    // TQ== show no padding, one '=' and two '=' respectively.
    const std::string html =
        html_of(parsed("= T\n1. step one\n   ! a.png The \"first\" page\n2. step two\n! b.png Alone\n\n"
                       "- item\n  ! c.png Under the item\n"),
                pictures);
    EXPECT_NE(html.find("<ol class=\"steps\">\n<li>step one\n<div class=\"picture\">\n"
                        "<img src=\"data:image/png;base64,TWFu\" width=\"577\" height=\"356\" "
                        "alt=\"The &quot;first&quot; page\" />\n<p>The &quot;first&quot; page</p>\n</div>\n</li>\n"
                        "<li>step two</li>\n</ol>\n\n<div class=\"picture\">\n"
                        "<img src=\"data:image/png;base64,TWE=\" width=\"2\" height=\"1\" alt=\"Alone\" />"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<ul>\n<li>item\n<div class=\"picture\">\n<img src=\"data:image/png;base64,TQ==\""),
              std::string::npos);
}

TEST(ManualHtml, RefusesAPictureItWasNotGiven) {
    std::string html;
    std::string error;
    EXPECT_FALSE(manual_write_html(parsed("= T\n! missing.png Nowhere\n"), {}, html, error));
    // A picture named in the source but missing from the map makes writing fail with this message.
    EXPECT_EQ(error, "no picture missing.png");
}

// A scratch directory of its own, removed with everything in it.
class ScratchDirectory {
public:
    // mkdtemp replaces the XXXXXX in place. If it fails, path_ stays empty, which the fifo test
    // asserts against before using it.
    ScratchDirectory() {
        char name[] = "/tmp/quillon-manual-XXXXXX";
        path_ = ::mkdtemp(name) != nullptr ? name : "";
    }
    ~ScratchDirectory() {
        std::error_code error;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, error);
    }
    // Writes content byte for byte and returns the full path; a failed write is not reported.
    std::string file(const std::string& name, const std::string& content) const {
        const std::string path = path_ + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// 16 bytes of signature, chunk length and the chunk type IHDR, whose type starts at offset 12.
// Then width and height as big-endian 32-bit values at offsets 16 and 20 (577 becomes 00 00 02
// 41), then five fixed bytes, 29 bytes in all. No chunk CRC follows.
std::string png_header(std::uint32_t width, std::uint32_t height) {
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (const std::uint32_t value : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(value >> shift & 0xFF);
    }
    return bytes + std::string("\x08\x03\0\0\0", 5);
}

TEST(ManualPicture, ReadsThePngAndItsSize) {
    ScratchDirectory scratch;
    // The whole file, including bytes after the header, must come back in picture.png.
    const std::string png = png_header(577, 356) + "rest of the file";
    ManualPicture picture;
    std::string error;
    ASSERT_TRUE(manual_read_picture(scratch.file("good.png", png), picture, error)) << error;
    EXPECT_EQ(picture.png, png);
    EXPECT_EQ(picture.width, 577);
    EXPECT_EQ(picture.height, 356);
}

TEST(ManualPicture, RefusesWhatIsNoPicture) {
    ScratchDirectory scratch;
    ASSERT_FALSE(scratch.path().empty());
    const std::string fifo = scratch.path() + "/fifo.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string png = png_header(10, 10);
    std::string wrong_chunk = png;
    // Overwrites the first letter of the chunk type, so the header no longer reads IHDR.
    wrong_chunk[12] = 'X';
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {scratch.path() + "/missing.png", "no picture file " + scratch.path() + "/missing.png"},
        {scratch.path(), "no picture file " + scratch.path()},
        {fifo, "no picture file " + fifo},
        {scratch.file("empty.png", ""), scratch.path() + "/empty.png is not a PNG picture"},
        {scratch.file("text.png", "GIF89a and more bytes than a header"),
         scratch.path() + "/text.png is not a PNG picture"},
        {scratch.file("short.png", png.substr(0, 20)), scratch.path() + "/short.png is not a PNG picture"},
        {scratch.file("chunk.png", wrong_chunk), scratch.path() + "/chunk.png is not a PNG picture"},
        {scratch.file("zero.png", png_header(0, 10)), scratch.path() + "/zero.png has an unlikely size of 0 x 10"},
        {scratch.file("huge.png", png_header(10, 4000000000u)),
         scratch.path() + "/huge.png has an unlikely size of 10 x 4000000000"},
        {scratch.file("large.png", png + std::string(manual_picture_limit, 'x')),
         scratch.path() + "/large.png is larger than a picture may be (2097152 bytes)"},
    };
    for (const auto& c : cases) {
        // Starts from non-empty contents so the check below shows that a failed read clears png.
        ManualPicture picture{"left over", 1, 1};
        std::string error;
        EXPECT_FALSE(manual_read_picture(c.path, picture, error)) << c.path;
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(picture.png.empty()) << c.path;
    }
}

}  // namespace
