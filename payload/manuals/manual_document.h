// A manual of the demonstration payload, parsed from its plain-text source and
// written out as a self-contained HTML page and as a PDF document.
//
// Source format (ASCII only, no tabs):
//   = Title                 first line, once
//   == Section heading
//   - bullet item           continued by lines that start with a space
//       preformatted        4 leading spaces after a blank line; kept as is
//   other lines             paragraph text, joined until a blank line
#pragma once

#include <string>
#include <vector>

enum class ManualBlockKind { section, paragraph, bullet, preformatted };

struct ManualBlock {
    ManualBlockKind kind;
    std::string text;  // preformatted: lines joined with '\n'; others: one line
};

struct ManualDocument {
    std::string title;
    std::vector<ManualBlock> blocks;
};

// Parses the source text. False with a message naming the line on bad input.
bool manual_parse(const std::string& source, ManualDocument& document, std::string& error);

// The document as one HTML page with its style inline and no external reference.
std::string manual_write_html(const ManualDocument& document);

// The document as a PDF 1.4 file on A4 pages in the standard Courier fonts.
std::string manual_write_pdf(const ManualDocument& document);
