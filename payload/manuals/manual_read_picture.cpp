#include <cstdint>
#include <fstream>
#include <utility>

#include <sys/stat.h>

#include "manual_document.h"

namespace {

// A PNG starts with its 8-byte signature and then the IHDR chunk: a 4-byte
// length of 13, "IHDR", the width and the height as big-endian 32-bit values.
constexpr char png_signature[] = "\x89PNG\r\n\x1a\n";
constexpr std::size_t header_size = 8 + 8 + 8;
constexpr int largest_side = 10000;

std::uint32_t read_u32_be(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

}  // namespace

bool manual_read_picture(const std::string& path, ManualPicture& picture, std::string& error) {
    picture = {};
    struct stat status {};
    // A device or a pipe named where a picture is expected is refused before it is read.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        error = "no picture file " + path;
        return false;
    }
    if (static_cast<std::uint64_t>(status.st_size) > manual_picture_limit) {
        error = path + " is larger than a picture may be (" + std::to_string(manual_picture_limit) + " bytes)";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())) || in.peek() != EOF) {
        error = "cannot read " + path;
        return false;
    }
    if (bytes.size() < header_size || bytes.compare(0, 8, png_signature, 8) != 0 ||
        read_u32_be(bytes, 8) != 13 || bytes.compare(12, 4, "IHDR") != 0) {
        error = path + " is not a PNG picture";
        return false;
    }
    const std::uint32_t width = read_u32_be(bytes, 16);
    const std::uint32_t height = read_u32_be(bytes, 20);
    if (width == 0 || height == 0 || width > largest_side || height > largest_side) {
        error = path + " has an unlikely size of " + std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    picture.png = std::move(bytes);
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    return true;
}
