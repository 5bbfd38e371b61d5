// A manual of the demonstration payload, parsed from its plain-text source and
// written out as one self-contained HTML page: its style inline, its pictures
// embedded, its only links those to its own sections. The same page is
// typeset into the PDF, so the two never differ in content.
//
// Source format (ASCII only, no tabs):
//   = Title                 first line, once
//   == Section heading
//   - bullet item           continued by lines that start with a space
//   1. numbered step        the steps of one list numbered 1, 2, 3 ...;
//                           continued by lines that start with a space
//   ! FILE.png Caption      a picture from the pictures directory; indented
//                           right under a bullet or a step, it belongs to that
//                           item (and a list of steps goes on after it)
//       preformatted        4 leading spaces after a blank line; kept as is,
//                           blank lines within it too
//   other lines             paragraph text, joined until a blank line
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

enum class ManualBlockKind { section, paragraph, bullet, step, picture, preformatted };

struct ManualBlock {
    ManualBlockKind kind;
    std::string text;     // preformatted: lines joined with '\n'; picture: the caption; others: one line
    std::string picture;  // picture: the file name
    bool in_item = false; // picture: shown within the bullet or step above it
};

struct ManualDocument {
    std::string title;
    std::vector<ManualBlock> blocks;
};

// A PNG file as the page embeds it.
struct ManualPicture {
    std::string png;  // the file's bytes
    int width = 0;    // pixels, from the image header
    int height = 0;
};

// No picture of a manual comes near this size; a larger file is refused.
constexpr std::size_t manual_picture_limit = 2 * 1024 * 1024;

// Parses the source text. False with a message naming the line on bad input.
bool manual_parse(const std::string& source, ManualDocument& document, std::string& error);

// Reads the PNG file at path. False with a message on a missing, unreadable,
// oversized or non-PNG file.
bool manual_read_picture(const std::string& path, ManualPicture& picture, std::string& error);

// The document as one HTML page into html. pictures holds the pictures by file
// name; false with a message when one that the document names is missing.
bool manual_write_html(const ManualDocument& document, const std::map<std::string, ManualPicture>& pictures,
                       std::string& html, std::string& error);
