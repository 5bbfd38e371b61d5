/*
 * Lays a parsed manual out on A4 pages in the standard Courier fonts and writes the result as a
 * PDF assembled by hand. Every Courier glyph advances 0.6 em, so line breaking counts characters
 * instead of measuring text: characters_per_line turns a width in points into a count, and wrapped
 * breaks text to it. PageLayout stacks the lines down from the top margin and opens a new page,
 * with its footer, whenever a line would cross the bottom margin. PdfFile notes each object's byte
 * offset as the object is appended, so that finish can write the cross-reference table.
 */
#include "manual_document.h"

#include <cstdio>
#include <string_view>
#include <utility>

namespace {

// A4 in points; Courier advances 0.6 em for every character.
constexpr double page_width = 595;
constexpr double page_height = 842;
constexpr double margin = 56;
constexpr double text_width = page_width - 2 * margin;
// The footer's baseline sits 30 points up, inside the 56-point bottom margin that the text never
// enters.
constexpr double footer_y = 30;

struct Style {
    const char* font;  // resource name: F1 Courier, F2 Courier-Bold
    double size;       // points
    double space_before;
    double space_after;
};

constexpr Style title_style{"F2", 16, 0, 10};
constexpr Style section_style{"F2", 12, 8, 3};
constexpr Style body_style{"F1", 10, 0, 5};
constexpr Style code_style{"F1", 9, 0, 5};
constexpr Style footer_style{"F1", 8, 0, 0};

// Truncates toward zero: body text at 10 pt fits 483 / 6 = 80 characters, the title at 16 pt fits
// 483 / 9.6, which gives 50.
std::size_t characters_per_line(const Style& style, double width) {
    return static_cast<std::size_t>(width / (0.6 * style.size));
}

double line_height(const Style& style) { return style.size * 1.3; }

// Breaks text at spaces into lines of at most width characters; a word longer
// than a line is cut.
std::vector<std::string> wrapped(std::string_view text, std::size_t width) {
    // Spaces only separate words, and runs of them collapse. With width 4, "abcdefghij" gives
    // "abcd", "efgh" and "ij".
    std::vector<std::string> lines;
    std::string line;
    std::size_t position = 0;
    while (position < text.size()) {
        if (text[position] == ' ') {
            ++position;
            continue;
        }
        std::size_t end = text.find(' ', position);
        if (end == std::string_view::npos) end = text.size();
        std::string_view word = text.substr(position, end - position);
        position = end;
        while (!word.empty()) {
            const std::size_t needed = line.empty() ? word.size() : line.size() + 1 + word.size();
            if (needed <= width) {
                if (!line.empty()) line += ' ';
                line += word;
                word = {};
            } else if (line.empty()) {
                line = word.substr(0, width);
                word.remove_prefix(width);
            } else {
                lines.push_back(line);
                line.clear();
            }
        }
    }
    // Empty text still yields one empty line, so every block takes at least one line's height, and
    // callers may use front().
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

// Parentheses and backslashes would end or alter a PDF literal string, so each gets a backslash
// before it.
std::string pdf_string(std::string_view text) {
    std::string out = "(";
    for (const char c : text) {
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += c;
    }
    return out + ")";
}

std::string number(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

class PageLayout {
public:
    explicit PageLayout(std::string title) : title_(std::move(title)) { new_page(); }

    // Places lines of one style, the first at first_indent and the others at
    // rest_indent points from the margin. keep_with_next asks for that many more
    // points of room below, so that a heading does not end a page.
    void place(const std::vector<std::string>& lines, const Style& style, double first_indent,
               double rest_indent, double keep_with_next = 0) {
        // A block moves to a new page whole when it and the keep_with_next room do not fit, unless
        // y_ is still at the top. new_page resets y_ to the top, so a moved block loses its
        // space_before. For example, a heading needs 15.6 + 39 = 54.6 points.
        y_ -= style.space_before;
        const double needed = lines.size() * line_height(style) + keep_with_next;
        if (y_ - needed < margin && !page_is_empty()) new_page();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // A block taller than the room left breaks here, line by line.
            if (y_ - line_height(style) < margin) new_page();
            y_ -= line_height(style);
            add_text(style, margin + (i == 0 ? first_indent : rest_indent), y_, lines[i]);
        }
        y_ -= style.space_after;
    }

    const std::vector<std::string>& pages() const { return pages_; }

private:
    static double top() { return page_height - margin; }

    bool page_is_empty() const { return y_ >= top(); }

    // The footer goes into the new page's content stream first. The page number is the count after
    // the push, so the first page reads "page 1".
    void new_page() {
        pages_.emplace_back();
        add_text(footer_style, margin, footer_y,
                 title_ + " - page " + std::to_string(pages_.size()));
        y_ = top();
    }

    // Each line is its own BT ... ET text object, so Td starts from the origin and x and y are
    // absolute page coordinates.
    void add_text(const Style& style, double x, double y, std::string_view text) {
        pages_.back() += std::string("BT /") + style.font + " " + number(style.size) + " Tf " +
                         number(x) + " " + number(y) + " Td " + pdf_string(text) + " Tj ET\n";
    }

    std::string title_;
    std::vector<std::string> pages_;  // content stream of each page
    double y_ = 0;                    // baseline of the last placed line
};

// Objects are numbered 1 catalog, 2 page tree, 3 and 4 fonts, 5 document
// information, then a page and its content stream for each page.
class PdfFile {
public:
    // The comment line of bytes above 127 follows the usual PDF practice of marking the file as
    // binary.
    PdfFile() { text_ = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"; }

    // Objects may be added in any order; each offset lands at index number - 1, where finish
    // expects it.
    void add_object(int object_number, const std::string& body) {
        if (offsets_.size() < static_cast<std::size_t>(object_number)) offsets_.resize(object_number);
        offsets_[object_number - 1] = text_.size();
        text_ += std::to_string(object_number) + " 0 obj\n" + body + "\nendobj\n";
    }

    std::string finish() {
        const std::size_t xref = text_.size();
        // Entry 0 is the head of the free list. Every entry is exactly 20 bytes ("%010zu 00000 n
        // \n"), and /Size counts object 0 as well.
        text_ += "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
        for (const std::size_t offset : offsets_) {
            char entry[32];
            std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
            text_ += entry;
        }
        text_ += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) +
                 " /Root 1 0 R /Info 5 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return text_;
    }

private:
    std::string text_;
    std::vector<std::size_t> offsets_;  // byte offset of object n at index n - 1
};

}  // namespace

std::string manual_write_pdf(const ManualDocument& document) {
    PageLayout layout(document.title);
    layout.place(wrapped(document.title, characters_per_line(title_style, text_width)), title_style, 0, 0);
    // Twelve points is the width of "- " at 10 pt. Wrapping to text_width - 12 and indenting the
    // later lines by 12 puts them under the first word after the dash.
    const double bullet_indent = 2 * 0.6 * body_style.size;
    for (const ManualBlock& block : document.blocks) {
        switch (block.kind) {
            case ManualBlockKind::section:
                layout.place(wrapped(block.text, characters_per_line(section_style, text_width)),
                             section_style, 0, 0, 3 * line_height(body_style));
                break;
            case ManualBlockKind::paragraph:
                layout.place(wrapped(block.text, characters_per_line(body_style, text_width)),
                             body_style, 0, 0);
                break;
            case ManualBlockKind::bullet: {
                std::vector<std::string> lines = wrapped(
                    block.text, characters_per_line(body_style, text_width - bullet_indent));
                lines.front() = "- " + lines.front();
                layout.place(lines, body_style, 0, bullet_indent);
                break;
            }
            case ManualBlockKind::preformatted: {
                const std::size_t width = characters_per_line(code_style, text_width - 12);
                std::vector<std::string> lines;
                std::size_t start = 0;
                // Using <= keeps a final empty line. "a\n\nb" gives "a", "" and "b", and the
                // do-while keeps the empty middle line instead of skipping it.
                while (start <= block.text.size()) {
                    std::size_t end = block.text.find('\n', start);
                    if (end == std::string::npos) end = block.text.size();
                    std::string line = block.text.substr(start, end - start);
                    // Long code lines continue on the next line rather than run off the page.
                    do {
                        lines.push_back(line.substr(0, width));
                        line.erase(0, width);
                    } while (!line.empty());
                    start = end + 1;
                }
                layout.place(lines, code_style, 12, 12);
                break;
            }
        }
    }

    const std::vector<std::string>& pages = layout.pages();
    PdfFile pdf;
    pdf.add_object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    // Page i is object 6 + 2i and its content stream is object 7 + 2i, so two pages give "6 0 R 8
    // 0 R".
    for (std::size_t i = 0; i < pages.size(); ++i) kids += std::to_string(6 + 2 * i) + " 0 R ";
    pdf.add_object(2, "<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(pages.size()) +
                          " /MediaBox [0 0 " + number(page_width) + " " + number(page_height) + "] >>");
    pdf.add_object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>");
    pdf.add_object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier-Bold /Encoding /WinAnsiEncoding >>");
    pdf.add_object(5, "<< /Title " + pdf_string(document.title) + " /Creator (Quillon manual writer) >>");
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const int page_object = static_cast<int>(6 + 2 * i);
        pdf.add_object(page_object, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> "
                                    "/Contents " + std::to_string(page_object + 1) + " 0 R >>");
        // /Length is the exact byte count of pages[i], its last newline included, because nothing
        // is written between the data and "endstream".
        pdf.add_object(page_object + 1, "<< /Length " + std::to_string(pages[i].size()) + " >>\nstream\n" +
                                            pages[i] + "endstream");
    }
    return pdf.finish();
}
