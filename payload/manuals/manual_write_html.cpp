/*
 * Renders a parsed manual as one HTML string in two passes over its blocks. The first pass gives
 * each section a unique anchor, with "contents" reserved for the table of contents. The contents
 * list and the headings then take anchors in the same order, so each link meets its heading's id.
 * The second pass writes the blocks, tracking list_open and item_open so that consecutive bullets
 * or steps share one list. An item's <li> stays open until the next block shows whether a picture
 * joins it, and every other block closes both the item and the list first.
 */
#include <cctype>
#include <cstdint>
#include <set>
#include <vector>

#include "manual_document.h"

namespace {

// One style for the screen and, under @media print and @page, for the PDF
// that the typesetter makes from this same page.
constexpr const char* style = R"(body { font-family: "Liberation Sans", Arial, Helvetica, sans-serif; font-size: 11pt;
 line-height: 1.45; color: #111; background: #fff; max-width: 46em; margin: 2em auto; padding: 0 1em; }
h1 { font-size: 1.9em; line-height: 1.2; color: #123a6b; border-bottom: 2px solid #123a6b;
 padding-bottom: 0.2em; margin: 0 0 0.8em; }
h2 { font-size: 1.35em; line-height: 1.25; color: #123a6b; margin: 1.5em 0 0.5em; }
p { margin: 0 0 0.7em; }
ul { margin: 0 0 0.8em; padding-left: 1.4em; }
li { margin: 0 0 0.4em; }
ol.steps { list-style: none; counter-reset: step; margin: 0 0 0.8em; padding-left: 2.2em; }
ol.steps > li { counter-increment: step; position: relative; }
ol.steps > li::before { content: counter(step); position: absolute; left: -2.2em; top: 0.05em;
 width: 1.6em; line-height: 1.6em; border-radius: 0.8em; background: #123a6b; color: #fff;
 font-size: 0.85em; font-weight: bold; text-align: center; }
pre { font-family: "Liberation Mono", "DejaVu Sans Mono", monospace; font-size: 0.85em; line-height: 1.4;
 background: #f0f2f5; border: 1px solid #c8ccd6; padding: 0.6em 0.8em; margin: 0 0 0.8em;
 white-space: pre-wrap; }
a { color: #1d5fa8; }
.contents { background: #f4f6f9; border: 1px solid #c8ccd6; padding: 0.6em 1em; margin: 0 0 1.4em; }
.contents p { font-weight: bold; margin: 0 0 0.3em; }
.contents ul { list-style: none; padding: 0; margin: 0; }
.contents li { margin: 0.15em 0; }
.picture { margin: 0.7em 0 1em; }
.picture img { display: block; max-width: 100%; height: auto; border: 1px solid #7d8391; image-rendering: pixelated; }
.picture p { font-size: 0.9em; color: #4a4f5a; margin: 0.35em 0 0; }
@page { size: A4; margin: 20mm 20mm 22mm;
 @bottom-left { content: string(manual); font-family: "Liberation Sans", Arial, sans-serif; font-size: 8.5pt;
  color: #666; }
 @bottom-right { content: "Page " counter(page) " of " counter(pages); font-family: "Liberation Sans", Arial,
  sans-serif; font-size: 8.5pt; color: #666; } }
@media print {
 body { font-size: 10.5pt; max-width: none; margin: 0; padding: 0; }
 h1 { string-set: manual content(); }
 h2 { break-after: avoid; }
 pre, li, .picture { break-inside: avoid; }
 pre { break-before: avoid; }
 .contents a { color: inherit; text-decoration: none; }
 .contents a::after { content: leader(".") target-counter(attr(href), page); }
}
)";

// Document text is placed only in element content and in double-quoted attributes, and these four
// characters are the ones that could break either place. The apostrophe is left as is, since no
// attribute here is single-quoted.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Each 3-byte group becomes four characters, and a last group of one or two bytes is padded with
// '='. For example, "Ma" gives the group 0x4D6100, which becomes "TWE=".
std::string base64(const std::string& bytes) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Exact output size: 5 bytes take (5 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (left > 1) group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (left > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
        out += digits[group >> 18 & 63];
        out += digits[group >> 12 & 63];
        out += left > 1 ? digits[group >> 6 & 63] : '=';
        out += left > 2 ? digits[group & 63] : '=';
    }
    return out;
}

// A section's anchor: its heading's letters and digits in lower case, other
// characters as '-' ("section" when none are left), and a number when taken.
std::string anchor_for(const std::string& heading, std::set<std::string>& taken) {
    std::string anchor;
    for (const unsigned char c : heading) {
        if (std::isalnum(c)) {
            anchor += static_cast<char>(std::tolower(c));
        } else if (!anchor.empty() && anchor.back() != '-') {
            anchor += '-';
        }
    }
    while (!anchor.empty() && anchor.back() == '-') anchor.pop_back();
    if (anchor.empty()) anchor = "section";
    const std::string base = anchor;
    // Two headings "Setup" give "setup" and "setup-2". A heading "Contents" gets "contents-2",
    // because "contents" is taken from the start.
    for (int number = 2; taken.count(anchor) != 0; ++number) anchor = base + "-" + std::to_string(number);
    taken.insert(anchor);
    return anchor;
}

}  // namespace

bool manual_write_html(const ManualDocument& document, const std::map<std::string, ManualPicture>& pictures,
                       std::string& html, std::string& error) {
    std::set<std::string> taken = {"contents"};
    std::vector<std::string> anchors;
    for (const ManualBlock& block : document.blocks) {
        if (block.kind == ManualBlockKind::section) anchors.push_back(anchor_for(block.text, taken));
    }

    // Well-formed as XML too, so that it reads the same in any browser or parser.
    html = "<!DOCTYPE html>\n"
           "<html lang=\"en\">\n"
           "<head>\n"
           "<meta charset=\"utf-8\" />\n"
           "<title>" + escaped(document.title) + "</title>\n"
           "<style>\n" + style + "</style>\n"
           "</head>\n"
           "<body>\n"
           "<h1>" + escaped(document.title) + "</h1>\n";
    // A manual without sections gets no contents box.
    if (!anchors.empty()) {
        html += "<div class=\"contents\" id=\"contents\">\n<p>Contents</p>\n<ul>\n";
        std::size_t section = 0;
        for (const ManualBlock& block : document.blocks) {
            if (block.kind != ManualBlockKind::section) continue;
            // This counter runs through the sections in the same order as the first pass, so
            // anchors[i] belongs to the i-th heading.
            html += "<li><a href=\"#" + anchors[section++] + "\">" + escaped(block.text) + "</a></li>\n";
        }
        html += "</ul>\n</div>\n";
    }

    // A list stays open across the pictures of its items; an item stays open
    // until it is clear whether a picture follows it.
    bool list_open = false;
    ManualBlockKind list_kind = ManualBlockKind::bullet;  // of the open list: bullets or steps
    bool item_open = false;
    const auto close_item = [&] {
        if (item_open) html += "</li>\n";
        item_open = false;
    };
    const auto close_list = [&] {
        close_item();
        if (list_open) html += list_kind == ManualBlockKind::bullet ? "</ul>\n" : "</ol>\n";
        list_open = false;
    };

    std::size_t section = 0;
    for (const ManualBlock& block : document.blocks) {
        switch (block.kind) {
            case ManualBlockKind::bullet:
            case ManualBlockKind::step: {
                // Switching between bullets and steps closes one list and opens the other. Steps
                // are numbered by the style's CSS counter, which restarts at each <ol>, so the
                // source's numbers are not written.
                if (!list_open || list_kind != block.kind) {
                    close_list();
                    html += block.kind == ManualBlockKind::bullet ? "<ul>\n" : "<ol class=\"steps\">\n";
                    list_open = true;
                    list_kind = block.kind;
                }
                close_item();
                // The </li> is left off here; the next item, a block outside the list or the end
                // of the page closes it.
                html += "<li>" + escaped(block.text);
                item_open = true;
                break;
            }
            case ManualBlockKind::picture: {
                const auto found = pictures.find(block.picture);
                if (found == pictures.end()) {
                    error = "no picture " + block.picture;
                    return false;
                }
                // An in-item picture goes inside the still-open <li>. Any other picture ends the
                // list first.
                if (!block.in_item) close_list();
                const ManualPicture& picture = found->second;
                // The leading newline puts the picture's div on its own line after the item's
                // text. The caption serves as both the alt text and the visible caption.
                html += "\n<div class=\"picture\">\n<img src=\"data:image/png;base64," + base64(picture.png) +
                        "\" width=\"" + std::to_string(picture.width) + "\" height=\"" +
                        std::to_string(picture.height) + "\" alt=\"" + escaped(block.text) + "\" />\n<p>" +
                        escaped(block.text) + "</p>\n</div>\n";
                break;
            }
            case ManualBlockKind::section:
                close_list();
                html += "<h2 id=\"" + anchors[section++] + "\">" + escaped(block.text) + "</h2>\n";
                break;
            case ManualBlockKind::paragraph:
                close_list();
                html += "<p>" + escaped(block.text) + "</p>\n";
                break;
            case ManualBlockKind::preformatted:
                close_list();
                html += "<pre>" + escaped(block.text) + "</pre>\n";
                break;
        }
    }
    // Closes a list still open at the end of the document, so the page stays well-formed.
    close_list();
    html += "</body>\n</html>\n";
    return true;
}
