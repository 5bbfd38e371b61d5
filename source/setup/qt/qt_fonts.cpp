#include "qt_fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QRawFont>
#include <QStringList>
#include <cmath>
#include <utility>

namespace {

constexpr const char* bitmap_family = "MS Sans Serif";
constexpr const char* outline_family = "Tahoma";
constexpr int smallest_fitted_size = 7;

// Outline fonts closest to Tahoma in width and height, best first.
const QStringList& outline_substitutes() {
    static const QStringList substitutes = {outline_family, "DejaVu Sans Condensed", "Liberation Sans Narrow",
                                            "Liberation Sans", "Arimo", "DejaVu Sans"};
    return substitutes;
}

bool bitmap_font_available() {
    return QFontDatabase::hasFamily(bitmap_family) && !QFontDatabase::isScalable(bitmap_family);
}

QString outline_family_available() {
    for (const QString& family : outline_substitutes()) {
        if (QFontDatabase::hasFamily(family)) {
            return family;
        }
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QString plain_text(const QString& text) {
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;  // "&&" stands for one '&', "&x" underlines x
        }
        plain += text[i];
    }
    return plain;
}

}  // namespace

void load_wizard_fonts() {
    // Tahoma's bold face is a font of its own: headings are drawn in it, as
    // the window system draws them, not in the regular face made heavier.
    const std::pair<const char*, const char*> fonts[] = {
        {bitmap_family, "ms_sans_serif.ttf"}, {outline_family, "tahoma.ttf"}, {outline_family, "tahomabd.ttf"}};
    const bool had_outline = QFontDatabase::hasFamily(QString::fromLatin1(outline_family));
    for (const auto& [family, file] : fonts) {
        const bool outline = QLatin1String(family) == QLatin1String(outline_family);
        if (outline ? !had_outline : !QFontDatabase::hasFamily(QString::fromLatin1(family))) {
            QFontDatabase::addApplicationFont(QString::fromLatin1(wine_font_directory) + QLatin1String(file));
        }
    }
}

namespace {

std::uint16_t big_endian_16(const QByteArray& table, int offset) {
    if (offset < 0 || table.size() < offset + 2) {
        return 0;
    }
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(table[offset]) << 8 |
                                      static_cast<std::uint8_t>(table[offset + 1]));
}

// The Windows font mapper's ascent and descent for an outline font: the OS/2
// table's usWinAscent and usWinDescent at the font's pixel size, rounded.
void set_windows_metrics(ControlFont& result) {
    const QRawFont raw = QRawFont::fromFont(result.font);
    const QByteArray os2 = raw.fontTable("OS/2");
    const QByteArray head = raw.fontTable("head");
    const int units_per_em = big_endian_16(head, 18);
    const int win_ascent = big_endian_16(os2, 74);
    const int win_descent = big_endian_16(os2, 76);
    if (units_per_em == 0 || win_ascent == 0) {
        return;
    }
    const double scale = static_cast<double>(result.font.pixelSize()) / units_per_em;
    result.windows_ascent = static_cast<int>(std::lround(win_ascent * scale));
    result.windows_descent = static_cast<int>(std::lround(win_descent * scale));
}

}  // namespace

int baseline_shift(const ControlFont& font, int alignment, int height) {
    if (font.windows_ascent == 0) {
        return 0;
    }
    const QFontMetrics metrics(font.font);
    if ((alignment & Qt::AlignVCenter) != 0) {
        const int windows_top = (height - (font.windows_ascent + font.windows_descent)) / 2;
        const int qt_top = (height - metrics.height()) / 2;
        return windows_top + font.windows_ascent - (qt_top + metrics.ascent());
    }
    return font.windows_ascent - metrics.ascent();
}

ControlFont control_font(const FontDescription& description, std::uint8_t style, double device_pixel_ratio) {
    ControlFont result;
    const bool bold = (style & font_bold) != 0;
    const bool bitmap_wanted = QLatin1String(description.family) == QLatin1String(bitmap_family);
    // Text is laid out as the window system does it: no ligatures, no kerning.
    if (bitmap_wanted && device_pixel_ratio <= 1.0 && bitmap_font_available()) {
        QFont font(bitmap_family);
        font.setPixelSize(description.pixel_height);
        font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferBitmap | QFont::NoFontMerging | QFont::PreferNoShaping));
        font.setUnderline((style & font_underline) != 0);
        if (bold) {
            // Each character one pixel wider, drawn twice.
            font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
            result.overstrike = 1;
        }
        result.font = font;
        result.bitmap = true;
        return result;
    }
    QFont font(outline_family_available());
    font.setStyleStrategy(QFont::PreferNoShaping);
    // Whole-pixel advances, as the window system lays text out at its own
    // size; denser screens keep the outline's own widths.
    if (device_pixel_ratio <= 1.0) {
        font.setHintingPreference(QFont::PreferFullHinting);
    }
    font.setPixelSize(description.pixel_height);
    font.setBold(bold);
    font.setUnderline((style & font_underline) != 0);
    result.font = font;
    set_windows_metrics(result);
    return result;
}

int text_width(const ControlFont& font, const QString& text) {
    return QFontMetrics(font.font).horizontalAdvance(plain_text(text)) + static_cast<int>(std::ceil(font.overstrike));
}

void fit_font(ControlFont& font, const QString& text, int width) {
    if (font.bitmap || text_width(font, text) <= width) {
        return;
    }
    while (text_width(font, text) > width && font.font.pixelSize() > smallest_fitted_size) {
        font.font.setPixelSize(font.font.pixelSize() - 1);
    }
    set_windows_metrics(font);
}
