// Draws the wizard's side banner, a 163 x 313 picture in the 16 standard
// colours, and its double-size version for high-density screens, as XPM files.
// Both are drawn from the same shapes in banner units, so the large one is
// sharper rather than a copy with doubled pixels.
//
//   make_banner DIRECTORY   writes DIRECTORY/banner.xpm and DIRECTORY/banner@2x.xpm
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int banner_width = 163;
constexpr int banner_height = 313;

// The 16 standard colours, in their usual order.
constexpr std::array<const char*, 16> palette = {
    "#000000", "#800000", "#008000", "#808000", "#000080", "#800080", "#008080", "#C0C0C0",
    "#808080", "#FF0000", "#00FF00", "#FFFF00", "#0000FF", "#FF00FF", "#00FFFF", "#FFFFFF",
};
enum Colour : std::uint8_t {
    black, maroon, green, olive, navy, purple, teal, silver,
    grey, red, lime, yellow, blue, fuchsia, aqua, white,
};
constexpr char colour_chars[] = "0123456789abcdef";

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

bool write_xpm(const std::string& path, const char* name, int scale) {
    const int width = banner_width * scale;
    const int height = banner_height * scale;
    std::string text = "/* XPM */\nstatic const char* " + std::string(name) + "[] = {\n";
    text += "\"" + std::to_string(width) + " " + std::to_string(height) + " 16 1\",\n";
    for (std::size_t i = 0; i < palette.size(); ++i) {
        text += std::string("\"") + colour_chars[i] + " c " + palette[i] + "\",\n";
    }
    std::vector<char> row(static_cast<std::size_t>(width));
    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
            row[static_cast<std::size_t>(px)] = colour_chars[pixel(px, py, scale)];
        }
        text += "\"" + std::string(row.begin(), row.end()) + (py + 1 < height ? "\",\n" : "\"\n");
    }
    text += "};\n";

    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        std::perror(temporary.c_str());
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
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
    const bool ok = write_xpm(directory + "/banner.xpm", "banner", 1) &&
                    write_xpm(directory + "/banner@2x.xpm", "banner_2x", 2);
    return ok ? 0 : 1;
}
