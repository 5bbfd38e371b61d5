// Draws the wizard's side banner, a 163 x 313 picture in the 16 standard
// colours, and its double-size version for high-density screens, as 16-colour
// bitmap files that both windows show: the Qt view from its resources, the
// Win32 view as bitmap resources of setup.exe. Both sizes are drawn from the
// same shapes in banner units, so the large one is sharper rather than a copy
// with doubled pixels.
//
//   make_banner DIRECTORY   writes DIRECTORY/banner.bmp and DIRECTORY/banner@2x.bmp
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr int banner_width = 163;
constexpr int banner_height = 313;

// The 16 standard colours, in their usual order.
constexpr std::array<std::uint32_t, 16> palette = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};
enum Colour : std::uint8_t {
    black, maroon, green, olive, navy, purple, teal, silver,
    grey, red, lime, yellow, blue, fuchsia, aqua, white,
};

// Ordered dithering thresholds in (0, 1).
constexpr int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

bool in_rect(double x, double y, double left, double top, double right, double bottom) {
    return x >= left && x < right && y >= top && y < bottom;
}

bool in_circle(double x, double y, double cx, double cy, double r) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r;
}

constexpr double centre = banner_width / 2.0;

// The sword: a blade pointing up, the crossguard with its curled quillons, the
// grip and the pommel.
bool in_blade(double x, double y) {
    if (in_rect(x, y, centre - 5, 44, centre + 5, 150)) {
        return true;
    }
    // The point: narrowing from the full width at 44 to nothing at 22.
    return y >= 22 && y < 44 && std::fabs(x - centre) < 5 * (y - 22) / 22.0;
}
bool in_guard(double x, double y) {
    return in_rect(x, y, centre - 36, 150, centre + 36, 158) || in_circle(x, y, centre - 38, 151, 6) ||
           in_circle(x, y, centre + 38, 151, 6);
}
bool in_grip(double x, double y) { return in_rect(x, y, centre - 4, 158, centre + 4, 188); }
bool in_pommel(double x, double y) { return in_circle(x, y, centre, 194, 7); }
bool in_sword(double x, double y) {
    return in_blade(x, y) || in_guard(x, y) || in_grip(x, y) || in_pommel(x, y);
}

// The diskette: a square body with one corner cut, the metal shutter and the label.
constexpr double disk_left = 46, disk_top = 222, disk_size = 72;
bool in_disk(double x, double y) {
    if (!in_rect(x, y, disk_left, disk_top, disk_left + disk_size, disk_top + disk_size)) {
        return false;
    }
    return (x - (disk_left + disk_size - 7)) <= (y - disk_top);  // the cut corner, top right
}

Colour sword_colour(double x, double y) {
    if (in_pommel(x, y)) {
        return (x - centre) + (y - 194) > 4 ? olive : yellow;
    }
    if (in_grip(x, y)) {
        // Leather wound around the grip.
        return std::fmod(y - 158 + (x - centre), 5.0) < 1.2 ? black : maroon;
    }
    if (in_guard(x, y)) {
        return y >= 156 ? olive : yellow;
    }
    if (std::fabs(x - centre) < 0.8 && y >= 50 && y < 146) {
        return grey;  // the fuller
    }
    return x < centre ? silver : white;
}

Colour disk_colour(double x, double y) {
    const bool body_edge = !in_disk(x - 1, y) || !in_disk(x + 1, y) || !in_disk(x, y - 1) || !in_disk(x, y + 1);
    if (body_edge) {
        return grey;
    }
    if (in_rect(x, y, disk_left + 16, disk_top, disk_left + 56, disk_top + 25)) {
        if (in_rect(x, y, disk_left + 38, disk_top + 4, disk_left + 48, disk_top + 21)) {
            return black;  // the shutter's window
        }
        return silver;
    }
    if (in_rect(x, y, disk_left + 8, disk_top + 34, disk_left + 64, disk_top + disk_size - 1)) {
        const double line = y - (disk_top + 44);
        if (x >= disk_left + 14 && x < disk_left + 58 && line >= 0 && std::fmod(line, 10.0) < 1.0 && line < 21) {
            return blue;  // ruled lines on the label
        }
        return white;
    }
    return black;
}

