#include "manual_document.h"

namespace {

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

}  // namespace

std::string manual_write_html(const ManualDocument& document) {
    // Well-formed as XML too, so that it reads the same in any browser or parser.
    std::string html =
        "<!DOCTYPE html>\n"
        "<html lang=\"en\">\n"
        "<head>\n"
        "<meta charset=\"utf-8\" />\n"
        "<title>" + escaped(document.title) + "</title>\n"
        "<style>\n"
        "body { font-family: Tahoma, Verdana, sans-serif; max-width: 46em; margin: 2em auto;"
        " padding: 0 1em; line-height: 1.45; color: #111; background: #fff; }\n"
        "h1 { color: #124; border-bottom: 2px solid #124; padding-bottom: 0.2em; }\n"
        "h2 { color: #124; margin-top: 1.6em; }\n"
        "pre { background: #f0f2f5; border: 1px solid #ccd; padding: 0.6em; overflow-x: auto; }\n"
        "</style>\n"
        "</head>\n"
        "<body>\n"
        "<h1>" + escaped(document.title) + "</h1>\n";
    bool in_list = false;
    for (const ManualBlock& block : document.blocks) {
        const bool bullet = block.kind == ManualBlockKind::bullet;
        if (in_list && !bullet) html += "</ul>\n";
        if (!in_list && bullet) html += "<ul>\n";
        in_list = bullet;
        switch (block.kind) {
            case ManualBlockKind::section: html += "<h2>" + escaped(block.text) + "</h2>\n"; break;
            case ManualBlockKind::paragraph: html += "<p>" + escaped(block.text) + "</p>\n"; break;
            case ManualBlockKind::bullet: html += "<li>" + escaped(block.text) + "</li>\n"; break;
            case ManualBlockKind::preformatted: html += "<pre>" + escaped(block.text) + "</pre>\n"; break;
        }
    }
    if (in_list) html += "</ul>\n";
    html += "</body>\n</html>\n";
    return html;
}
