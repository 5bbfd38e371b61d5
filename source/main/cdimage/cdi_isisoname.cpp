#include "cd_image_format.h"
#include "cdimage.h"

namespace {

bool is_d_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool all_d_characters(const std::string& text) {
    for (char c : text) {
        if (!is_d_character(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool cdi_isisoname(const std::string& name) {
    const std::size_t dot = name.find('.');
    const std::string stem = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    // Level 1 wants a name or an extension, and the stem makes files findable
    // on every system.
    return !stem.empty() && stem.size() <= cd_image_format::iso_name_length &&
           extension.size() <= cd_image_format::iso_extension_length && all_d_characters(stem) &&
           all_d_characters(extension);
}
