/*
 * Matches a name's ending against the known image extensions, ignoring case, to pick the image
 * type and to complete a name the save dialog returns.
 */
#include "image_file_types.h"

namespace {

bool ends_with_extension(const std::string& name, const char* extension) {
    const std::string ending = extension;
    if (name.size() <= ending.size()) {
        return false;  // ".iso" alone is a hidden file's name, not an extension
    }
    const std::size_t start = name.size() - ending.size();
    for (std::size_t i = 0; i < ending.size(); ++i) {
        char c = name[start + i];
        // Only the name's letters are lowered, so ".ISO" matches the table's lower-case ".iso".
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (c != ending[i]) {
            return false;
        }
    }
    // A dot right after a separator or drive colon, as in "dir/.iso", starts a file name rather
    // than an extension.
    const char before = name[start - 1];
    return before != '/' && before != '\\' && before != ':';
}

}  // namespace

std::size_t image_file_type_of(const std::string& name) {
    for (std::size_t type = 0; type < image_file_type_count; ++type) {
        if (ends_with_extension(name, image_file_types[type].extension)) {
            return type;
        }
    }
    return diskette_image_type;
}

std::string image_file_name_for_type(const std::string& name, std::size_t type) {
    for (const ImageFileType& known : image_file_types) {
        if (ends_with_extension(name, known.extension)) {
            return name;
        }
    }
    // For example, "boot" with type 1 gives "boot.iso", and an out-of-range type leaves the name
    // bare.
    return type < image_file_type_count ? name + image_file_types[type].extension : name;
}
