// The setup image's size, read from the start of its member's information
// line (the original size in decimal, right-aligned after blanks).
#pragma once

#include <cstdint>
#include <string_view>

struct SetupImageSize {
    std::uint32_t bytes = 0;
    const char* problem = nullptr;  // why no setup image can have this size; nullptr when it can
};

SetupImageSize setup_image_size(std::string_view information_line);
