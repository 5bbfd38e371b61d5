/*
 * Turns the manual's plain-text source into a title and a flat list of blocks in one pass over its
 * lines. The loop carries a little state from line to line: the blank lines seen since the last
 * text, the block a continuation line extends, whether an indented picture may still join the item
 * above, and the number the next step must carry. Each line is checked for printable ASCII and
 * then classed by its prefix. The branches are tried in a fixed order, so that order decides which
 * reading wins, and the first bad line ends the parse.
 */
#include <cctype>
#include <sstream>

#include "manual_document.h"

namespace {

bool starts_with(const std::string& line, const std::string& prefix) {
    return line.compare(0, prefix.size(), prefix) == 0;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// "12. text": the number's digits, or 0 characters when the line is no step.
std::size_t step_number_length(const std::string& line) {
    // At most four digits count, and ". " must follow them: "3. Go" gives 1, "12345. Go" and
    // "3.Go" give 0 and so are read as paragraph text.
    std::size_t digits = 0;
    while (digits < line.size() && digits < 4 && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
    if (digits == 0 || line.compare(digits, 2, ". ") != 0) return 0;
    return digits;
}

// A picture's file name: letters, digits, '-', '_' and '.', not leading, ending in ".png".
bool picture_name_ok(const std::string& name) {
    // Since '/' is outside the allowed set, the name stays one path component when the caller
    // joins it to the pictures directory.
    if (name.size() <= 4 || name.size() > 64 || name[0] == '.' || name.compare(name.size() - 4, 4, ".png") != 0)
        return false;
    for (const unsigned char c : name) {
        if (!std::isalnum(c) && c != '-' && c != '_' && c != '.') return false;
    }
    return true;
}

}  // namespace

bool manual_parse(const std::string& source, ManualDocument& document, std::string& error) {
    document = {};
    std::istringstream input(source);
    std::string line;
    int line_number = 0;
    int blank_lines = 0;                // since the last line with text
    // Points into document.blocks. Every push_back below is followed by reassigning it or setting
    // it to null, because a push may move the vector's elements.
    ManualBlock* open_block = nullptr;  // the paragraph or item that the next line continues
    bool item_takes_pictures = false;   // the last block is an item or one of its pictures
    int next_step = 1;                  // the number the next step of the current list must carry

    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(line_number) + ": " + why;
        return false;
    };
    // "FILE.png Caption" into a picture block.
    auto add_picture = [&](const std::string& rest, bool in_item) {
        // With no space, substr takes all of rest, so a bare name passes the name check and then
        // fails for its caption. For example, "a.png Start screen" gives the name "a.png" and the
        // caption "Start screen".
        const std::size_t space = rest.find(' ');
        const std::string name = rest.substr(0, space);
        if (!picture_name_ok(name))
            return fail("a picture needs a file name of letters, digits, '-', '_' and '.' ending in \".png\"");
        if (space == std::string::npos) return fail("a picture needs a caption after its file name");
        ManualBlock block{ManualBlockKind::picture, trimmed(rest.substr(space)), name};
        block.in_item = in_item;
        document.blocks.push_back(block);
        return true;
    };

    while (std::getline(input, line)) {
        ++line_number;
        // Dropping '\r' lets CRLF sources parse like LF ones; otherwise the ASCII check would
        // refuse every line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        for (const unsigned char c : line) {
            if (c < 0x20 || c > 0x7E) return fail("only printable ASCII characters are allowed");
        }
        if (line_number == 1) {
            if (!starts_with(line, "= ") || trimmed(line.substr(2)).empty())
                return fail("the first line must be \"= Title\"");
            document.title = trimmed(line.substr(2));
            continue;
        }
        if (trimmed(line).empty()) {
            ++blank_lines;
            open_block = nullptr;
            item_takes_pictures = false;
            continue;
        }
        const bool after_blank = blank_lines > 0;
        const bool after_preformatted =
            !document.blocks.empty() && document.blocks.back().kind == ManualBlockKind::preformatted;
        // A blank line is what opens a code block, so four spaces right after an item or a
        // paragraph are read as a continuation. Once the block is open, it goes on through blank
        // lines while each next text line is indented again.
        if (starts_with(line, "    ") && !open_block && !item_takes_pictures && (after_blank || after_preformatted)) {
            const std::string text = line.substr(4);
            if (after_preformatted) {
                // Restores the blank lines inside the block: two blank lines between "a" and "b"
                // make "\n\n\n", which gives "a\n\n\nb".
                document.blocks.back().text += std::string(1 + blank_lines, '\n') + text;
            } else {
                document.blocks.push_back({ManualBlockKind::preformatted, text, {}});
                next_step = 1;
            }
            blank_lines = 0;
            continue;
        }
        blank_lines = 0;
        if (starts_with(line, "= ")) return fail("only the first line may be a title");
        const std::size_t step_digits = step_number_length(line);
        if (starts_with(line, "== ")) {
            if (trimmed(line.substr(3)).empty()) return fail("empty section heading");
            document.blocks.push_back({ManualBlockKind::section, trimmed(line.substr(3)), {}});
            open_block = nullptr;
            item_takes_pictures = false;
            next_step = 1;
        } else if (starts_with(line, "- ")) {
            document.blocks.push_back({ManualBlockKind::bullet, trimmed(line.substr(2)), {}});
            open_block = &document.blocks.back();
            item_takes_pictures = true;
            next_step = 1;
        } else if (step_digits > 0) {
            if (std::stoi(line.substr(0, step_digits)) != next_step)
                return fail("this step should be numbered " + std::to_string(next_step));
            const std::string text = trimmed(line.substr(step_digits + 2));
            if (text.empty()) return fail("empty step");
            document.blocks.push_back({ManualBlockKind::step, text, {}});
            open_block = &document.blocks.back();
            item_takes_pictures = true;
            ++next_step;
        } else if (line[0] == ' ' && item_takes_pictures && starts_with(trimmed(line), "! ")) {
            if (!add_picture(trimmed(trimmed(line).substr(2)), true)) return false;
            open_block = nullptr;  // the item's text ends at its first picture
        } else if (starts_with(line, "! ")) {
            if (!add_picture(trimmed(line.substr(2)), false)) return false;
            open_block = nullptr;
            item_takes_pictures = false;
            next_step = 1;
        } else if (open_block && (line[0] == ' ' || open_block->kind == ManualBlockKind::paragraph)) {
            open_block->text += " " + trimmed(line);
        } else if (line[0] == ' ') {
            return fail("indented line outside an item or preformatted block");
        } else {
            document.blocks.push_back({ManualBlockKind::paragraph, trimmed(line), {}});
            open_block = &document.blocks.back();
            item_takes_pictures = false;
            next_step = 1;
        }
    }
    // line_number is 0 only when there was no line at all. A source with only a title fails on the
    // next check.
    if (line_number == 0) return fail("the source is empty");
    if (document.blocks.empty()) return fail("the manual has no content");
    return true;
}
