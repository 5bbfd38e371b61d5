#include "manual_document.h"

#include <sstream>

namespace {

bool starts_with(const std::string& line, const std::string& prefix) {
    return line.compare(0, prefix.size(), prefix) == 0;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

bool manual_parse(const std::string& source, ManualDocument& document, std::string& error) {
    document = {};
    std::istringstream input(source);
    std::string line;
    int line_number = 0;
    bool after_blank = true;
    ManualBlock* open_block = nullptr;  // the paragraph or bullet that the next line continues

    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(line_number) + ": " + why;
        return false;
    };

    while (std::getline(input, line)) {
        ++line_number;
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
            after_blank = true;
            open_block = nullptr;
            continue;
        }
        if (starts_with(line, "    ") && (after_blank || (!document.blocks.empty() && !open_block &&
                                                            document.blocks.back().kind ==
                                                                ManualBlockKind::preformatted))) {
            const std::string text = line.substr(4);
            if (!after_blank) {
                document.blocks.back().text += "\n" + text;
            } else {
                document.blocks.push_back({ManualBlockKind::preformatted, text});
            }
            after_blank = false;
            continue;
        }
        if (starts_with(line, "= ")) return fail("only the first line may be a title");
        if (starts_with(line, "== ")) {
            if (trimmed(line.substr(3)).empty()) return fail("empty section heading");
            document.blocks.push_back({ManualBlockKind::section, trimmed(line.substr(3))});
            open_block = nullptr;
        } else if (starts_with(line, "- ")) {
            document.blocks.push_back({ManualBlockKind::bullet, trimmed(line.substr(2))});
            open_block = &document.blocks.back();
        } else if (open_block && (line[0] == ' ' || open_block->kind == ManualBlockKind::paragraph)) {
            open_block->text += " " + trimmed(line);
        } else if (line[0] == ' ') {
            return fail("indented line outside a bullet or preformatted block");
        } else {
            document.blocks.push_back({ManualBlockKind::paragraph, trimmed(line)});
            open_block = &document.blocks.back();
        }
        after_blank = false;
    }
    if (line_number == 0) return fail("the source is empty");
    if (document.blocks.empty()) return fail("the manual has no content");
    return true;
}
