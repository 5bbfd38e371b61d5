// The kinds of image file a build writes instead of a drive, as the save
// dialog offers them: a diskette image, or a bootable CD image that carries
// the diskette and the manuals. The name's extension decides which is written.
#pragma once

#include <cstddef>
#include <string>

struct ImageFileType {
    const char* description;  // the save dialog's text for the type
    const char* pattern;      // its file name pattern
    const char* extension;    // with the dot
};

// In the save dialog's order; the first is the default.
constexpr ImageFileType image_file_types[] = {
    {"Diskette image (*.img)", "*.img", ".img"},
    {"Bootable CD image (*.iso)", "*.iso", ".iso"},
};
constexpr std::size_t image_file_type_count = sizeof image_file_types / sizeof image_file_types[0];
constexpr std::size_t diskette_image_type = 0;
constexpr std::size_t cd_image_type = 1;

// The type whose extension the name ends in (any case); diskette_image_type
// for any other name.
std::size_t image_file_type_of(const std::string& name);
// The name the save dialog hands on when the user chose type: unchanged
// when it already ends in one of the types' extensions, else with the chosen
// type's extension added.
std::string image_file_name_for_type(const std::string& name, std::size_t type);
