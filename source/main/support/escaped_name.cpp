/*
 * Makes a name printable on a terminal: control bytes become C-style or three-digit octal escapes.
 * In UTF-8 mode, malformed bytes and characters that alter the display are escaped byte by byte,
 * and other well-formed sequences pass through. In single-byte mode every byte from 0x80 up passes
 * as it is.
 */
#include "escaped_name.h"

#include <cstdint>

#include "platform.h"

namespace {

// Always three digits, high bits first: 0xFF gives \377 and 0x1B gives \033.
void append_octal(std::string& out, unsigned char byte) {
    out += '\\';
    out += static_cast<char>('0' + (byte >> 6));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
}

// Seven controls have letter escapes; any other byte, such as 0x7F, falls back to octal \177.
void append_escaped_byte(std::string& out, unsigned char byte) {
    switch (byte) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\v': out += "\\v"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default: append_octal(out, byte); return;
    }
}

// The length of the well-formed UTF-8 sequence at the start of s (its code
// point in cp), or 0 when it is not one: overlong forms, surrogates and values
// past U+10FFFF are not.
std::size_t utf8_sequence(std::string_view s, std::uint32_t& cp) {
    // Only bytes 0xC2 to 0xF4 can lead, since 0xC0 and 0xC1 could only start overlong forms.
    const auto lead = static_cast<unsigned char>(s[0]);
    std::size_t length = 0;
    std::uint32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07u, least = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the name counts as malformed.
    if (s.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(s[i]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        cp = cp << 6 | (next & 0x3Fu);
    }
    // For example, E0 80 80 decodes to 0, below the 0x800 that a three-byte form needs, so it is
    // rejected.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return length;
}

// Characters that change how the terminal treats what follows: C1 controls,
// line and paragraph separators, and the marks and overrides of writing
// direction, which can show "exe.txt" for "txt.exe".
bool controls_the_terminal(std::uint32_t cp) {
    return (cp >= 0x80 && cp <= 0x9F) || cp == 0x200E || cp == 0x200F || (cp >= 0x2028 && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069);
}

}  // namespace

std::string escaped_name(std::string_view name, NameText text) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const auto byte = static_cast<unsigned char>(name[i]);
        // Control bytes are escaped in both modes.
        if (byte < 0x20 || byte == 0x7F) {
            append_escaped_byte(out, byte);
            ++i;
        } else if (byte < 0x80 || text == NameText::single_byte) {
            out += static_cast<char>(byte);
            ++i;
        } else {
            std::uint32_t cp = 0;
            const std::size_t length = utf8_sequence(name.substr(i), cp);
            // Only the lead byte is escaped and scanning resumes at the next byte, so each stray
            // continuation byte is escaped on its own.
            if (length == 0) {
                append_octal(out, byte);
                ++i;
            } else if (controls_the_terminal(cp)) {
                for (std::size_t k = 0; k < length; ++k) {
                    append_octal(out, static_cast<unsigned char>(name[i + k]));
                }
                i += length;
            } else {
                out.append(name.substr(i, length));
                i += length;
            }
        }
    }
    return out;
}

std::string escaped_name(std::string_view name) {
    // Windows paths are taken as single-byte text and all others as UTF-8.
    return escaped_name(name, platform::native_path_style() == platform::PathStyle::windows ? NameText::single_byte
                                                                                           : NameText::utf8);
}