// A few stars near the top, at fixed places.
bool is_star(double x, double y) {
    std::uint32_t seed = 20240611u;
    for (int i = 0; i < 24; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double sx = 4 + (seed >> 8) % (banner_width - 8);
        seed = seed * 1664525u + 1013904223u;
        const double sy = 4 + (seed >> 8) % 120;
        if (std::fabs(sx - centre) < 12) {
            continue;  // not behind the blade
        }
        if (in_rect(x, y, sx, sy, sx + 1, sy + 1)) {
            return true;
        }
    }
    return false;
}

Colour background(double y, int px, int py) {
    // Dark at the top, pure blue towards the bottom, mixed by ordered dithering.
    const double level = y / banner_height;
    const double threshold = (bayer[py % 4][px % 4] + 0.5) / 16.0;
    return level > threshold ? blue : navy;
}

// The colour of device pixel (px, py) of a picture scale times the banner's size.
Colour pixel(int px, int py, int scale) {
    const double x = (px + 0.5) / scale;
    const double y = (py + 0.5) / scale;
    if (in_sword(x, y)) {
        return sword_colour(x, y);
    }
    if (in_sword(x - 1, y) || in_sword(x + 1, y) || in_sword(x, y - 1) || in_sword(x, y + 1)) {
        return black;  // the outline
    }
    if (in_disk(x, y)) {
        return disk_colour(x, y);
    }
    if (is_star(x, y)) {
        return py % 2 == 0 ? white : silver;
    }
    return background(y, px, py);
}

void put_u16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8 & 0xFF);
}
void put_u32(std::string& out, std::uint32_t value) {
    put_u16(out, value & 0xFFFF);
    put_u16(out, value >> 16);
}

// A 4-bit bitmap file: file header, information header, 16 palette entries,
// rows bottom up, each padded to 4 bytes.
bool write_bmp(const std::string& path, int scale) {
    const int width = banner_width * scale;
    const int height = banner_height * scale;
    const std::uint32_t row_size = static_cast<std::uint32_t>((width + 7) / 8 * 4);
    const std::uint32_t pixels_offset = 14 + 40 + 16 * 4;
    const std::uint32_t image_size = row_size * static_cast<std::uint32_t>(height);
    std::string out;
    out += "BM";
    put_u32(out, pixels_offset + image_size);
    put_u32(out, 0);
    put_u32(out, pixels_offset);
    put_u32(out, 40);
    put_u32(out, static_cast<std::uint32_t>(width));
    put_u32(out, static_cast<std::uint32_t>(height));
    put_u16(out, 1);   // planes
    put_u16(out, 4);   // bits per pixel
    put_u32(out, 0);   // no compression
    put_u32(out, image_size);
    put_u32(out, 3780 * static_cast<std::uint32_t>(scale));  // 96 dpi, or 192
    put_u32(out, 3780 * static_cast<std::uint32_t>(scale));
    put_u32(out, 16);
    put_u32(out, 16);
    for (const std::uint32_t rgb : palette) {
        out += static_cast<char>(rgb & 0xFF);
        out += static_cast<char>(rgb >> 8 & 0xFF);
        out += static_cast<char>(rgb >> 16 & 0xFF);
        out += '\0';
    }
    for (int py = height - 1; py >= 0; --py) {
        std::string row(row_size, '\0');
        for (int px = 0; px < width; ++px) {
            const auto colour = static_cast<unsigned>(pixel(px, py, scale));
            row[static_cast<std::size_t>(px / 2)] |= static_cast<char>(px % 2 == 0 ? colour << 4 : colour);
        }
        out += row;
    }

    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        std::perror(temporary.c_str());
        return false;
    }
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::perror(path.c_str());
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_banner DIRECTORY\n", stderr);
        return 2;
    }
    const std::string directory = argv[1];
    const bool ok = write_bmp(directory + "/banner.bmp", 1) && write_bmp(directory + "/banner@2x.bmp", 2);
    return ok ? 0 : 1;
}
