/*
 * Reads the decimal size that opens an information line after blanks and tabs, and returns it or a
 * fixed text saying why no setup image fits it.
 */
#include "setup_image_size.h"

#include <charconv>
#include <cstdint>

#include "setup_image_format.h"

SetupImageSize setup_image_size(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {0, "the information line holds no size"};
    }
    const char* begin = line.data() + first;
    const char* end = line.data() + line.size();
    std::uint64_t value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error == std::errc::result_out_of_range) {
        return {0, "the size in the information line is out of range"};
    }
    // The number must end the line or be followed by a blank: "  1474560 x" gives 1474560, while
    // "1474560x" is a problem.
    if (error != std::errc() || (stop != end && *stop != ' ')) {
        return {0, "the information line does not begin with a size"};
    }
    namespace layout = setup_image_format;
    // A size must leave room for more than the signature and the CRC.
    if (value <= layout::signature_size + layout::crc_size) {
        return {0, "the size is too small for a setup image"};
    }
    if (value > layout::largest_image) {
        return {0, "the size is larger than any setup image"};
    }
    return {static_cast<std::uint32_t>(value), nullptr};
}
